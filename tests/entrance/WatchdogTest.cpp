// The timers that end a process whose framework or adapter hangs.
#include <csignal>
#include <thread>

#include "common/TimeoutHandler.h"
#include "tests/common/ManualClock.h"
#include "tests/support/EntranceTest.h"

namespace qim::test {
namespace {

// Tries to start a timer of that id, which also wakes the timers' thread.
bool isFree(uint32_t type, long requestId) {
    constexpr long kAnHour = 3'600'000;
    constexpr int kStage = 99;
    QimTimerThread& timers = ISingleton<QimTimerThread>::getInstance();
    if (timers.startTimer(kAnHour, nullptr, QIMTIMER_TYPE{type}, requestId, kStage, false, false, false) ==
        QimTimerThread::kNotStarted) {
        return false;
    }
    timers.stopTimer(QIMTIMER_TYPE{type}, requestId, kStage, 0, false);
    return true;
}

class WatchdogTest : public EntranceTest {
protected:
    WatchdogTest() {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        adapter.holdResults();
        EXPECT_TRUE(eventually([] { return isFree(999, 0); })) << "the timers' thread does not start";
    }

    static void hang() {
        const ManualClock weeksLater;
        isFree(999, 0);
        std::this_thread::sleep_for(kDeadline);
    }
};

using WatchdogDeathTest = WatchdogTest;

TEST_F(WatchdogTest, FlushLeavesAloneTheTimerOfAnotherEntrance) {
    const Request first = makeRequest(7);
    first->callback = [this](const Completion&) {
        const LogCapture log;
        entrance(YUVPROC_NODE)->flush(-1);
        EXPECT_TRUE(log.contains("there is timer with same REQ Id: 799035 running")) << log;
        EXPECT_FALSE(isFree(35, 7));
    };
    submit(RAWPROC_NODE, first);
    submit(YUVPROC_NODE, {7});

    entrance(RAWPROC_NODE)->flush(-1);

    EXPECT_THAT(completions(), ElementsAre(Failed(7), Failed(7)));
    EXPECT_TRUE(isFree(35, 7));
}

TEST_F(WatchdogTest, UninitStopsItsTimerAlsoWhenRefused) {
    const auto target = entrance(RTYP_NODE);
    adapter.refuse(DAK_CMD_UNINIT);
    const LogCapture log;

    EXPECT_TRUE(target->uninit());

    EXPECT_TRUE(log.contains("type:36, req:4294967295, id:429496729599036 stop cmd received")) << log;
}

TEST_F(WatchdogDeathTest, FlushCallbackThatHangsEndsTheProcess) {
    const auto flush = [this] {
        const Request request = makeRequest(7);
        request->callback = [](const Completion&) { hang(); };
        submit(RTYP_NODE, request);
        entrance(RTYP_NODE)->flush(-1);
    };
    EXPECT_EXIT(flush(), testing::KilledBySignal(SIGABRT),
                "Timer:799035, .*timer_val: 30000.*flushSwReqTimerTimeout:reqId\\(7\\), time\\(30000 ms\\)");
}

TEST_F(WatchdogDeathTest, UninitThatHangsEndsTheProcess) {
    const auto end = [this] {
        entrance(RTYP_NODE);
        adapter.decide([](const QIMRequestInterface& sent) {
            if (sent.request.commandType == DAK_CMD_UNINIT) {
                hang();
            }
            return Fate::PROCESS;
        });
        manager->uninit();
    };
    EXPECT_EXIT(end(), testing::KilledBySignal(SIGABRT),
                "timer_val: 30000.*AlgoUnInitTimerTimeout!!! time: 30000 ms");
}

}  // namespace
}  // namespace qim::test
