// What all rows measure with. Times are in nanoseconds.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qim::bench {

using Clock = std::chrono::steady_clock;

// The counter that holds a row's figure.
inline constexpr const char* kFigure = "figure";

// Work that has failed is no measurement.
inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "bench: expected that %s\n", what);
        std::abort();
    }
}

inline double nanosecondsOf(Clock::duration duration) {
    return std::chrono::duration<double, std::nano>(duration).count();
}

// The mean time of so many calls.
double timeOf(int calls, const auto& work) {
    const Clock::time_point start = Clock::now();
    for (int call = 0; call < calls; ++call) {
        work();
        benchmark::ClobberMemory();
    }
    return nanosecondsOf(Clock::now() - start) / calls;
}

inline double medianOf(std::vector<double> values) {
    const auto middle = values.begin() + std::ssize(values) / 2;
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Both sides return a time. They take turns at going first, after one round that only warms them up, so that
// what else the machine does falls on both alike. The figure is the median of the rounds' ratios.
void compare(benchmark::State& state, const auto& subject, const auto& reference) {
    subject();
    reference();
    std::vector<double> subjectTimes;
    std::vector<double> referenceTimes;
    std::vector<double> ratios;
    while (state.KeepRunning()) {
        if (ratios.size() % 2 == 0) {
            subjectTimes.push_back(subject());
            referenceTimes.push_back(reference());
        } else {
            referenceTimes.push_back(reference());
            subjectTimes.push_back(subject());
        }
        ratios.push_back(subjectTimes.back() / referenceTimes.back());
    }
    state.counters["ns"] = medianOf(subjectTimes);
    state.counters["reference_ns"] = medianOf(referenceTimes);
    state.counters[kFigure] = medianOf(ratios);
}

}  // namespace qim::bench
