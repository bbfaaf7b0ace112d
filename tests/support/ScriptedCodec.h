#pragma once

#include <cstdint>
#include <vector>

#include "host/Codec.h"
#include "tests/support/ScriptedCalls.h"

namespace qim::test {

using host::CodecCall;
using host::CodecFate;
using host::CodecOp;

// The codec clients as a test sees them. host/Codec.h raises fatal errors and counts clients and data.
class ScriptedCodec : public ScriptedCalls<CodecCall, CodecFate> {
public:
    // Both replace the script. The second stops every such call at the barrier, ahead of its fate.
    void treat(CodecOp op, CodecFate fate);
    [[nodiscard]] Barrier blockIn(CodecOp op, CodecFate fate = CodecFate::PROCEED);

    std::vector<CodecOp> ops() const;

    // The calls of one kind, oldest first, once there are `count` of them or the deadline has passed.
    std::vector<CodecCall> calls(CodecOp op, size_t count = 0) const;

    // Waits for the ENCODE or DECODE of this request to be held, and gives it its new fate.
    void release(CodecOp op, uint64_t requestId, CodecFate fate = CodecFate::PROCEED) const;

private:
    const host::HookScope m_scope =
        host::scriptCodec([this](const CodecCall& call) { return receive(call); });
};

}  // namespace qim::test
