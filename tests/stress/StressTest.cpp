// The promise under races: two cameras, several threads, a mischievous adapter and codec, and flushes,
// aborts, new configurations, re-creation and teardown at random.
//
// QIM_STRESS_SEED and QIM_STRESS_REQUESTS choose another or a longer run. The seed fixes each thread's
// choices; the interleaving is the scheduler's.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "common/ISingleton.h"
#include "common/TimeoutHandler.h"
#include "host/Logging.h"
#include "tests/stress/Camera.h"
#include "tests/support/Waiting.h"

namespace qim::test {
namespace {

constexpr uint64_t kFrameworkThreads = 6;

// Each holds a few fds.
constexpr int64_t kMostRequestsAlive = 120;

uint64_t setting(const char* name, uint64_t defaultValue) {
    const char* text = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): nothing sets the environment.
    return text != nullptr ? std::strtoull(text, nullptr, 0) : defaultValue;
}

// The buffers that are kept after they have been handed back hold an fd each.
void raiseFdLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

ptrdiff_t countEntries(const char* folder) {
    return std::distance(std::filesystem::directory_iterator(folder), {});
}

class Framework {
public:
    Framework(uint64_t seed, Ledger::Books& books)
        : m_seed(seed),
          m_totals(books.totals),
          m_mischief(seed),
          m_cameras{Camera(0, m_mischief, books), Camera(1, m_mischief, books)} {}

    // Ends the process, naming the seed, when the threads stop getting on.
    void run(uint64_t requests) {
        std::future<void> done = std::async(std::launch::async, [&] { runThreads(requests); });
        for (uint32_t seen = 0; done.wait_for(2 * kDeadline) != std::future_status::ready;) {
            if (std::exchange(seen, m_nextId) == m_nextId) {
                std::fprintf(stderr, "hang with QIM_STRESS_SEED=%llu\n",
                             static_cast<unsigned long long>(m_seed));
                std::abort();
            }
        }
    }

private:
    void runThreads(uint64_t requests) {
        std::vector<std::thread> threads;
        for (uint64_t i = 0; i < kFrameworkThreads; ++i) {
            threads.emplace_back([&, dice = Dice(m_seed, i << 32)]() mutable {
                while (m_nextId < requests && !testing::Test::HasFailure()) {
                    act(m_cameras[dice.below(m_cameras.size())], dice.pick(Camera::kNodes), dice);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (Camera& camera : m_cameras) {
            camera.close();
        }
    }

    void act(Camera& camera, GRAPH_NODE_ID node, Dice& dice) {
        const size_t roll = dice.below(1000);
        if (roll < 30) {
            camera.flush(node);
            camera.reconfigure(node, !dice.oneIn(8));
        } else if (roll < 35) {
            camera.flush(node);
        } else if (roll < 45) {
            camera.abort({static_cast<uint32_t>(dice.below(64)), 0}, dice.oneIn(2));
        } else if (roll < 55) {
            camera.query();
        } else if (roll < 62) {
            camera.recreate(node);
        } else if (roll < 64) {
            camera.tearDownAndReopen();
        } else if (roll < 70) {
            camera.settle();
        } else if (roll < 72) {
            // Log lines read shared state too, and change the timing. Warnings are always wanted.
            host::setLogLevel(dice.oneIn(3) ? QIM_LOG_LEVEL_VERB : QIM_LOG_LEVEL_WARN);
        } else if (m_totals.alive < kMostRequestsAlive) {
            camera.submit(node, makeBurst(node, dice, m_nextId, camera.takesSingleCaptures()));
        }
    }

    const uint64_t m_seed;
    Ledger::Totals& m_totals;
    std::atomic<uint32_t> m_nextId = 0;
    Mischief m_mischief;
    std::array<Camera, 2> m_cameras;
};

TEST(StressTest, EveryQueuedRequestIsAnsweredOnceAndNothingIsLeftOver) {
    const uint64_t seed = setting("QIM_STRESS_SEED", 1);
    std::printf("QIM_STRESS_SEED=%llu\n", static_cast<unsigned long long>(seed));
    raiseFdLimit();
    Ledger::Books books;
    const host::HookScope listening =
        host::redirectLogs([&](const host::LogLine& line) { books.teardowns.hear(line); });
    host::setLogLevel(QIM_LOG_LEVEL_WARN);
    ISingleton<QimTimerThread>::getInstance();
    const ptrdiff_t threads = countEntries("/proc/self/task");
    const ptrdiff_t fds = countEntries("/proc/self/fd");

    const Ledger::Totals& totals = books.totals;
    {
        Framework framework(seed, books);
        framework.run(setting("QIM_STRESS_REQUESTS", 4000));
        // An entrance may end a little later, on a thread of its codec's.
        EXPECT_TRUE(eventually([&] { return totals.alive == 0 && adapter::clientCount() == 0; }));
    }
    // Nothing is left to write to them.
    books.handedBack.checkAll();
    const size_t droppedAtTeardown = books.teardowns.settle();

    EXPECT_TRUE(eventually([&] { return countEntries("/proc/self/task") <= threads; })) << "a thread is left";
    EXPECT_EQ(countEntries("/proc/self/fd"), fds);
    EXPECT_EQ(host::heldLockCount(), 0U);
    EXPECT_EQ(host::unbalancedUnlockCount(), 0U);
    EXPECT_EQ(host::liveCodecClients(), 0U);

    // A run in which one of these never happened has not shown much.
    const std::pair<const char*, uint64_t> outcomes[] = {
        {"succeeded", totals.succeeded},
        {"of them decoded", totals.decoded},
        {"failed or flushed", totals.failed},
        {"refused", totals.refused},
        {"dropped at teardown", droppedAtTeardown},
        {"inputs released early", totals.earlyReleases},
    };
    for (const auto& [what, count] : outcomes) {
        std::printf("%9llu %s\n", static_cast<unsigned long long>(count), what);
        EXPECT_GT(count, 0U) << what;
    }
    const HandedBack::Breaches& breaches = books.handedBack.breaches();
    const std::pair<const char*, HandedBack::Cause> causes[] = {
        {"a flush on a capture node that sent no abort", HandedBack::Cause::FLUSH_WITHOUT_ABORT},
        {"a flush on a capture node that sent an abort", HandedBack::Cause::FLUSH_WITH_ABORT},
        {"a flush on another node", HandedBack::Cause::FLUSH_ELSEWHERE},
        {"anything else", HandedBack::Cause::OTHER},
    };
    for (const auto& [what, cause] : causes) {
        const auto index = static_cast<size_t>(cause);
        std::printf("%9llu written and %llu read after %s handed them back\n",
                    static_cast<unsigned long long>(breaches.writes[index].load()),
                    static_cast<unsigned long long>(breaches.copies[index].load()), what);
    }
}

}  // namespace
}  // namespace qim::test
