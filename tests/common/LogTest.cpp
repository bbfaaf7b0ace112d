/*
 * Checks the QIM_LOG macros against two sinks, the camera log and the main log, each filtered by
 * its own entry in g_logLv. For as long as a LogTest lives, a redirection feeds each logged line
 * into its vectors, so a test sets the thresholds, logs, and compares the collected texts. The
 * thresholds and logContext are shared by the whole process, which is why the destructor puts them
 * in order for the next test. The fatal line is tried in a death test, because it ends its
 * process.
 */
#include "common/Log.h"

#include <gmock/gmock.h>

#include <csignal>
#include <string>
#include <vector>

#include "host/Logging.h"

namespace qim::test {
namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

void setThresholds(uint32_t camera, uint32_t main) {
    g_logLv[CAMERA_LOG] = camera;
    g_logLv[MAIN_LOG] = main;
}

class LogTest : public testing::Test {
protected:
    ~LogTest() override {
        setThresholds(m_cameraThreshold, m_mainThreshold);
        logContext = true;
    }

    std::vector<std::string> m_camera;
    std::vector<std::string> m_main;
    std::vector<uint32_t> m_mainLevels;

private:
    // The level is optional: a line without one is kept as text only, and its tag isn't checked.
    void add(const host::LogLine& line) {
        (line.sink == CAMERA_LOG ? m_camera : m_main).emplace_back(line.text);
        if (line.level) {
            EXPECT_EQ(line.tag, "qim");
            m_mainLevels.push_back(*line.level);
        }
    }

    // Order matters here. The thresholds are saved before a test can change them, and the
    // redirection, declared last, is destroyed first, while the vectors that its callback fills
    // still exist.
    const uint32_t m_cameraThreshold = g_logLv[CAMERA_LOG];
    const uint32_t m_mainThreshold = g_logLv[MAIN_LOG];
    const host::HookScope m_redirection = host::redirectLogs([this](const auto& line) { add(line); });
};

void logAtEachLevel() {
    QIM_LOGE("e");
    QIM_LOGW("w");
    QIM_LOGI("i");
    QIM_LOGD("d");
    QIM_LOGV("v");
}

TEST_F(LogTest, BothLogsGetThePrefixAndTheArguments) {
    setThresholds(QIM_LOG_LEVEL_VERB, QIM_LOG_LEVEL_VERB);

    // Names the line of the macro call that follows, so these two statements must stay adjacent.
    const int line = __LINE__ + 1;
    // The argument "100%d" contains a conversion of its own. It must come out unchanged, which
    // fails if the finished text is used as a format again.
    QIM_LOGW("%s gain %.2f, %lld", "100%d", 1.5F, asLld(-1));

    const std::string text =
        "[ WARN] LogTest.cpp:" + std::to_string(line) + " TestBody() 100%d gain 1.50, -1";
    EXPECT_THAT(m_camera, ElementsAre(text));
    EXPECT_THAT(m_main, ElementsAre(text));
}

TEST_F(LogTest, EachLogHasItsOwnThreshold) {
    setThresholds(QIM_LOG_LEVEL_FATAL, QIM_LOG_LEVEL_VERB);
    logAtEachLevel();
    EXPECT_THAT(m_camera, IsEmpty());

    // The vectors aren't cleared between the rounds. The five main lines expected below come from
    // the first round, and the two camera lines from this one.
    setThresholds(QIM_LOG_LEVEL_WARN, QIM_LOG_LEVEL_FATAL);
    logAtEachLevel();
    EXPECT_THAT(m_camera, ElementsAre(StartsWith("[ERROR] "), StartsWith("[ WARN] ")));
    EXPECT_THAT(m_main, ElementsAre(StartsWith("[ERROR] "), StartsWith("[ WARN] "), StartsWith("[ INFO] "),
                                    StartsWith("[DEBUG] "), StartsWith("[ VERB] ")));
    EXPECT_THAT(m_mainLevels, ElementsAre(1, 2, 3, 4, 5));
}

TEST_F(LogTest, EvaluatesArgumentsOnceAndOnlyForALineThatIsTaken) {
    setThresholds(QIM_LOG_LEVEL_INFO, QIM_LOG_LEVEL_INFO);
    int evaluations = 0;

    // Dropping a line must also skip its arguments. The INFO line goes to two logs, yet may
    // increment the counter only once.
    QIM_LOGD("%d", ++evaluations);
    EXPECT_EQ(evaluations, 0);
    QIM_LOGI("%d", ++evaluations);
    EXPECT_EQ(evaluations, 1);
}

TEST_F(LogTest, WithTheFlagClearNothingIsLoggedAndNothingAborts) {
    setThresholds(QIM_LOG_LEVEL_VERB, QIM_LOG_LEVEL_VERB);
    logContext = false;

    logAtEachLevel();
    // With the flag set, this call would end the test process with SIGABRT.
    QIM_LOGF("f");

    EXPECT_THAT(m_camera, IsEmpty());
    EXPECT_THAT(m_main, IsEmpty());
}

TEST_F(LogTest, CutsALongFormat) {
    const std::string format(1100, 'x');
    // The limit covers the prefix too: "[ERROR] File.cpp:1 run() " takes 25 characters, so 998 of
    // the 1100 x's remain, 1023 in all.
    qim_log_impl(QIM_LOG_LEVEL_ERROR, "[ERROR]", "File.cpp", 1, "run", format.c_str());
    EXPECT_THAT(m_main,
                ElementsAre(AllOf(SizeIs(1023), StartsWith("[ERROR] File.cpp:1 run() x"), EndsWith("x"))));
}

TEST(LogDeathTest, AFatalLineReachesBothLogsAndAbortsWithItsBareMessage) {
    // In this style the child runs the test binary afresh up to the statement, instead of going on
    // from a fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto logFatally = [] {
        setThresholds(QIM_LOG_LEVEL_FATAL, QIM_LOG_LEVEL_FATAL);
        QIM_LOGF("stuck for %d ms", 30000);
    };
    EXPECT_EXIT(logFatally(), testing::KilledBySignal(SIGABRT),
                "camera: \\[FATAL\\] LogTest.cpp:.* stuck for 30000 ms\n"
                "qim: \\[FATAL\\] LogTest.cpp:.* stuck for 30000 ms\n"
                "Abort message: 'stuck for 30000 ms'");
}

}  // namespace
}  // namespace qim::test
