#pragma once

#include <atomic>
#include <cstdint>

#include "common/Mutex.h"

namespace qim {

// Stands between an object and callers that may outlive it. They share the gate and reach the object
// only through it; the object closes it before it ends. A visit holds no lock and never waits to begin, so
// the gate has no place in any lock order.
class Gate {
public:
    // Runs `visit` unless the gate is closed, and says whether it did. Visits may overlap and nest.
    template <typename Visit>
    bool pass(Visit&& visit) {
        if (!enter()) {
            return false;
        }
        visit();
        leave();
        return true;
    }

    // Returns when the last visitor has left. Must not be called from a visit.
    void close() {
        MutexLock lock(m_lock);
        m_state |= kClosed;
        while (m_state != kClosed) {
            m_emptied.wait(lock);
        }
    }

private:
    static constexpr uint32_t kClosed = 1U << 31;

    bool enter() {
        for (uint32_t state = m_state; (state & kClosed) == 0;) {
            if (m_state.compare_exchange_weak(state, state + 1)) {
                return true;
            }
        }
        return false;
    }

    void leave() {
        if (--m_state == kClosed) {
            const MutexLock lock(m_lock);
            m_emptied.notifyAll();
        }
    }

    std::atomic<uint32_t> m_state = 0;  // The number of visitors, and kClosed.
    Mutex m_lock;
    Condition m_emptied;
};

}  // namespace qim
