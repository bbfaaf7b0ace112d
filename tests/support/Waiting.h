// Waiting for other threads. Every wait gives up at kDeadline, so a fault fails its test and hangs nothing.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/Mutex.h"
#include "tests/support/LogCapture.h"

namespace qim::test {

// Events from any threads, in the order in which they came.
template <typename Event>
class Recording {
public:
    using Filter = std::function<bool(const Event&)>;

    void add(Event event) {
        const MutexLock lock(m_lock);
        m_events.push_back(std::move(event));
        m_added.notifyAll();
    }

    // The events that pass the filter, once there are `count` of them or the deadline has passed.
    std::vector<Event> waitFor(size_t count, const Filter& filter = any) const {
        const auto deadline = std::chrono::steady_clock::now() + kDeadline;
        MutexLock lock(m_lock);
        std::vector<Event> found;
        size_t seen = 0;
        do {
            for (; seen < m_events.size(); ++seen) {
                if (filter(m_events[seen])) {
                    found.push_back(m_events[seen]);
                }
            }
        } while (found.size() < count && m_added.waitUntil(lock, deadline));
        return found;
    }

    std::vector<Event> soFar(const Filter& filter = any) const { return waitFor(0, filter); }

    // Not while anybody waits.
    void clear() {
        const MutexLock lock(m_lock);
        m_events.clear();
    }

private:
    static bool any(const Event&) { return true; }

    mutable Mutex m_lock;
    mutable Condition m_added;
    std::vector<Event> m_events GUARDED_BY(m_lock);
};

// Stops threads at a point in a script or callback until the test opens it. Copies are the same barrier,
// so capture it by value.
class Barrier {
public:
    void arriveAndWait() const;
    [[nodiscard]] bool waitForArrivals(size_t count = 1) const;
    void open() const;

private:
    enum class Event { ARRIVED, OPENED };

    bool waitFor(size_t count, Event wanted) const;

    std::shared_ptr<Recording<Event>> m_events = std::make_shared<Recording<Event>>();
};

// For states that no event announces. False when the condition has not come true by the deadline.
[[nodiscard]] bool eventually(const std::function<bool()>& condition);

}  // namespace qim::test
