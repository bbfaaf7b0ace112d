/*
 * Takes results from the adapter and from the entrance, and hands them to the partial or final
 * delivery on a single thread. Synchronous calls are answered on the caller's thread instead, and
 * a result that the decoder accepts does not enter the queue here. The thread's future and restart
 * flag change under the request lock, which lets an offline thread leave without stranding a
 * request that arrives at the same moment.
 */
#include "algo/roads/ResultRoad.h"

#include <utility>

#include "common/Log.h"
#include "common/ThreadPool.h"

namespace qim {

void ResultRoad::algoEntranceCallback(void* data) {
    receive(static_cast<QIMResultInterface*>(data), true);
}

void ResultRoad::queueOwnResult(QIMResultInterface& result) {
    receive(&result, false);
}

void ResultRoad::receive(QIMResultInterface* result, bool isFromAdapter) {
    if (result == nullptr) {
        QIM_LOGE("callback input error");
        return;
    }
    const DAKRequestParams& header = result->result;
    QIM_LOGD("Callback received - reqId: %llu, commandType: %d, resultType: %d", asLlu(header.requestId),
             header.commandType, header.resultType);
    if (header.commandType == DAK_CMD_CALLBACK_SYNC) {
        m_syncCalls.doAlgoCallbackSync(result);
        return;
    }
    // Own results skip this: the adapter may still be using the images lent for that request.
    if (isFromAdapter) {
        m_loans.noteAdapterResult(*result);
    }
    route(*result);
}

void ResultRoad::route(QIMResultInterface& result) {
    if (!m_context.isBufCompressEnabled() || !m_decoder.pushDecoderRequest(result)) {
        QIM_LOGD("Routing reqId %llu to main result queue.", asLlu(result.result.requestId));
        m_queue.push(result);
    }
}

void ResultRoad::ensureThreadLocked() {
    if (m_resultThreadFuture.valid()) {
        // The flag is cleared as it is read, so one departure leads to one restart. While it is
        // unset, the existing thread is still serving and is kept.
        if (!std::exchange(m_needRestartResultThread, false)) {
            return;
        }
        // A thread that has said it is leaving needs no lock on its way out.
        m_resultThreadFuture.wait();
    }
    m_resultThreadRunning = true;
    m_resultThreadFuture =
        ThreadPool::detach(isRealtimeNode(m_context.nodeId()) ? "V_AlgoResult_RT" : "V_AlgoResult_OL",
                           [this] { processResult(); });
}

void ResultRoad::stopThread() {
    // The flag must fall before the wake, or the thread could wake, find it still true and carry
    // on.
    m_resultThreadRunning = false;
    m_loans.stopWaits();
    m_queue.wake();
    std::future<void> ended;
    {
        const RequestLock lock(m_pending);
        // The future is moved out under the lock but waited for outside it, because the ending
        // thread may itself need the lock in leaveIfIdle().
        ended = std::move(m_resultThreadFuture);
    }
    if (ended.valid()) {
        ended.wait();
    }
}

void ResultRoad::processResult() {
    // Realtime nodes short-circuit past leaveIfIdle(), so only stopThread() ends their loop.
    while (isRealtimeNode(m_context.nodeId()) || !leaveIfIdle()) {
        m_queue.wait();
        if (!m_resultThreadRunning) {
            QIM_LOGD("ResultThread GOTO finish");
            break;
        }
        deliverNext();
    }
    QIM_LOGD("RS thread END, ALGO_NAME(%s)", m_context.algoName());
}

// The empty check and the restart flag share one lock. A request added earlier keeps the thread;
// one added later finds the flag in ensureThreadLocked() and gets a new thread.
bool ResultRoad::leaveIfIdle() {
    const RequestLock lock(m_pending);
    if (!m_pending.allLocked().empty()) {
        return false;
    }
    m_needRestartResultThread = true;
    QIM_LOGD("[%d] no inflight request, can leave now", m_context.nodeId());
    return true;
}

void ResultRoad::deliverNext() {
    std::optional<QIMResultInterface> result = m_queue.take();
    if (!result) {
        QIM_LOGE("ALGO_NAME(%s) the m_resultDataQueue is empty!! There is something wrong!!",
                 m_context.algoName());
    } else if (result->result.resultType == DAK_RESULT_TYPE_EARLY) {
        m_partial.deliver(*result);
    } else if (isFinal(*result)) {
        m_final.deliver(*result, m_resultThreadRunning);
    }
}

}  // namespace qim
