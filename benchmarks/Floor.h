#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "benchmarks/Semaphore.h"

namespace qim::bench {

// The least that an answer on another thread can cost: a mutex, a deque and a semaphore, and one sleeping
// thread that runs a callable. It is built from none of the library's own parts.
class Floor {
public:
    using Job = std::function<void()>;

    ~Floor();

    static Job prepare(const std::function<void()>& onAnswer) {
        return [&onAnswer] { onAnswer(); };
    }

    void submit(const Job& job);

private:
    Job take();
    void run();

    std::mutex m_lock;
    std::deque<Job> m_jobs;
    Semaphore m_queued;
    std::thread m_thread{&Floor::run, this};
};

}  // namespace qim::bench
