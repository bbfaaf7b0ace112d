#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <optional>
#include <thread>

#include "common/Gate.h"
#include "common/Mutex.h"
#include "host/plugins/adapter/AdapterControl.h"
#include "host/plugins/adapter/Job.h"

namespace qim::adapter {

// What stands behind one client context: the requests in hand, and the thread that answers them in order.
class Client {
public:
    Client() = default;
    ~Client() { stop(); }

    void accept(const QIMRequestInterface& request, Fate fate) EXCLUDES(m_lock);
    bool release(const QIMRequestInterface& request, Fate fate) EXCLUDES(m_lock);
    bool send(const QIMRequestInterface& request, QIMResultInterface& result);
    // Does what PROCESS does, on the calling thread. False when a buffer was not to be had, or the client
    // has stopped.
    bool process(Job& job);

    // Waits for what is queued now; later requests cannot keep it waiting.
    void drain() EXCLUDES(m_lock);

    // Afterwards no result callable is in use, or will be again. What is unanswered stays so.
    void stop() EXCLUDES(m_lock);

private:
    struct Task {
        Job job;
        Fate fate;
    };

    void queueLocked(Job job, Fate fate) REQUIRES(m_lock);
    std::optional<Task> nextTask() EXCLUDES(m_lock);
    void run() EXCLUDES(m_lock);

    Gate m_callables;  // For callers on other threads than m_thread, which stop() joins.
    Mutex m_lock;
    Condition m_changed;
    std::list<Job> m_held GUARDED_BY(m_lock);
    std::deque<Task> m_queue GUARDED_BY(m_lock);
    uint64_t m_queuedCount GUARDED_BY(m_lock) = 0;
    uint64_t m_doneCount GUARDED_BY(m_lock) = 0;
    bool m_stopped GUARDED_BY(m_lock) = false;
    std::thread m_thread{&Client::run, this};
};

}  // namespace qim::adapter
