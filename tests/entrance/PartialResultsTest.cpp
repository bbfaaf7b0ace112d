// Inputs that the algorithm selects, or gives up, before it is done.
#include "tests/entrance/RoadTest.h"

namespace qim::test {
namespace {

using testing::HasSubstr;
using Notice = host::HostStreamBuffer::Notice;

constexpr auto kSelect = static_cast<DAK_PARTIAL_RESULT_TYPE>(1);
constexpr auto kEcho = static_cast<DAK_PARTIAL_RESULT_TYPE>(3);
constexpr auto kRelease = static_cast<DAK_PARTIAL_RESULT_TYPE>(7);

constexpr uint32_t kFrame = 12;
constexpr int64_t kTimestamp = 5'000'000'000;

class PartialResultsTest : public RoadTest {
protected:
    PartialResultsTest() { adapter.treatRequests(Fate::FORGET); }

    // With the next id, from 1 on.
    Request makeStill(size_t inputCount = 3) {
        Request still = nextRequest(StreamIds(inputCount, OFF_R2Y_WIDE_IN));
        still->frameNumber = kFrame;
        still->timestamp = kTimestamp;
        return still;
    }

    Request submitStill(size_t inputCount = 3) {
        Request still = makeStill(inputCount);
        EXPECT_TRUE(submit(RAWPROC_NODE, still));
        return still;
    }

    // Its frame keeps all inputs until the selection is known.
    Request submitDeferringStill() {
        Request still = makeStill();
        still->yuvAlgoNames = {"aidebanding"};
        EXPECT_TRUE(submit(RAWPROC_NODE, still));
        return still;
    }

    static QIMFrame naming(uint64_t requestId, const Buffers& inputs) {
        QIMFrame named{.requestId = requestId};
        for (const auto& input : inputs) {
            named.frame.fd[named.frame.fdNum++] = imageIn(input)->fd();
        }
        return named;
    }

    void send(DAK_PARTIAL_RESULT_TYPE type, std::vector<QIMFrame> frames) const {
        adapter.send(1, {.result = {.resultType = DAK_RESULT_TYPE_EARLY, .partialResultType = type},
                         .frames = std::move(frames)});
    }

    // All completions, once everything sent so far has been delivered and this request answered.
    std::vector<Completion> finish(uint64_t id) const {
        adapter.sendFinal({id});
        waitForAnswer(id);
        return completions();
    }

    static std::vector<size_t> noticeCounts(const Request& request) {
        std::vector<size_t> counts;
        for (const auto& input : request.inputs) {
            counts.push_back(input->history().noticeCount);
        }
        return counts;
    }
};

TEST_F(PartialResultsTest, SelectedInputsAreReportedAndStayWithTheRequest) {
    const Request still = submitStill(4);
    const Buffers& in = still.inputs;

    send(kSelect, {naming(1, {still.outputs[0], in[2]})});
    send(kEcho, {naming(1, {in[0]})});
    send(static_cast<DAK_PARTIAL_RESULT_TYPE>(2), {naming(1, {in[1]})});

    EXPECT_THAT(finish(1), ElementsAre(Succeeded(1)));
    EXPECT_THAT(noticeCounts(still), ElementsAre(1, 0, 1, 0));
    EXPECT_EQ(in[2]->history().notice, (Notice{false, kFrame, kTimestamp}));
    EXPECT_EQ(in[0]->history().notice, (Notice{true, kFrame, kTimestamp}));
    EXPECT_EQ(still->inputBuffers.size(), 4U);
}

TEST_F(PartialResultsTest, SelectionOfSeveralFramesIsLookedForInTheLastRequestFound) {
    const Request first = submitStill(1);
    const Request second = submitStill();
    const LogCapture log;

    send(kSelect,
         {naming(1, {first.inputs[0], second.inputs[0]}), naming(2, {}), naming(9, {second.inputs[2]})});

    finish(1);
    EXPECT_THAT(noticeCounts(first), ElementsAre(0));
    EXPECT_THAT(noticeCounts(second), ElementsAre(1, 0, 1));
    EXPECT_EQ(log.count("requestId(9), stream(OFF_R2Y_WIDE_IN)"), 2U) << log;
    EXPECT_THAT(
        log.messages(QIM_LOG_LEVEL_ERROR),
        ElementsAre("ALGO_NAME(RAWPROC_NODE) DAK_RESULT_TYPE_EARLY: the requestID 9 could not be found in "
                    "RequestDataQueue!!"));
}

TEST_F(PartialResultsTest, ReleasedInputsComeBackOnceWithOneCallbackForEachFrame) {
    const Buffers first = submitStill().inputs;
    const Buffers second = submitStill().inputs;
    const LogCapture log(QIM_LOG_LEVEL_ERROR);

    send(kRelease, {naming(2, {second[1]}), naming(9, {first[1]}), naming(1, {first[2], first[0]})});
    send(kRelease, {naming(1, {first[0], second[0]})});

    EXPECT_THAT(finish(1), ElementsAre(Released(2, {second[1]}), Released(1, {first[2], first[0]}),
                                       Released(1, {}), Succeeded(1)));
    for (const auto& input : {first[0], first[1], first[2], second[1]}) {
        EXPECT_EQ(input->releaseCount(), 1U);
    }
    EXPECT_EQ(second[0]->releaseCount(), 0U);
    EXPECT_THAT(log.messages(), ElementsAre(HasSubstr("DAK_RESULT_TYPE_EARLY: the requestID 9 "),
                                            HasSubstr("DAK_RESULT_TYPE_EARLYL: the requestID 9 ")));
}

TEST_F(PartialResultsTest, InputIsUnlockedBeforeItComesBackAndTheOthersKeepTheirMarks) {
    config.sceneMode = 0x1900;  // Which leaves the first of these streams unlocked.
    const Request frame = nextRequest({0xe40002504020, REAL_YUV_WIDE_OUT, REAL_YUV_TELE_OUT}, {});
    std::vector<std::vector<std::string>> locked;
    frame->callback = [&](const Completion&) { locked.push_back(lockedImages()); };
    submit(RTYP_NODE, frame);

    send(kRelease, {naming(1, {frame.inputs[0]})});
    send(kRelease, {naming(1, {frame.inputs[1]})});

    finish(1);
    EXPECT_THAT(locked,
                ElementsAre(ElementsAre("request 1 input 1: ALG_RT_IN", "request 1 input 2: ALG_RT_IN"),
                            ElementsAre("request 1 input 2: ALG_RT_IN"), IsEmpty()));
}

TEST_F(PartialResultsTest, UnknownFdListsTheInputsThatThereAre) {
    const Request still = submitStill(2);
    still.inputs[1]->setImageBuffer(nullptr);
    const host::HostImagePtr image = imageIn(still.inputs[0]);
    const LogCapture log;

    send(kRelease, {{.requestId = 1, .frame = {.fdNum = 1, .fd = {-1}}}});

    EXPECT_THAT(finish(1), ElementsAre(Released(1, {}), Succeeded(1)));
    EXPECT_THAT(log.messages(QIM_LOG_LEVEL_DEBUG),
                testing::IsSupersetOf<std::string>(
                    {"[matchFd](RAWPROC_NODE) requestId(1) can't match algo fd:(-1)",
                     "\t[matchFd] qim fd1(" + std::to_string(image->fd()) + ") fd2(" +
                         std::to_string(image->bytes().size()) + ") at inBufferList[0/2]",
                     "\t[matchFd] NULL imgBuf at inBufferList[1/2]"}));
}

TEST_F(PartialResultsTest, OnlyTheFdsThatARecordCanHoldCount) {
    const Buffers in = submitStill(5).inputs;
    QIMFrame frame = naming(1, {in[0], in[1], in[2], in[3]});
    frame.frame.fdSize[0] = imageIn(in[4])->fd();  // What lies behind the last fd.

    for (const int32_t fdNum : {-1, 0, 1, 5}) {
        frame.frame.fdNum = fdNum;
        send(kRelease, {frame});
    }

    EXPECT_THAT(finish(1), ElementsAre(Released(1, {}), Released(1, {}), Released(1, {in[0]}),
                                       Released(1, {in[1], in[2], in[3]}), Succeeded(1)));
}

TEST_F(PartialResultsTest, DeferredInputsComeBackOneByOneAfterTheSelection) {
    const Request still = submitDeferringStill();
    const Buffers& first = still.inputs;
    const Buffers second = submitStill().inputs;
    const Buffers third = submitStill().inputs;

    send(kRelease, {naming(3, {third[0]}), naming(2, {second[0]}), naming(1, {first[2]})});
    send(kRelease, {naming(1, {first[0]})});
    send(kEcho, {naming(1, {})});
    ASSERT_THAT(finish(2), ElementsAre(Succeeded(2)));

    send(kSelect, {naming(1, {first[0]})});
    send(kRelease, {naming(3, {third[1], third[2]})});  // Nothing is deferred any more.

    EXPECT_THAT(finish(1),
                ElementsAre(Succeeded(2), Released(1, {first[2]}), Released(1, {first[0]}),
                            Released(3, {third[0]}), Released(3, {third[1], third[2]}), Succeeded(1)));
    EXPECT_THAT(noticeCounts(still), ElementsAre(1, 0, 0));
}

TEST_F(PartialResultsTest, AnotherFrameIsNotHeldUpAndItsSelectionFreesNothing) {
    const Buffers deferred = submitDeferringStill().inputs;
    const Request other = makeStill();
    other->frameNumber = kFrame + 1;
    submit(RAWPROC_NODE, other);

    send(kRelease, {naming(1, {deferred[0]})});
    send(kRelease, {naming(2, {other.inputs[0]})});
    send(kSelect, {naming(2, {})});

    EXPECT_THAT(finish(1), ElementsAre(Released(2, {other.inputs[0]}), Succeeded(1)));
    EXPECT_EQ(deferred[0]->releaseCount(), 1U);
}

TEST_F(PartialResultsTest, TwoInputsWithOneFdComeBackOnceEach) {
    const Buffers in = submitDeferringStill().inputs;
    in[1]->setImageBuffer(imageIn(in[0]));

    send(kRelease, {naming(1, {in[0], in[1]})});
    send(kSelect, {naming(1, {})});

    EXPECT_THAT(finish(1), ElementsAre(Released(1, {in[0]}), Released(1, {in[1]}), Succeeded(1)));
}

TEST_F(PartialResultsTest, FrameStaysDeferredAcrossAFlush) {
    submitDeferringStill();
    entrance(RAWPROC_NODE)->flush(-1);
    configure(RAWPROC_NODE);
    const Buffers in = submitStill().inputs;

    send(kRelease, {naming(2, {in[0]})});

    EXPECT_THAT(finish(2), ElementsAre(Failed(1), Succeeded(2)));
}

TEST_F(PartialResultsTest, ResultForNoPendingRequestIsAnErrorButOnlyAWarningAfterAFlush) {
    const Request frame = submit(RTYP_NODE, {1}).front();
    const LogCapture log(QIM_LOG_LEVEL_WARN);

    send(kSelect, {});
    ASSERT_TRUE(log.waitFor("DAK_RESULT_TYPE_EARLY: the requestID 0 could not be found"));
    entrance(RTYP_NODE)->flush(-1);
    send(kRelease, {naming(1, frame.inputs)});

    ASSERT_TRUE(log.waitFor("can't find reqData"));
    EXPECT_THAT(log.messages(QIM_LOG_LEVEL_WARN), ElementsAre("can't find reqData in m_requestDataQueue."));
    EXPECT_THAT(completions(), ElementsAre(Failed(1)));
}

}  // namespace
}  // namespace qim::test
