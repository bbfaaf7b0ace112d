/*
 * Passes results from pushing threads to a consumer that calls wait and then take. A DeferredWakes
 * scope collects the wakes for its own thread's pushes and sends them when it ends.
 */
#include "algo/core/ResultQueue.h"

#include <cerrno>
#include <utility>

#include "common/TryBriefly.h"

namespace qim {
namespace {

thread_local ResultQueue::DeferredWakes* t_deferredWakes = nullptr;

}  // namespace

ResultQueue::DeferredWakes::DeferredWakes(ResultQueue& queue)
    : m_queue(queue), m_outer(std::exchange(t_deferredWakes, this)) {}

ResultQueue::DeferredWakes::~DeferredWakes() {
    t_deferredWakes = m_outer;
    for (int i = 0; i < m_count; ++i) {
        m_queue.wake();
    }
}

void ResultQueue::push(QIMResultInterface result) {
    {
        const MutexLock lock(m_resultQueueLock);
        m_resultDataQueue.push_back(std::move(result));
    }
    // Only the innermost scope counts, and just for its own queue; a push to another queue wakes
    // at once.
    if (t_deferredWakes != nullptr && &t_deferredWakes->m_queue == this) {
        ++t_deferredWakes->m_count;
    } else {
        wake();
    }
}

void ResultQueue::wait() {
    // In a burst the next result is about to come, and its sender is spared waking this thread.
    if (tryBriefly([this] { return sem_trywait(&m_resultSem) == 0; })) {
        return;
    }
    // A signal handler can interrupt sem_wait with EINTR, which does not mean a result has come,
    // so it waits again.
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
