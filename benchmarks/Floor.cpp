/*
 * Runs submitted callables one at a time, in order, on a single thread; the destructor queues an
 * empty one, which ends the loop after all earlier jobs.
 */
#include "benchmarks/Floor.h"

#include <utility>

namespace qim::bench {

Floor::~Floor() {
    submit(nullptr);
    m_thread.join();
}

void Floor::submit(const Job& job) {
    {
        const std::lock_guard lock(m_lock);
        m_jobs.push_back(job);
    }
    m_queued.post();
}

Floor::Job Floor::take() {
    m_queued.wait();
    const std::lock_guard lock(m_lock);
    Job job = std::move(m_jobs.front());
    m_jobs.pop_front();
    return job;
}

void Floor::run() {
    while (const Job job = take()) {
        job();
    }
}

}  // namespace qim::bench
