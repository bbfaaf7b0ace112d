#pragma once

#include <chrono>

namespace qim {

// Repeats `attempt` until it succeeds, but for no longer than it would take to go to sleep and be woken.
template <typename Attempt>
bool tryBriefly(Attempt attempt) {
    using Clock = std::chrono::steady_clock;
    constexpr std::chrono::microseconds kPatience{5};
    if (attempt()) {
        return true;
    }
    for (const Clock::time_point end = Clock::now() + kPatience; Clock::now() < end;) {
        if (attempt()) {
            return true;
        }
    }
    return false;
}

}  // namespace qim
