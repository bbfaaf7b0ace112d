/*
 * Scripts the fate of codec calls by their kind and lets a test inspect or release them. Scripts
 * installed here let calls of other kinds proceed. Queries read the shared recording, and release
 * looks for the matching call there.
 */
#include "tests/support/ScriptedCodec.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qim::test {

void ScriptedCodec::treat(CodecOp op, CodecFate fate) {
    decide([=](const CodecCall& call) { return call.op == op ? fate : CodecFate::PROCEED; });
}

Barrier ScriptedCodec::blockIn(CodecOp op, CodecFate fate) {
    Barrier barrier;
    decide([=](const CodecCall& call) {
        if (call.op != op) {
            return CodecFate::PROCEED;
        }
        barrier.arriveAndWait();
        return fate;
    });
    return barrier;
}

std::vector<CodecOp> ScriptedCodec::ops() const {
    std::vector<CodecOp> found;
    for (const CodecCall& call : recording().soFar()) {
        found.push_back(call.op);
    }
    return found;
}

// With the default count of 0 this returns at once with the calls so far.
std::vector<CodecCall> ScriptedCodec::calls(CodecOp op, size_t count) const {
    return recording().waitFor(count, [op](const CodecCall& call) { return call.op == op; });
}

void ScriptedCodec::release(CodecOp op, uint64_t requestId, CodecFate fate) const {
    // The id is compared first because the second operand acts: it tries to release the call.
    // any_of stops at the first success, so one held call is released, and polling covers a call
    // that is recorded but not held yet.
    const auto releases = [&](const CodecCall& call) {
        return call.requestId == requestId && host::releaseCodecWork(call, fate);
    };
    EXPECT_TRUE(eventually([&] { return std::ranges::any_of(calls(op), releases); }))
        << "the codec does not hold request " << requestId;
}

}  // namespace qim::test
