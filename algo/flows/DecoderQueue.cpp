/*
 * Keeps stored results in a map and the ids not yet handed out in a deque, both under one lock.
 * waitForNext removes an id from the deque only, so its result stays findable until take or
 * takeAll removes it.
 */
#include "algo/flows/DecoderQueue.h"

#include <utility>

namespace qim {

std::optional<DecoderQueue::Run> DecoderQueue::start() {
    const MutexLock lock(m_decoderLock);
    if (std::exchange(m_decoderRunning, true)) {
        return std::nullopt;
    }
    return ++m_run;
}

void DecoderQueue::stop() {
    const MutexLock lock(m_decoderLock);
    m_decoderRunning = false;
    m_decoderCond.notifyAll();
}

bool DecoderQueue::push(uint64_t requestId, QIMResultInterface result) {
    ResultPtr stored = std::make_shared<const QIMResultInterface>(std::move(result));
    const MutexLock lock(m_decoderLock);
    // The first result for an id wins. An id is queued only along with a new map entry, so it is
    // never handed out twice for one result.
    if (m_decoderRunning && m_eisResultMap.try_emplace(requestId, std::move(stored)).second) {
        m_decoderQueue.push_back(requestId);
        m_decoderCond.notifyAll();
    }
    return m_decoderRunning;
}

std::optional<uint64_t> DecoderQueue::waitForNext(Run run) {
    MutexLock lock(m_decoderLock);
    // After a stop and a new start m_run goes from 1 to 2, so a late thread of run 1 leaves
    // although m_decoderRunning is true again.
    while (m_decoderRunning && m_run == run) {
        if (!m_decoderQueue.empty()) {
            const uint64_t requestId = m_decoderQueue.front();
            m_decoderQueue.pop_front();
            return requestId;
        }
        m_decoderCond.wait(lock);
    }
    return std::nullopt;
}

DecoderQueue::ResultPtr DecoderQueue::find(uint64_t requestId) {
    const MutexLock lock(m_decoderLock);
    const auto found = m_eisResultMap.find(requestId);
    return found != m_eisResultMap.end() ? found->second : nullptr;
}

DecoderQueue::ResultPtr DecoderQueue::take(uint64_t requestId) {
    const MutexLock lock(m_decoderLock);
    std::erase(m_decoderQueue, requestId);
    auto node = m_eisResultMap.extract(requestId);
    return node ? std::move(node.mapped()) : nullptr;
}

DecoderQueue::Results DecoderQueue::takeAll() {
    const MutexLock lock(m_decoderLock);
    m_decoderQueue.clear();
    return std::exchange(m_eisResultMap, {});
}

}  // namespace qim
