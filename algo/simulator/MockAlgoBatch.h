#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "algo/core/PendingRequests.h"
#include "algo/dak/DakInterface.h"
#include "algo/simulator/MockAlgoTargets.h"

namespace qim {

// A simulated capture. It goes step by step, and each step gathers requests until it has its input frames.
class MockAlgoBatch {
public:
    MockAlgoBatch(GRAPH_NODE_ID nodeId, bool isSuperMoonMultiCapture, const PendingRequests& pending)
        : m_nodeId(nodeId), m_isSuperMoonMultiCapture(isSuperMoonMultiCapture), m_pending(pending) {}

    // Comes before every request. Begins a capture if the last one has ended, or been flushed.
    void prepareLocked() REQUIRES(theRequestLock);

    // Says whether the request is the first of its step.
    bool collectLocked(const DAKRequestParams& request) REQUIRES(theRequestLock);

    // Follows collectLocked. Nothing while the step lacks frames; then its image echo, if that is switched
    // on, and its final result.
    std::vector<QIMResultInterface> takeDueResultsLocked() REQUIRES(theRequestLock);

private:
    struct Collected {
        uint64_t requestId = 0;
        uint32_t inputFrames = 0;
        std::optional<int32_t> echoFd{};  // Only if the image echo was on when the request came.
        bool survivesFlush = false;
    };

    bool isStepCompleteLocked() const REQUIRES(theRequestLock);
    QIMResultInterface imageEchoLocked() const REQUIRES(theRequestLock);

    const GRAPH_NODE_ID m_nodeId;
    const bool m_isSuperMoonMultiCapture;
    const PendingRequests& m_pending;

    std::optional<BatchTargets> m_targets GUARDED_BY(theRequestLock);  // None between captures.
    uint32_t m_targetIndex GUARDED_BY(theRequestLock) = 0;
    std::vector<Collected> m_step GUARDED_BY(theRequestLock);
    uint64_t m_flushesSeen GUARDED_BY(theRequestLock) = 0;
};

}  // namespace qim
