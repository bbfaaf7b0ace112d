#pragma once

#include <semaphore.h>

#include <deque>
#include <optional>

#include "algo/dak/DakInterface.h"
#include "common/Mutex.h"

namespace qim {

// Results on their way to the result thread, in arrival order. Pushing never waits for a delivery.
class ResultQueue {
public:
    ResultQueue() { sem_init(&m_resultSem, 0, 0); }
    ~ResultQueue() { sem_destroy(&m_resultSem); }

    ResultQueue(const ResultQueue&) = delete;
    ResultQueue& operator=(const ResultQueue&) = delete;

    // While one lives, what its thread pushes wakes nobody; that is made up for when it ends. A result thread
    // that is woken while the request lock is held would only go back to sleep on that.
    class DeferredWakes {
    public:
        explicit DeferredWakes(ResultQueue& queue);
        ~DeferredWakes();

        DeferredWakes(const DeferredWakes&) = delete;
        DeferredWakes& operator=(const DeferredWakes&) = delete;

    private:
        friend class ResultQueue;

        ResultQueue& m_queue;
        DeferredWakes* const m_outer;
        int m_count = 0;
    };

    void push(QIMResultInterface result);

    // Returns once for each push and each wake.
    void wait();
    void wake() { sem_post(&m_resultSem); }

    std::optional<QIMResultInterface> take();

private:
    sem_t m_resultSem;
    Mutex m_resultQueueLock;
    std::deque<QIMResultInterface> m_resultDataQueue GUARDED_BY(m_resultQueueLock);
};

}  // namespace qim
