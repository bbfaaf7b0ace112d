/*
 * Answers the program's clock_gettime calls with either a held time or the real one, depending on
 * g_shownMs. A ManualClock chooses an origin ahead of the steady clock, and set() and release()
 * then write that one shared value.
 */
#include "tests/common/ManualClock.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>

#include "platform/Export.h"

namespace {

constexpr int64_t kRealTime = -1;
constexpr int64_t kWrapMs = int64_t{1} << 32;

std::atomic<int64_t> g_shownMs = kRealTime;

}  // namespace

// Takes the place of the C library's function, for the libraries of the program too.
extern "C" QIM_EXPORT int clock_gettime(clockid_t clock, timespec* time) noexcept {
    const int64_t ms = g_shownMs.load(std::memory_order_relaxed);
    // Other clocks keep running. The system call is made directly, since calling clock_gettime by
    // name would come back here.
    if (clock != CLOCK_MONOTONIC || ms == kRealTime) {
        return static_cast<int>(syscall(SYS_clock_gettime, clock, time));
    }
    *time = {.tv_sec = ms / 1000, .tv_nsec = ms % 1000 * 1'000'000};
    return 0;
}

namespace qim::test {

ManualClock::ManualClock() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Rounds down to a multiple of 2^32 and goes two further: 5,000,000,000 ms gives 1 + 2 = 3, so
    // an origin of 12,884,901,888 ms.
    m_origin = (now / std::chrono::milliseconds(kWrapMs) + 2) * kWrapMs;
    set(0);
}

void ManualClock::set(int64_t ms) const {
    g_shownMs = m_origin + ms;
}

void ManualClock::release() const {
    g_shownMs = kRealTime;
}

}  // namespace qim::test
