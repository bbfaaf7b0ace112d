/*
 * Scripts the fate of requests submitted to the adapter and sends results back on a test's behalf.
 * Each submit call is recorded and then handed to the current script, which the first three
 * methods install. The later methods look a request up by id in the recording, waiting for it if
 * need be, and use that record to release it or to send through its callable. A lookup that times
 * out adds a test failure and yields an empty request, with which the caller carries on.
 */
#include "tests/support/ScriptedAdapter.h"

#include <gtest/gtest.h>

#include <utility>

namespace qim::test {

void ScriptedAdapter::treatRequests(Fate fate) {
    decide([fate](const QIMRequestInterface& submitted) {
        // Calls other than processing requests go through normally, so holding or refusing
        // requests does not disturb them.
        return adapter::isProcessing(submitted) ? fate : Fate::PROCESS;
    });
}

void ScriptedAdapter::refuse(DAK_COMMAND_TYPE command) {
    decide([command](const QIMRequestInterface& submitted) {
        return submitted.request.commandType == command ? Fate::REFUSE : Fate::PROCESS;
    });
}

Barrier ScriptedAdapter::blockIn(DAK_COMMAND_TYPE command, Fate fate) {
    Barrier barrier;
    // The script captures a copy of the barrier, which shares its events with the one returned, so
    // opening that one frees the blocked calls. The script is run without the lock of
    // ScriptedCalls, so a blocked call does not stop the test from installing another script.
    decide([=](const QIMRequestInterface& submitted) {
        if (submitted.request.commandType != command) {
            return Fate::PROCESS;
        }
        barrier.arriveAndWait();
        return fate;
    });
    return barrier;
}

std::vector<QIMRequestInterface> ScriptedAdapter::requests(DAK_COMMAND_TYPE command) const {
    return recording().soFar(
        [command](const QIMRequestInterface& submitted) { return submitted.request.commandType == command; });
}

std::vector<DAK_COMMAND_TYPE> ScriptedAdapter::commands() const {
    std::vector<DAK_COMMAND_TYPE> found;
    for (const QIMRequestInterface& submitted : requests()) {
        found.push_back(submitted.request.commandType);
    }
    return found;
}

std::vector<uint64_t> ScriptedAdapter::submittedIds() const {
    std::vector<uint64_t> ids;
    for (const QIMRequestInterface& submitted : recording().soFar(adapter::isProcessing)) {
        ids.push_back(submitted.request.requestId);
    }
    return ids;
}

QIMRequestInterface ScriptedAdapter::request(uint64_t id) const {
    // Waits for one match but returns all that exist by then, oldest first, which is why the last
    // element is the latest request with this id.
    const auto found = recording().waitFor(1, [id](const QIMRequestInterface& submitted) {
        return adapter::isProcessing(submitted) && submitted.request.requestId == id;
    });
    if (found.empty()) {
        ADD_FAILURE() << "request " << id << " never reached the adapter";
        return {};
    }
    return found.back();
}

void ScriptedAdapter::release(uint64_t id, Fate fate) const {
    const QIMRequestInterface held = request(id);
    // A call is recorded before its script has decided its fate, so a request that was found may
    // not be held yet. Hence the release is retried until it succeeds or the deadline passes.
    EXPECT_TRUE(eventually([&] { return adapter::release(held, fate); }))
        << "request " << id << " is not held";
    adapter::drain();
}

bool ScriptedAdapter::send(uint64_t id, QIMResultInterface result) const {
    return adapter::send(request(id), result);
}

bool ScriptedAdapter::sendFinal(const std::vector<uint64_t>& ids, DAK_RESULT_TYPE type) const {
    // The first request provides the result and the callable, and its frames are replaced by one
    // for each id. Thus ids 3 and 4 give a single result with two frames, sent through request 3.
    // An empty list makes at() throw.
    QIMResultInterface result = adapter::resultFor(request(ids.at(0)), type);
    result.frames.clear();
    for (const uint64_t id : ids) {
        result.frames.push_back({.requestId = id});
    }
    return send(ids.at(0), std::move(result));
}

bool ScriptedAdapter::sendPartial(uint64_t id, DAK_PARTIAL_RESULT_TYPE type,
                                  const std::vector<size_t>& inputIndices) const {
    // Checked before anything is sent, because each index takes one entry of the frame's fd array
    // below.
    if (inputIndices.size() > DAK_MAX_PLANES) {
        ADD_FAILURE() << "one frame names at most " << DAK_MAX_PLANES << " inputs";
        return false;
    }
    const QIMRequestInterface submitted = request(id);
    QIMResultInterface result = adapter::resultFor(submitted, DAK_RESULT_TYPE_EARLY);
    result.result.partialResultType = type;
    DAKFrameBuffer& frame = result.frames.front().frame;
    for (const size_t index : inputIndices) {
        // Only the first fd of each input is used to name it, so indices 0 and 2 add two entries,
        // one for each of these inputs.
        frame.fd[frame.fdNum++] = submitted.request.inputFrame.at(index).fd[0];
    }
    return adapter::send(submitted, result);
}

std::vector<DAKFrameBuffer> ScriptedAdapter::askForBuffers(uint64_t id) const {
    return askForBuffers(id, adapter::bufferCallFor(request(id)));
}

std::vector<DAKFrameBuffer> ScriptedAdapter::askForBuffers(uint64_t id, QIMResultInterface call) const {
    // The call is this method's own copy. Its output records are read once the send has returned,
    // and also when the send has failed.
    EXPECT_TRUE(adapter::send(request(id), call)) << "the client of request " << id << " is gone";
    return call.result.outputFrame;
}

}  // namespace qim::test
