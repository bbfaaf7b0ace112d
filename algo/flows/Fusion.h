#pragma once

#include "algo/core/Submitter.h"

namespace qim {

// Fusion requests come in pairs. The first is held; when the second arrives each goes to the adapter
// with the raw inputs of both, so each lends the inputs of both.
class Fusion {
public:
    Fusion(EntranceContext& context, PendingRequests& pending, const Submitter& submitter,
           const ResultSender& results)
        : m_context(context), m_pending(pending), m_submitter(submitter), m_results(results) {}

    // False when the request lacks an image. It keeps its place all the same, and its partner fails with
    // it: better than being fused with a frame of another capture.
    bool processFusionRequest(const RequestPtr& request) REQUIRES(theRequestLock);

    // Forgets a held request that a flush is answering.
    void flushLocked() REQUIRES(theRequestLock);

    // Whether the request waits here for its partner.
    bool holdsLocked(uint64_t requestId) const REQUIRES(theRequestLock);

private:
    static constexpr size_t kPairSize = 2;

    void submitPair() REQUIRES(theRequestLock);
    void failPair() REQUIRES(theRequestLock);

    EntranceContext& m_context;
    PendingRequests& m_pending;
    const Submitter& m_submitter;
    const ResultSender& m_results;

    // Null in the place of a request that has failed. A whole pair stays until the next begins.
    RequestList m_fusionCaptureInfo GUARDED_BY(theRequestLock);
};

}  // namespace qim
