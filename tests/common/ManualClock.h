#pragma once

#include <cstdint>

namespace qim::test {

// Stops the monotonic clock of the whole program while it lives. The time that it shows lies weeks ahead
// of the real one, so no wait for a monotonic deadline runs out: a sleeper must be woken to see the time.
class ManualClock {
public:
    ManualClock();
    ~ManualClock() { release(); }

    // Moves to `ms` milliseconds after the origin, which is a multiple of 2^32 ms.
    void set(int64_t ms) const;
    int64_t origin() const { return m_origin; }

    // Brings the real clock back.
    void release() const;

private:
    int64_t m_origin;
};

}  // namespace qim::test
