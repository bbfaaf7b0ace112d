/*
 * Makes threads wait on recorded events or on a polled condition. A barrier is only a recording of
 * arrivals and openings, and each side waits for the other's events.
 */
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

#include <thread>

namespace qim::test {

void Barrier::arriveAndWait() const {
    m_events->add(Event::ARRIVED);
    // The opening stays recorded, so threads that arrive later pass at once.
    EXPECT_TRUE(waitFor(1, Event::OPENED)) << "the barrier was never opened";
}

bool Barrier::waitForArrivals(size_t count) const {
    return waitFor(count, Event::ARRIVED);
}

void Barrier::open() const {
    m_events->add(Event::OPENED);
}

bool Barrier::waitFor(size_t count, Event wanted) const {
    // A wait that times out returns fewer events than asked for.
    return m_events->waitFor(count, [wanted](Event event) { return event == wanted; }).size() >= count;
}

bool eventually(const std::function<bool()>& condition) {
    constexpr std::chrono::microseconds kPollInterval{200};
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

}  // namespace qim::test
