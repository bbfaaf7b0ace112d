#pragma once

#include <semaphore.h>

namespace qim::bench {

// A bare sem_t. std::counting_semaphore is slower, and would flatter whatever is held against it.
class Semaphore {
public:
    Semaphore() { sem_init(&m_semaphore, 0, 0); }
    ~Semaphore() { sem_destroy(&m_semaphore); }

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void post() { sem_post(&m_semaphore); }

    void wait() {
        while (sem_wait(&m_semaphore) != 0) {
        }
    }

private:
    sem_t m_semaphore;
};

}  // namespace qim::bench
