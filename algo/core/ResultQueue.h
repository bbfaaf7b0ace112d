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
