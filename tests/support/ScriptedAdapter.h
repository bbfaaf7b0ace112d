#pragma once

#include <cstdint>
#include <vector>

#include "host/plugins/adapter/AdapterControl.h"
#include "tests/support/ScriptedCalls.h"

namespace qim::test {

using adapter::Fate;

// The adapter as a test sees it. The pointers in a recorded request may be dangling: what only lives for
// the submit call is to be looked at from a script (see decide).
class ScriptedAdapter : public ScriptedCalls<QIMRequestInterface, Fate> {
public:
    // Each of these replaces the script.
    void treatRequests(Fate fate);  // Processing requests only.
    void holdResults() { treatRequests(Fate::HOLD); }
    void refuse(DAK_COMMAND_TYPE command);

    // Stops every submit call with this command at the barrier; afterwards it meets its fate.
    [[nodiscard]] Barrier blockIn(DAK_COMMAND_TYPE command, Fate fate = Fate::PROCESS);

    // What has been submitted so far, oldest first.
    std::vector<QIMRequestInterface> requests() const { return recording().soFar(); }
    std::vector<QIMRequestInterface> requests(DAK_COMMAND_TYPE command) const;
    std::vector<DAK_COMMAND_TYPE> commands() const;
    std::vector<uint64_t> submittedIds() const;  // Of the processing requests.

    // The latest processing request with this id. This and all below wait for it to be submitted.
    QIMRequestInterface request(uint64_t id) const;

    // Lets a held request go on, and returns when its answer has reached the entrance's callable.
    void release(uint64_t id, Fate fate = Fate::PROCESS) const;

    // These go through the callable of request `id` on the calling thread, whether or not it is still held.
    // False when its client has been destroyed.
    bool send(uint64_t id, QIMResultInterface result) const;
    bool sendFinal(const std::vector<uint64_t>& ids, DAK_RESULT_TYPE type = DAK_RESULT_TYPE_FINAL) const;
    bool sendPartial(uint64_t id, DAK_PARTIAL_RESULT_TYPE type,
                     const std::vector<size_t>& inputIndices) const;

    // The synchronous call for the request's missing outputs, or any other; the records as they come back.
    std::vector<DAKFrameBuffer> askForBuffers(uint64_t id) const;
    std::vector<DAKFrameBuffer> askForBuffers(uint64_t id, QIMResultInterface call) const;

private:
    const host::HookScope m_scope =
        adapter::follow([this](const QIMRequestInterface& submitted) { return receive(submitted); });
};

}  // namespace qim::test
