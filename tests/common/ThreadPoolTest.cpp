/*
 * Checks how ThreadPool names its threads, when it releases a task's captures, and how its
 * launcher behaves from the first task to the end of the process. The launcher tests run in child
 * processes: runToExit calls a story, exits, and calls an epilogue during that exit. Replaced
 * framework services log into the same capture as the pool, so one list of lines shows the order
 * of events. An expectation that fails in a child is turned into a failing exit code, which
 * EXPECT_EXIT then sees.
 */
#include "common/ThreadPool.h"

#include <gmock/gmock.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <iostream>
#include <regex>
#include <thread>

#include "common/Log.h"
#include "host/ConfigLoader.h"
#include "host/Services.h"
#include "tests/support/LogCapture.h"

namespace qim::test {
namespace {

using std::to_string;
using testing::ElementsAre;
using testing::ExitedWithCode;
using testing::KilledBySignal;
using testing::PrintToString;

// A task that misses kDeadline ends the process through the fatal log line, because get() on its
// own would block without limit.
template <typename Result>
Result resultOf(std::future<Result> future) {
    if (future.wait_for(kDeadline) != std::future_status::ready) {
        QIM_LOGF("the task did not end");
    }
    return future.get();
}

std::string systemThreadName() {
    // The kernel keeps at most 15 characters of a thread's name, plus the terminator.
    std::array<char, 16> name{};
    prctl(PR_GET_NAME, name.data());
    return name.data();
}

TEST(ThreadPoolTest, TheThreadTakesTheEndOfTheTasksName) {
    // Sixteen characters are one too many, so "0123456789abcdef" loses its first one and keeps its
    // end. The last row expects the name of the thread that runs this test.
    const std::pair<std::string, std::string> cases[] = {
        {"V_DecodThread", "V_DecodThread"},
        {"V_AlgoResult_RT", "V_AlgoResult_RT"},
        {"0123456789abcdef", "123456789abcdef"},
        {"", systemThreadName()},
    };
    for (const auto& [task, thread] : cases) {
        EXPECT_EQ(resultOf(ThreadPool::detach(task, systemThreadName)), thread);
    }
}

TEST(ThreadPoolTest, FiltersNamesAsTheRegularExpressionDoes) {
    // The leftmost marker decides, and the name is cut in front of it: "a_NodeId(1)_CamId(0)" and
    // "aNId(2)" both become "a", while "_CamId(" leaves nothing. Without the parenthesis there is
    // no marker, so "a_NodeId" stays whole.
    const std::regex id(R"(_NodeId\(|_CamId\(|NId\()");
    for (const std::string name :
         {"", "V_AlgoResult_RT", "a_NodeId(3)", "a_CamId(0)_NodeId(1)", "aNId(2)", "a_NodeId(1)_CamId(0)",
          "aNId(1)_CamId(0)", "_CamId(", "a_NodeId", "aNodeId("}) {
        std::smatch match;
        EXPECT_EQ(ThreadPool::filterThreadName(name),
                  std::regex_search(name, match, id) ? match.prefix().str() : name);
    }
}

TEST(ThreadPoolTest, CapturesAreGoneBeforeTheFutureIsReady) {
    std::promise<std::future<void>*> ownFuture;
    std::future_status statusAtRelease = std::future_status::ready;
    // Runs when the captured pointer is destroyed. The future it must look at is only returned by
    // detach, so it waits here until the test hands over the address.
    const auto onRelease = [&statusAtRelease, handed = ownFuture.get_future().share()](void*) {
        statusAtRelease = handed.get()->wait_for(std::chrono::seconds(0));
    };
    // A shared_ptr made from nullptr and a deleter still calls the deleter. The unique_ptr around
    // it makes the closure movable but not copyable, so detach has to accept such a task.
    auto moveOnly = std::make_unique<std::shared_ptr<void>>(nullptr, onRelease);

    std::future<void> future = ThreadPool::detach("task", [held = std::move(moveOnly)] {});
    ownFuture.set_value(&future);

    ASSERT_EQ(future.wait_for(kDeadline), std::future_status::ready);
    // A timeout means that the future wasn't ready yet at the moment the captures were released.
    EXPECT_EQ(statusAtRelease, std::future_status::timeout);
}

// What follows needs a launcher that has run no task yet, so each story has a process of its own.
class ThreadPoolDeathTest : public testing::Test {
protected:
    ThreadPoolDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Runs `story`, then exits, and runs `epilogue` when the singletons that the story built are destroyed.
// Until then, what is logged is captured.
[[noreturn]] void runToExit(void (*story)(LogCapture&), void (*epilogue)(LogCapture&) = nullptr) {
    // Both are static because the handler given to atexit can't capture anything.
    static LogCapture log;
    static const auto atExit = epilogue;
    // Exit works backwards through handlers and static objects. Registered before the story, this
    // handler runs after the singletons that the story builds are gone; registered after the log
    // was built, it runs while the log still exists.
    std::atexit([] {
        if (atExit != nullptr) {
            atExit(log);
        }
        if (testing::Test::HasFailure()) {
            std::cerr << "An expectation failed. The log:" << log << std::endl;
            // The exit status was already chosen as success, so _Exit replaces it and ends the
            // process at once.
            std::_Exit(EXIT_FAILURE);
        }
    });
    story(log);
    std::exit(EXIT_SUCCESS);
}

// Makes the framework's services write what they are told into the log, which gives all of it one order.
host::HookScope logFrameworkCalls() {
    // These replacements stay for the rest of the process, while the observer of added threads
    // lasts as long as the returned scope.
    perfUtils::TamoPerfLoader::getInstance() = {
        .registerThread =
            [](int32_t id, auto module, auto scene, auto name, auto mode, TOLB::ParamMap& params) {
                QIM_LOGV("register %d %s %s %s %s %zu", id, module.c_str(), scene.c_str(), name.c_str(),
                         mode.c_str(), params.size());
            },
        .unregisterThread = [](int32_t id, TOLB::ParamMap&) { QIM_LOGV("unregister %d", id); }};
    return host::observeAddedThreads(
        [](int32_t group, int64_t id) { QIM_LOGV("add %d %lld", group, asLld(id)); });
}

void runOneTask(LogCapture& log) {
    const host::HookScope calls = logFrameworkCalls();
    // The settings are stored under "job" and the task is called "job_CamId(0)", so they are found
    // only if the name is filtered first.
    ConfigLoader::setThreadSettings("job", {.qos = 3, .priority = -4});

    const auto [thread, id] = resultOf(ThreadPool::detach("job_CamId(0)", [] {
        QIM_LOGV("run");
        return std::pair(PrintToString(std::this_thread::get_id()), to_string(gettid()));
    }));

    // The future says nothing about what the thread logs after the task, so wait for its last line
    // before comparing the list.
    ASSERT_TRUE(log.waitFor("unregister"));
    std::vector<std::string> lines;
    for (const LogCapture::Line& line : log.lines()) {
        // Verbose lines come from the task and the replaced services and are reduced to their
        // message. The pool's own lines keep level, file and function.
        lines.push_back(line.level == QIM_LOG_LEVEL_VERB ? line.message : PrintToString(line));
    }
    const std::string info = "I ThreadPool.cpp operator()() ";
    EXPECT_THAT(lines,
                ElementsAre("D ThreadPool.cpp detach() [job_CamId(0)] detach thread, now: 0",
                            info + "Start detach thread " + thread + " threadTask(job_CamId(0)), now 1",
                            info + "pmp start add thread " + id, "add 1 " + id,
                            info + "get setting, qos(3) - priority(-4) - name(job_CamId(0))",
                            "D ThreadPool.cpp operator()() caller(job_CamId(0))",
                            "register " + id + " qim_thread all job all 0", "run",
                            info + "End detach thread " + thread + " threadTask(job_CamId(0)), now 0",
                            "unregister " + id));
}

TEST_F(ThreadPoolDeathTest, AnnouncesATaskBeforeItRunsAndWithdrawsItAfterwards) {
    EXPECT_EXIT(runToExit(runOneTask), ExitedWithCode(0), "");
}

TEST_F(ThreadPoolDeathTest, TasksMayEndAfterTheLauncher) {
    // Static, so that the story and the epilogue can share it without captures; runToExit takes
    // plain function pointers.
    static std::promise<void> launcherGone;
    const auto startTwoTasks = [](LogCapture& log) {
        const host::HookScope calls = logFrameworkCalls();
        // A future can be fetched from a promise only once, so it is shared and each copy of the
        // task holds it.
        const auto wait = [gone = launcherGone.get_future().share()] {
            QIM_LOGV("waiting");
            gone.wait();
        };
        ThreadPool::detach("first", wait);
        ThreadPool::detach("second", wait);
        // Both tasks must be running before the story returns, otherwise exit could overtake the
        // start of one.
        EXPECT_TRUE(log.waitFor("waiting", 2));
        EXPECT_TRUE(log.contains("now 2"));
    };
    const auto letThemEnd = [](LogCapture& log) {
        // The launcher is gone by now. Only here may the tasks go on, and their closing lines must
        // still appear.
        launcherGone.set_value();
        EXPECT_TRUE(log.waitFor("End detach thread", 2));
    };
    EXPECT_EXIT(runToExit(startTwoTasks, letThemEnd), ExitedWithCode(0), "");
}

// Starts empty tasks until one is refused.
void waitUntilTheLauncherStops(const LogCapture& log) {
    while (!log.contains("m_stop")) {
        auto probe = std::make_shared<std::promise<void>>();
        const std::future<void> ended = probe->get_future();
        // The closure takes over the only reference to the promise. If the probe is refused,
        // destroying the closure breaks the promise and so makes `ended` ready as well; a
        // reference kept here would make the wait endless.
        ThreadPool::detachThread({"probe", [probe = std::move(probe)] { probe->set_value(); }});
        ended.wait();
    }
}

TEST_F(ThreadPoolDeathTest, ExitLetsAStartingThreadFinishWithTheFramework) {
    const auto holdAThreadBeforeItsSettings = [](LogCapture& log) {
        static std::atomic<bool> isFirst = true;
        // Never removed: its removal would wait for the thread.
        static const auto* const hold [[gnu::used]] =
            std::make_unique<host::HookScope>(host::observeAddedThreads([&log](int32_t, int64_t) {
                // The probes pass through this observer too, so only the first thread, "late", is
                // held. It starts probes until "m_stop" appears in the log, which happens once the
                // story has returned and exit has begun.
                if (isFirst.exchange(false)) {
                    waitUntilTheLauncherStops(log);
                }
            })).release();
        ThreadPool::detach("late", [] {});
        // A probe in the log proves that "late" is held in the observer and hasn't read its
        // settings, which are stored only now.
        EXPECT_TRUE(log.waitFor("threadTask(probe)"));
        ConfigLoader::setThreadSettings("late", {});
    };
    const auto expectSettingsRead = [](LogCapture& log) { EXPECT_TRUE(log.contains("name(late)")); };
    EXPECT_EXIT(runToExit(holdAThreadBeforeItsSettings, expectSettingsRead), ExitedWithCode(0), "");
}

TEST_F(ThreadPoolDeathTest, NoTaskStartsOnceTheLauncherHasStopped) {
    // Building the launcher in the story makes exit destroy it before the epilogue calls it.
    const auto buildLauncher = [](LogCapture&) { ISingleton<ThreadPool>::getInstance(); };
    const auto detachThread = [](LogCapture& log) {
        // The task is std::abort, so running it by mistake would spoil the expected exit code.
        ThreadPool::detachThread({"late", std::abort});
        EXPECT_TRUE(log.waitFor("m_stop"));
        EXPECT_THAT(log.messages(), ElementsAre("m_stop"));
    };
    // Unlike detachThread, which logs and returns, detach ends the process with SIGABRT once the
    // launcher has stopped.
    const auto detach = [](LogCapture&) { ThreadPool::detach("late", [] {}); };

    EXPECT_EXIT(runToExit(buildLauncher, detachThread), ExitedWithCode(0), "");
    EXPECT_EXIT(runToExit(buildLauncher, detach), KilledBySignal(SIGABRT), "");
}

}  // namespace
}  // namespace qim::test
