#pragma once

#include <optional>

#include "algo/flows/BufCompress.h"
#include "algo/flows/Fusion.h"
#include "algo/flows/SuperMoonCapture.h"
#include "algo/roads/BypassRoad.h"
#include "algo/roads/ResultMetaMerger.h"

namespace qim {

// The framework's orders to stop work: flush, abort and clean. All run on its threads.
class Flusher {
public:
    // Those that hold something for a pending request.
    struct Holders {
        BufCompress& compress;
        SuperMoonCapture& superMoon;
        Fusion& fusion;
        BypassRoad& bypass;
        ResultMetaMerger& merger;
    };

    Flusher(EntranceContext& context, EntranceState& state, PendingRequests& pending, Loans& loans,
            const HandBack& handBack, const DakClient& dak, const ResultSender& results, Holders holders)
        : m_context(context),
          m_state(state),
          m_pending(pending),
          m_loans(loans),
          m_handBack(handBack),
          m_dak(dak),
          m_results(results),
          m_holders(holders) {}

    bool flush() EXCLUDES(theRequestLock);
    // A flush after which no request is taken, for an entrance that is being replaced: a caller that still
    // holds it would otherwise leave a request to its end, which answers none.
    bool flushForReplacement() EXCLUDES(theRequestLock);
    bool abortCaptureRequest(FrameRequestInfo info, bool abortFrame) EXCLUDES(theRequestLock);
    bool cleanCaptureRequest(int64_t captureId) const;

    // The client that the entrance sends to, its own or a shared one, has been destroyed, and with it
    // every job that the adapter had of this entrance. Any thread, with or without the request lock.
    void clientEnded() const;

private:
    enum class Entry { ENTERED, ALREADY_IDLE, REFUSED };

    // Values, not requests: one that the result thread answers meanwhile is the framework's again.
    struct Collection {
        RequestIds requestIds;
        std::optional<DakClient::Capture> captureToAbort;
        uint32_t frameNumber = 0;
    };

    Entry enterFlushing() EXCLUDES(theRequestLock);
    bool owesAnAnswerLocked() const REQUIRES(theRequestLock);  // A flush would answer a pending request.
    bool flushesInIdOrder() const { return m_context.nodeId() > RTRP_NODE; }
    Collection collectFlushable() const EXCLUDES(theRequestLock);
    RequestList takeFlushable() EXCLUDES(theRequestLock);
    // Sends an order to give up the adapter's work; once it has been accepted, what was lent before it has
    // come back.
    template <typename Order>
    void order(Order send) EXCLUDES(theRequestLock);
    void failUnownedLocked(const RequestIds& undecoded) const REQUIRES(theRequestLock);
    bool isOwedLocked(uint64_t requestId, const RequestIds& undecoded) const REQUIRES(theRequestLock);
    std::optional<DakClient::Capture> findOldestCapture() const EXCLUDES(theRequestLock);

    EntranceContext& m_context;
    EntranceState& m_state;
    PendingRequests& m_pending;
    Loans& m_loans;
    const HandBack& m_handBack;
    const DakClient& m_dak;
    const ResultSender& m_results;
    const Holders m_holders;
};

}  // namespace qim
