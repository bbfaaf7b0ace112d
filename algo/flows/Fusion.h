#pragma once

#include <array>
#include <optional>

#include "algo/core/Submitter.h"

namespace qim {

// Fusion requests come in pairs. The first is held; when the second arrives each goes to the adapter
// with the raw inputs of both. So neither is answered before the adapter is done with both.
class Fusion {
public:
    Fusion(EntranceContext& context, PendingRequests& pending, const Submitter& submitter,
           const ResultSender& results)
        : m_context(context), m_pending(pending), m_submitter(submitter), m_results(results) {}

    // False when the request lacks an image. It keeps its place all the same, and its partner fails with
    // it: better than being fused with a frame of another capture.
    bool processFusionRequest(const RequestPtr& request) REQUIRES(theRequestLock);

    // Result thread, for every final result: keeps back the answer of a request whose partner the adapter
    // still has, and sends it on when the partner's result comes.
    void processFusionResult(QIMResultInterface& result) REQUIRES(theRequestLock);

    // Forgets what a flush is answering, and sends on what was kept back for a request that survives it
    // without its partner.
    void flushLocked() REQUIRES(theRequestLock);

private:
    static constexpr size_t kPairSize = 2;

    // A pair whose requests have gone to the adapter.
    struct SubmittedPair {
        std::array<uint64_t, kPairSize> requestIds;
        std::array<bool, kPairSize> isInAdapter{true, true};
        std::optional<QIMResultInterface> keptBack{};
    };

    void submitPair() REQUIRES(theRequestLock);
    void failPair() REQUIRES(theRequestLock);

    EntranceContext& m_context;
    PendingRequests& m_pending;
    const Submitter& m_submitter;
    const ResultSender& m_results;

    // Null in the place of a request that has failed. A whole pair stays until the next begins, because
    // the adapter reads the inputs of both for as long as it works on either.
    RequestList m_fusionCaptureInfo GUARDED_BY(theRequestLock);
    std::vector<SubmittedPair> m_submittedPairs GUARDED_BY(theRequestLock);
};

}  // namespace qim
