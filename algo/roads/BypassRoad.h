#pragma once

#include <map>

#include "algo/core/Submitter.h"

namespace qim {

// Answers, without the adapter, the requests that need no algorithm: because a debug property switches
// the node off, or because the request's features leave it nothing to do.
class BypassRoad {
public:
    BypassRoad(EntranceContext& context, PendingRequests& pending, const Submitter& submitter,
               const ResultSender& results)
        : m_context(context), m_pending(pending), m_submitter(submitter), m_results(results) {}

    bool enableSkipping(const Request& request) REQUIRES(theRequestLock);

    // False when the request lacks an image that it needs.
    bool skipProcessRequest(const Request& request) REQUIRES(theRequestLock);

    // Forgets the captures that are being gathered: the flush fails their requests.
    void flush() EXCLUDES(m_bypassLock);
    // Whether a capture that is being gathered holds the request.
    bool holds(uint64_t requestId) EXCLUDES(m_bypassLock);

private:
    bool enableSkippingByProperty() const;
    bool enableSkippingByFeature(const Request& request) REQUIRES(theRequestLock);
    bool isStageNodeIdle() const REQUIRES(theRequestLock);
    bool isVideoNodeIdle() const REQUIRES(theRequestLock);

    bool sendFrameSelection(const Request& request, int32_t queryFrameNum) const;
    void gather(const Request& request, uint32_t queryFrameNum) REQUIRES(theRequestLock)
        EXCLUDES(m_bypassLock);
    bool fillOutputs(const Request& request) const;

    EntranceContext& m_context;
    PendingRequests& m_pending;
    const Submitter& m_submitter;
    const ResultSender& m_results;

    // By frame number: the one result of a capture that comes as several requests, and its inputs so far.
    Mutex m_bypassLock;
    std::map<uint32_t, QIMResultInterface> m_bypassResultMap GUARDED_BY(m_bypassLock);
    std::map<uint32_t, uint32_t> m_bypassBufCount GUARDED_BY(m_bypassLock);
};

}  // namespace qim
