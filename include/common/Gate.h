#pragma once

#include <atomic>

#include "common/Mutex.h"

namespace qim {

// Stands between an object and callers that may outlive it. They share the gate and reach the object
// only through it; the object closes it before it ends.
class Gate {
public:
    // Runs `visit` unless the gate is closed, and says whether it did. Visits may overlap.
    template <typename Visit>
    bool pass(Visit&& visit) {
        // Checked before the lock too, so that a stream of latecomers cannot keep close() waiting.
        if (m_closed) {
            return false;
        }
        const ReaderLock lock(m_visitLock);
        if (m_closed) {
            return false;
        }
        visit();
        return true;
    }

    // Returns when the last visitor has left. Must not be called from a visit.
    void close() {
        m_closed = true;
        const WriterLock lock(m_visitLock);
    }

private:
    SharedMutex m_visitLock;
    std::atomic<bool> m_closed = false;
};

}  // namespace qim
