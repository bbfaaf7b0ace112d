// From the result callable to the completion callback.
#include <thread>

#include "tests/entrance/RoadTest.h"
#include "tests/support/TraceCapture.h"

namespace qim::test {
namespace {

using testing::Contains;
using testing::HasSubstr;
using Notice = host::HostStreamBuffer::Notice;

class ResultRoadTest : public RoadTest {
protected:
    ResultRoadTest() { adapter.treatRequests(Fate::FORGET); }
};

TEST_F(ResultRoadTest, OneResultAnswersItsFramesInTheirOrderAndPassesOverStrangers) {
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    constexpr uint64_t kSevenInItsLowHalf = (1ULL << 32) + 7;
    submit(YUVPROC_NODE, {5, 6, 7});

    adapter.sendFinal({6, 99, kSevenInItsLowHalf, 5, 6});
    adapter.sendFinal({7}, DAK_RESULT_TYPE_ERROR);

    EXPECT_THAT(waitForCompletions(3), ElementsAre(Succeeded(6), Succeeded(5), Failed(7)));
    EXPECT_THAT(
        log.messages(),
        ElementsAre("ALGO_NAME(YUVPROC_NODE) DAK_RESULT_TYPE_FINAL: the requestID 99 could not be found "
                    "in RequestDataQueue!!",
                    HasSubstr("requestID 7 "), HasSubstr("requestID 6 ")));
}

TEST_F(ResultRoadTest, WhatIsNoResultAnswersNothing) {
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    submit(RTYP_NODE, {1});

    (*adapter.request(1).resultCallback)(nullptr);
    adapter.sendFinal({1}, static_cast<DAK_RESULT_TYPE>(3));
    adapter.send(1, {});
    adapter.sendFinal({1});

    EXPECT_THAT(waitForAnswer(1), Succeeded(1));
    EXPECT_THAT(log.messages(), ElementsAre("callback input error"));
}

TEST_F(ResultRoadTest, SlowCallbackDelaysLaterResultsButNotTheAdapter) {
    const Barrier inCallback;
    const Request slow = makeRequest(1);
    slow->callback = [inCallback](const Completion&) { inCallback.arriveAndWait(); };
    submit(RTYP_NODE, slow);
    submit(RTYP_NODE, {2, 3});
    adapter.sendFinal({1});
    ASSERT_TRUE(inCallback.waitForArrivals());

    adapter.sendFinal({3});
    adapter.sendFinal({2}, DAK_RESULT_TYPE_ERROR);

    EXPECT_THAT(completions(), IsEmpty());
    inCallback.open();
    EXPECT_THAT(waitForCompletions(3), ElementsAre(Succeeded(1), Succeeded(3), Failed(2)));
}

TEST_F(ResultRoadTest, ResultThatFindsNoThreadWaitsForTheNextRequest) {
    const LogCapture log;
    submit(RAWPROC_NODE, {1});
    adapter.sendFinal({1});
    ASSERT_TRUE(log.waitFor("RS thread END, ALGO_NAME(RAWPROC_NODE)"));

    adapter.sendFinal({1});
    submit(RAWPROC_NODE, {2});
    adapter.sendFinal({2});

    EXPECT_THAT(waitForCompletions(2), ElementsAre(Succeeded(1), Succeeded(2)));
    EXPECT_EQ(log.count("the requestID 1 could not be found"), 1U);
}

TEST_F(ResultRoadTest, OwnResultsTakeTheSameRoadAndNameTheirRequestInTheHeader) {
    const LogCapture log;
    const Request copy = makeRequest(7);
    std::thread::id deliverer;
    copy->callback = [&](const Completion&) { deliverer = std::this_thread::get_id(); };

    const Request withoutSource = makeRequest(8, {}, {blankBuffer(streamOf(EXT_PREVIEW_OUT))});

    EXPECT_TRUE(submit(COPY_NODE, copy));
    EXPECT_FALSE(submit(COPY_NODE, withoutSource));

    ASSERT_THAT(waitForCompletions(2), ElementsAre(Succeeded(7), Failed(8)));
    EXPECT_NE(deliverer, std::this_thread::get_id());
    EXPECT_THAT(log.messages(QIM_LOG_LEVEL_DEBUG),
                testing::IsSupersetOf({"Callback received - reqId: 7, commandType: 0, resultType: 0",
                                       "Callback received - reqId: 8, commandType: 0, resultType: 2"}));
}

TEST_F(ResultRoadTest, EveryBufferIsReleasedBeforeTheCallbackWithOrWithoutAnImage) {
    for (const DAK_RESULT_TYPE type : {DAK_RESULT_TYPE_FINAL, DAK_RESULT_TYPE_ERROR}) {
        const Request frame =
            nextRequest({REAL_YUV_WIDE_OUT, REAL_YUV_TELE_OUT}, {EXT_PREVIEW_OUT, EXT_VIDEO_YUV_OUT});
        frame.outputs[1]->setImageBuffer(nullptr);
        frame->callback = [inputs = frame.inputs, outputs = frame.outputs](const Completion&) {
            for (const auto& buffer : {inputs[0], inputs[1], outputs[0], outputs[1]}) {
                EXPECT_EQ(buffer->releaseCount(), 1U);
                EXPECT_EQ(buffer->history().releaseStatus, 0);
            }
        };
        submit(RTYP2_NODE, frame);

        adapter.sendFinal({frame->requestId}, type);

        waitForAnswer(frame->requestId);
    }
}

TEST_F(ResultRoadTest, OnlyAFailedEchoReportsItsFirstInputInTheAlgorithmsPlace) {
    const struct {
        const char* algo;
        DAK_RESULT_TYPE type;
        bool isReported;
    } cases[] = {
        {"echo", DAK_RESULT_TYPE_ERROR, true},
        {"echo", DAK_RESULT_TYPE_FINAL, false},
        {"echoes", DAK_RESULT_TYPE_ERROR, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.algo << ", result type " << row.type);
        const Request still = nextRequest({OFF_R2Y_WIDE_IN, OFF_R2Y_TELE_IN});
        still->rawAlgoNames = {"nice", row.algo};
        still->frameNumber = 12;
        still->timestamp = 5'000'000'000;
        std::optional<Notice> notice;
        still->callback = [&, first = still.inputs[0]](const Completion&) {
            notice = first->history().notice;
        };
        submit(RAWPROC_NODE, still);

        adapter.sendFinal({still->requestId}, row.type);

        waitForAnswer(still->requestId);
        EXPECT_EQ(notice, row.isReported ? std::optional(Notice{true, 12, 5'000'000'000}) : std::nullopt);
        EXPECT_EQ(still.inputs[1]->history().noticeCount, 0U);
    }
}

TEST_F(ResultRoadTest, FailedEchoThatHasGivenUpItsInputReportsNothing) {
    const Request still = makeRequest(1);
    still->rawAlgoNames = {"echo"};
    submit(RAWPROC_NODE, still);

    adapter.sendPartial(1, DAK_PARTIAL_RESULT_RELEASE_INPUT, {0});
    adapter.sendFinal({1}, DAK_RESULT_TYPE_ERROR);

    EXPECT_THAT(waitForAnswer(1), Failed(1));
    EXPECT_EQ(still.inputs[0]->history().noticeCount, 0U);
}

TEST_F(ResultRoadTest, DeliveryShowsInTheTraceAndTheLog) {
    atraceDetailEnableProp = 1;
    const TraceCapture trace;
    const LogCapture log;
    const Request still = makeRequest(7);
    still->frameNumber = 12;
    host::setTag(still->halMeta, QIM_PARAMETER_PACK_TYPE, 3);
    submit(YUVPROC_NODE, still);

    adapter.sendFinal({7}, DAK_RESULT_TYPE_ERROR);

    waitForAnswer(7);
    EXPECT_THAT(trace.events(),
                Contains("[QIM]processResult_QIM receive req from Algo | reqNum: 7 ,nodeId: 16 ,status: 2"));
    EXPECT_THAT(log.messages(QIM_LOG_LEVEL_DEBUG),
                testing::IsSupersetOf({"[reqId:7][frame:12] ALGO_NAME(YUVPROC_NODE) nodeType(16) outNum(1) "
                                       "result.result.resultType(2)",
                                       "JpgPackType is 3"}));
}

}  // namespace
}  // namespace qim::test
