/*
 * Drives QimTimerThread through startTimer and stopTimer while a ManualClock holds the monotonic
 * time, so what expires depends on the times set and not on the speed of the machine. Callbacks
 * run on the timer thread and collect ids in m_expired; one extra timer then passes that list to
 * the test through a promise. The captured log supplies the messages that tests wait for or
 * compare. The death tests use the singleton instead, because they are about how a process ends.
 */
#include "common/TimeoutHandler.h"

#include <gmock/gmock.h>

#include <csignal>
#include <future>
#include <string>

#include "common/Log.h"
#include "platform/Properties.h"
#include "tests/common/ManualClock.h"
#include "tests/support/LogCapture.h"

namespace qim {

// Copies the table while holding m_timerLock, so a test can compare the result at leisure. The
// ordered map fixes the sequence of the entries.
class TimerProfileReader {
public:
    // By timer id: the elapsed time and the value.
    static auto read(QimTimerThread& timers) {
        const MutexLock lock(timers.m_timerLock);
        std::map<int64_t, std::pair<int64_t, int64_t>> table;
        for (const auto& [timerId, record] : timers.m_profiles) {
            table[timerId] = {record.elapsed, record.value};
        }
        return table;
    }
};

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using testing::PrintToString;

constexpr long kTemporary = QimTimerThread::kTemporaryRequestId;
constexpr long kNotStarted = QimTimerThread::kNotStarted;
// This is 2^32 - 1, so the second temporary id already needs more than 32 bits.
constexpr long kFirstTemporaryId = 4294967295;
constexpr const char* kPriorityProperty = "vendor.debug.qim.timer.priority";
constexpr const char* kLogProperty = "vendor.debug.qim.log.timer";

// The defaults make the timer id 199035 that the expected messages show: request 1, stage 99 and
// type 35, computed as (1 * 100 + 99) * 1000 + 35.
struct Start {
    long id = 1;
    long ms = 100;
    uint32_t type = QIMTIMER_FLUSH_WATCHDOG;
    int stage = 99;
    bool accumulate = false;
    bool profile = false;
    bool highPriority = false;
};

long start(QimTimerThread& timers, const Start& timer, const std::function<void()>& callback) {
    return timers.startTimer(timer.ms, callback, QIMTIMER_TYPE{timer.type}, timer.id, timer.stage,
                             timer.accumulate, timer.profile, timer.highPriority);
}

class TimerTest : public testing::Test {
protected:
    ~TimerTest() override {
        property_set(kPriorityProperty, nullptr);
        property_set(kLogProperty, nullptr);
    }

    long start(const Start& timer) {
        // Runs on the timer thread and takes no lock, so a test must get at m_expired through
        // expiredBefore.
        return test::start(*m_timers, timer, [this, id = timer.id] { m_expired.push_back(id); });
    }

    void stop(const Start& timer, uint32_t profileValue = 0) {
        m_timers->stopTimer(QIMTIMER_TYPE{timer.type}, timer.id, timer.stage, profileValue, timer.profile);
    }

    // Starts a timer and waits for its expiry. Returns the ids that have expired since the last call.
    std::vector<long> expiredBefore(long ms) {
        // The promise is shared because std::function needs a callback that can be copied.
        const auto expired = std::make_shared<std::promise<std::vector<long>>>();
        auto future = expired->get_future();
        // Type 999 and stage 0 keep this timer from being a twin of one under test. Its callback
        // empties m_expired on the thread that fills it.
        test::start(*m_timers, {.id = 0, .ms = ms, .type = 999, .stage = 0},
                    [this, expired] { expired->set_value(std::exchange(m_expired, {})); });
        // The deadline is on the system clock, which keeps running; a monotonic one would never
        // come while the clock is held.
        if (future.wait_until(std::chrono::system_clock::now() + kDeadline) != std::future_status::ready) {
            QIM_LOGF("the timer did not expire");
        }
        return future.get();
    }

    // The ids that expire when the clock passes `ms`.
    std::vector<long> expiredAt(int64_t ms) {
        // For 100 the clock shows 101, and the extra timer with -1 is due at 100. It therefore
        // follows the timers due at 100 or before and precedes those due at 101, which show up in
        // a later call.
        m_clock.set(ms + 1);
        return expiredBefore(-1);
    }

    // The order of these members matters. The log is there to catch the constructor's line, the
    // clock is held before the timer thread starts, and m_timers is destroyed first, while the
    // list that its callbacks fill still exists.
    LogCapture m_log;
    ManualClock m_clock;
    std::vector<long> m_expired;  // The timer thread's.
    std::unique_ptr<QimTimerThread> m_timers = std::make_unique<QimTimerThread>();
};

// With the clock stopped, a lost wake-up would keep the constructor waiting for good.
TEST_F(TimerTest, IsRunningWhenItsConstructorReturns) {
    // Many rounds give the race between the new thread and the waiting constructor a chance to
    // show. A start that returns its id proves that timers are accepted at once.
    for (int round = 0; round < 500; ++round) {
        m_timers = std::make_unique<QimTimerThread>();
        ASSERT_EQ(start({}), 1);
    }
    EXPECT_THAT(m_log.messages(QIM_LOG_LEVEL_WARN), IsEmpty());
}

TEST_F(TimerTest, WakesForAnEarlierDeadlineOfTheRealClock) {
    // Here the thread must cut short a wait of an hour. If the second start didn't wake it,
    // expiredBefore would run into its own deadline.
    m_clock.release();
    start({.id = 1, .ms = 3'600'000});
    start({.id = 2, .ms = 5});

    EXPECT_THAT(expiredBefore(10), ElementsAre(2));
}

TEST_F(TimerTest, ExpiresByDeadlineAndThenByStart) {
    start({.id = 1, .ms = 200});
    start({.id = 3, .ms = 100});
    start({.id = 4, .ms = 100});
    start({.id = 2, .ms = 100});
    stop({.id = 4});

    EXPECT_THAT(expiredAt(99), IsEmpty());
    // Timers 3 and 2 share a deadline, so the one started first comes first, whatever its id.
    // Timer 4, started between them, was stopped.
    EXPECT_THAT(expiredAt(100), ElementsAre(3, 2));
    EXPECT_THAT(expiredAt(200), ElementsAre(1));
}

TEST_F(TimerTest, LogsTheLifeOfATimer) {
    // A negative time lies in the past already, so the timer expires without the clock being
    // moved.
    start({.id = 7, .ms = -5});
    ASSERT_TRUE(m_log.waitFor("back to pending state"));
    // The expiry has removed the timer, and this late stop leaves no line in the list below.
    stop({.id = 7});
    m_timers.reset();

    std::vector<std::string> lines;
    for (const LogCapture::Line& line : m_log.lines()) {
        lines.push_back(PrintToString(line));
    }
    const std::string debug = "D TimeoutHandler.cpp ";
    EXPECT_THAT(
        lines,
        ElementsAre(debug + "QimTimerThread() Timer constructor",
                    debug + "startTimer() type:35, req:7, id:799035, timer:-5, orig_val:-5 start cmd " +
                        "received, nowtime:" + std::to_string(m_clock.origin()),
                    debug + "operator()() timer_val is the orig val",
                    "E TimeoutHandler.cpp operator()() Timer:799035, Timer Timeout!!!!! "
                    "TimeOutCallBack will trigger, timer_val: -5",
                    debug + "removeTimerMapLocked() req:799035, remove, m_idTimerMap.size():0",
                    debug + "operator()() m_idTimerMap is empty, back to pending state",
                    debug + "operator()() Timer deconstructor"));
}

TEST_F(TimerTest, RefusesNoTimeAndATwinAlsoWithItsLogSwitchOff) {
    property_set(kLogProperty, "0");
    // A new object is built after the property is set, so that its constructor runs with the
    // switch off. The log is cleared next, leaving only the lines of the starts.
    m_timers = std::make_unique<QimTimerThread>();
    m_log.clear();

    EXPECT_EQ(start({.ms = 0}), kNotStarted);
    EXPECT_EQ(start({.ms = 100}), 1);
    // Only id, stage and type make a twin. A different time doesn't help, but a different stage
    // does.
    EXPECT_EQ(start({.ms = 500}), kNotStarted);
    EXPECT_EQ(start({.ms = 500, .stage = 98}), 1);

    EXPECT_THAT(m_log.messages(), ElementsAre("Give 0 timeVal, something wrong?",
                                              "there is timer with same REQ Id: 199035 running"));
    EXPECT_THAT(expiredAt(100), ElementsAre(1));
}

TEST_F(TimerTest, ThePriorityDecidesWhichTypesStart) {
    const std::vector<uint32_t> all = {0, 31, 32, 33, 34, 35, 36, 37};
    const std::vector<uint32_t> watchdogs = {32, 33, 34, 35, 36, 37};
    const struct {
        const char* property;
        bool highPriority;
        std::vector<uint32_t> started;
    } cases[] = {
        {"", false, watchdogs}, {"", true, all},         {"0", true, {33, 37}}, {"1", true, watchdogs},
        {"2", false, all},      {"7", false, watchdogs}, {"7", true, all},
    };
    for (const auto& row : cases) {
        property_set(kPriorityProperty, row.property);
        m_timers = std::make_unique<QimTimerThread>();
        std::vector<uint32_t> started;
        for (const uint32_t type : all) {
            // The timers of a row share their id and stage, but each has its own type, so none is
            // refused as a twin.
            if (start({.type = type, .highPriority = row.highPriority}) != kNotStarted) {
                started.push_back(type);
            }
        }
        EXPECT_EQ(started, row.started) << "priority '" << row.property << "', high " << row.highPriority;
    }
    EXPECT_THAT(m_log.messages(QIM_LOG_LEVEL_WARN), IsEmpty());
}

TEST_F(TimerTest, ATemporaryIdIsFreeAgainAfterItsStopOrExpiry) {
    EXPECT_EQ(start({.id = kTemporary}), kFirstTemporaryId);
    EXPECT_EQ(start({.id = kTemporary}), kFirstTemporaryId + 1);
    // Frees the lower of two ids in use. The next temporary start gets it back rather than a third
    // one.
    stop({.id = kFirstTemporaryId});
    EXPECT_EQ(start({.id = kTemporary}), kFirstTemporaryId);
    EXPECT_EQ(expiredAt(100).size(), 2U);
    EXPECT_EQ(start({.id = kTemporary}), kFirstTemporaryId);

    // This id was passed in by the caller and not handed out, so stopping it finds no temporary
    // entry and gives the warning.
    stop({.id = start({.id = kFirstTemporaryId + 1})});
    EXPECT_THAT(m_log.messages(QIM_LOG_LEVEL_WARN),
                ElementsAre("Cannot find relate id:4294967296 in map, something wrong?"));
}

// An accumulative timer adds the time of those queued ahead of it. Timer 2 starts at 10 with 200
// ms and would end at 210. When timer 1 stops at 50, the rest are counted anew and end at 150 and
// 250. Timer 4 has another stage and stays at 110.
TEST_F(TimerTest, AccumulativeTimersQueueWithinTheirTypeAndStage) {
    start({.id = 1, .accumulate = true});
    // Shares type and stage with the queue but isn't accumulative, so its 1000 ms must not be
    // added to the others.
    start({.id = 5, .ms = 1000});
    m_clock.set(10);
    start({.id = 2, .accumulate = true});  // Runs 200 ms.
    start({.id = 3, .accumulate = true});  // Runs 300 ms.
    start({.id = 4, .stage = 98, .accumulate = true});
    m_clock.set(50);
    stop({.id = 1});  // Leaves them 100 and 200 ms, from now.

    EXPECT_THAT(expiredAt(109), IsEmpty());
    EXPECT_THAT(expiredAt(149), ElementsAre(4));
    EXPECT_THAT(expiredAt(150), ElementsAre(2));  // Seen at 151, which leaves the last one 100 ms.
    EXPECT_THAT(expiredAt(250), IsEmpty());
    EXPECT_THAT(expiredAt(251), ElementsAre(3));
    // Timers 4, 2 and 3 expired; timer 1 was stopped before its time.
    EXPECT_EQ(m_log.count("timer_val is accumlative val"), 3U);
}

TEST_F(TimerTest, OnlyLaterAndWrappedRequestsAreShortened) {
    constexpr long kFirst = 50000;
    // Stopping kFirst shortens the requests counted as later: up to 19999 above it, or more than
    // 20000 below it, as after a restart of the numbering. A shortened timer expires at 100
    // instead of 200.
    const std::pair<long, bool> cases[] = {
        {kFirst + 1, true},  {kFirst + 19999, true},  {kFirst + 20000, false},
        {kFirst - 1, false}, {kFirst - 20000, false}, {kFirst - 20001, true},
    };
    for (const auto& [id, isShortened] : cases) {
        m_clock.set(0);
        start({.id = kFirst, .accumulate = true});
        start({.id = id, .accumulate = true});
        stop({.id = kFirst});

        EXPECT_EQ(expiredAt(100).size(), isShortened ? 1U : 0U) << id;
        EXPECT_EQ(expiredAt(200).size(), isShortened ? 0U : 1U) << id;
    }
    // Request 70000 with stage 99 and type 35. It wasn't shortened, so it still reports the full
    // 200 ms.
    EXPECT_TRUE(
        m_log.contains("Timer:7000099035, Timer Timeout!!!!! TimeOutCallBack will trigger, timer_val: 200"));
}

TEST_F(TimerTest, ProfilesAcrossAndBeyond32BitsOfTheClock) {
    // The origin is a multiple of 2^32, so the low 32 bits are about to wrap at -10 and have
    // wrapped at 5. The elapsed times must still be 30 + 10 = 40 and 30 - 5 = 25.
    m_clock.set(-10);
    start({.id = 1, .profile = true});
    m_clock.set(5);
    start({.id = 2, .profile = true});
    m_clock.set(30);
    stop({.id = 1, .profile = true}, 11);
    stop({.id = 2, .profile = true}, 22);

    EXPECT_THAT(TimerProfileReader::read(*m_timers),
                ElementsAre(Pair(199035, Pair(40, 11)), Pair(299035, Pair(25, 22))));
}

TEST_F(TimerTest, AFullProfileTableDropsItsLowestRequest) {
    // This record is never finished before the table is full, and with the 63 below it makes 64.
    start({.id = 1, .stage = 1, .profile = true});
    for (long id = 1; id <= 63; ++id) {
        start({.id = id, .profile = true});
        stop({.id = id, .profile = true});
    }
    EXPECT_EQ(TimerProfileReader::read(*m_timers).size(), 64U);

    // Request 1 owns two records, for stages 1 and 99. Both go and one is added: 64 - 2 + 1 = 63.
    // The unfinished one causes the first warning, and the stop that then looks for it the second.
    start({.id = 64, .profile = true});
    stop({.id = 1, .stage = 1, .profile = true});

    EXPECT_EQ(TimerProfileReader::read(*m_timers).size(), 63U);
    EXPECT_THAT(m_log.messages(QIM_LOG_LEVEL_WARN),
                ElementsAre("erase item is not processed, maybe occur some error?",
                            "can't find request/stage(1/1) in record table, maybe occur some error?"));
}

TEST_F(TimerTest, ConcurrentCallersNeverShareATemporaryId) {
    std::vector<std::jthread> callers(4);
    for (std::jthread& caller : callers) {
        caller = std::jthread([this] {
            for (int round = 0; round < 500; ++round) {
                // If two callers got the same id, one start would be refused as a twin or one stop
                // would miss its timer, and the checks below would notice.
                stop({.id = start({.id = kTemporary})});
            }
        });
    }
    // Destroying the jthreads joins them, so all 4 * 500 stops are done before the log is counted.
    callers.clear();

    EXPECT_EQ(m_log.count("stop cmd received"), 2000U);
    EXPECT_THAT(expiredAt(100), IsEmpty());
    EXPECT_THAT(m_log.messages(QIM_LOG_LEVEL_WARN), IsEmpty());
}

class TimerDeathTest : public testing::Test {
protected:
    TimerDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // With the clock stopped, the constructor waits for the thread however busy the machine is.
    static QimTimerThread& service() {
        // Held only during this call, so the timers started afterwards run on the real clock.
        const ManualClock clock;
        return ISingleton<QimTimerThread>::getInstance();
    }
};

TEST_F(TimerDeathTest, AWatchdogEndsAProcessThatHangs) {
    const auto hang = [] {
        start(service(), {.ms = 1}, [] { QIM_LOGF("watchdog"); });
        // The callback aborts from the timer thread while this one sleeps. Without it the sleep
        // would end, the statement would return, and the test would fail.
        std::this_thread::sleep_for(kDeadline);
    };
    EXPECT_EXIT(hang(), testing::KilledBySignal(SIGABRT), "Timer:199035, .*Abort message: 'watchdog'");
}

TEST_F(TimerDeathTest, ExitDropsTheTimersAndRefusesLatecomers) {
    const auto exitWithATimer = [] {
        static std::weak_ptr<int> captured;
        // Registered before the first call of service(), so exit runs it after the singleton has
        // been taken down. Only this handler can report success.
        std::atexit([] {
            const bool isRefused = start(service(), {}, std::abort) == kNotStarted;
            service().stopTimer(QIMTIMER_FLUSH_WATCHDOG, 1, 99, 0, false);
            std::_Exit(isRefused && captured.expired() ? EXIT_SUCCESS : EXIT_FAILURE);
        });
        {
            // Leaving the block drops the test's own reference. The callback then holds the last
            // one, so `captured` expires only when the pending timer is destroyed, and std::abort
            // shows that it must not be run.
            const auto held = std::make_shared<int>();
            captured = held;
            start(service(), {.ms = 3'600'000}, [held] { std::abort(); });
        }
        std::exit(EXIT_FAILURE);
    };
    EXPECT_EXIT(exitWithATimer(), testing::ExitedWithCode(0),
                "startTimer\\(\\) timer thread isn't running.*stopTimer\\(\\) timer thread isn't running");
}

}  // namespace
}  // namespace test
}  // namespace qim
