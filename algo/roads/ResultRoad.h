#pragma once

#include <atomic>
#include <future>

#include "algo/core/ResultQueue.h"
#include "algo/roads/FinalResults.h"
#include "algo/roads/PartialResults.h"
#include "algo/roads/SyncCalls.h"

namespace qim {

// Every outcome of a request reaches the framework this way: the callback queues it, and the entrance's one
// result thread delivers it, in arrival order.
class ResultRoad {
public:
    ResultRoad(const EntranceContext& context, PendingRequests& pending, Loans& loans, SyncCalls& syncCalls,
               Decoder& decoder, PartialResults& partial, FinalResults& final)
        : m_context(context),
          m_pending(pending),
          m_loans(loans),
          m_syncCalls(syncCalls),
          m_decoder(decoder),
          m_partial(partial),
          m_final(final) {}

    // The adapter's threads. `data` is a QIMResultInterface, which stays the caller's. What the adapter
    // reports here ends its loans, as soon as it arrives.
    void algoEntranceCallback(void* data);

    // Any thread: a result that the entrance makes itself, which ends no loan.
    void queueOwnResult(QIMResultInterface& result);

    // A realtime node keeps its thread. An offline node's ends when it has no request left, so each request
    // asks for one. Results that arrive in between wait for it.
    void ensureThreadLocked() REQUIRES(theRequestLock);

    // For a thread that is about to take the request lock, and may send results under it.
    [[nodiscard]] ResultQueue::DeferredWakes deferWakes() { return ResultQueue::DeferredWakes(m_queue); }

    // Returns when the thread has ended. Results that it has not taken yet are never delivered.
    void stopThread() EXCLUDES(theRequestLock);

    // The thread's body.
    void processResult() EXCLUDES(theRequestLock);

private:
    void receive(QIMResultInterface* result, bool isFromAdapter);
    void route(QIMResultInterface& result);
    bool leaveIfIdle() EXCLUDES(theRequestLock);
    void deliverNext() EXCLUDES(theRequestLock);

    const EntranceContext& m_context;
    PendingRequests& m_pending;
    Loans& m_loans;
    SyncCalls& m_syncCalls;
    Decoder& m_decoder;
    PartialResults& m_partial;
    FinalResults& m_final;

    ResultQueue m_queue;
    std::atomic<bool> m_resultThreadRunning = false;
    std::future<void> m_resultThreadFuture GUARDED_BY(theRequestLock);
    bool m_needRestartResultThread GUARDED_BY(theRequestLock) = false;
};

}  // namespace qim
