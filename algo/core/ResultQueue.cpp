#include "algo/core/ResultQueue.h"

#include <cerrno>
#include <utility>

namespace qim {

void ResultQueue::push(QIMResultInterface result) {
    {
        const MutexLock lock(m_resultQueueLock);
        m_resultDataQueue.push_back(std::move(result));
    }
    wake();
}

void ResultQueue::wait() {
    while (sem_wait(&m_resultSem) != 0 && errno == EINTR) {
    }
}

std::optional<QIMResultInterface> ResultQueue::take() {
    const MutexLock lock(m_resultQueueLock);
    if (m_resultDataQueue.empty()) {
        return std::nullopt;
    }
    std::optional result(std::move(m_resultDataQueue.front()));
    m_resultDataQueue.pop_front();
    return result;
}

}  // namespace qim
