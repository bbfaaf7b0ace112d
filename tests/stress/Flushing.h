#pragma once

#include <utility>

namespace qim::test {

// Marks a framework thread while it flushes. A flush answers on the thread that called it, so a
// callback that comes on a marked thread comes from that flush.
class Flushing {
public:
    Flushing() : m_outer(std::exchange(t_current, this)) {}
    ~Flushing() { t_current = m_outer; }

    Flushing(const Flushing&) = delete;
    Flushing& operator=(const Flushing&) = delete;

    // Null when the calling thread is not flushing.
    static const Flushing* onThisThread() { return t_current; }

    // For the adapter, which is sent its aborts on the flushing thread.
    static void noteAbort() {
        if (t_current != nullptr) {
            t_current->m_sentAbort = true;
        }
    }

    bool sentAbort() const { return m_sentAbort; }

private:
    static inline thread_local Flushing* t_current = nullptr;

    Flushing* const m_outer;
    bool m_sentAbort = false;
};

}  // namespace qim::test
