// Processing requests, answered by the simulator in the adapter's place.
#include "algo/AlgoEntrance.h"
#include "algo/MockAlgo.h"
#include "tests/simulator/SimulatorTest.h"

namespace qim::test {
namespace {

class SimulatedRequestsTest : public SimulatorTest {
protected:
    SimulatedRequestsTest() {
        forceTestModeProp = 1;
        config.sceneMode = SCENE_SAT_VIDEO;  // Outside video scenes the result road copies frames as well.
    }

    // The simulator logs before the submit call returns, so its lines tell what it has not answered.
    std::vector<std::string> linesWith(const std::string& text) const {
        std::vector<std::string> lines = log.messages();
        std::erase_if(lines, [&](const std::string& line) { return line.find(text) == std::string::npos; });
        return lines;
    }

    LogCapture log;
};

Request requestWithInputs(uint32_t id, uint32_t count) {
    Buffers inputs;
    for (uint32_t i = 0; i < count; ++i) {
        inputs.push_back(filledBuffer(streamOf(REAL_YUV_WIDE_OUT), id * 10 + i));
    }
    return makeRequest(id, inputs, {blankBuffer(streamOf(EXT_PREVIEW_OUT))});
}

bool isCopied(const Request& request) {
    return pixelsOf(request.outputs[0]) == pixelsOf(request.inputs[0]);
}

bool isJoined(const Request& request) {
    const StreamBufferPtr joined = blankBuffer(streamOf(EXT_PREVIEW_OUT));
    return ImageBufferUtils::catBuffer(request.inputs[0]->getImageBuffer(),
                                       request.inputs[1]->getImageBuffer(), joined->getImageBuffer()) &&
           pixelsOf(request.outputs[0]) == pixelsOf(joined);
}

TEST_F(SimulatedRequestsTest, WithDefaultPropertiesEachRequestIsCopiedAndAnsweredAtOnce) {
    uint32_t id = 0;
    for (const GRAPH_NODE_ID node :
         {RTYP_NODE, RTYP2_NODE, RTYP3_NODE, RAWPROC_NODE, YUVPROC_NODE, YUVPROC_ECHO_NODE}) {
        SCOPED_TRACE(node);
        const Request otherStride = makeRequest(++id);
        const Request sameLayout = makeRequest(++id, {filledBuffer(streamOf(REAL_YUV_WIDE_OUT), 1)},
                                               {filledBuffer(streamOf(EXT_PREVIEW_OUT), 2)});
        for (const Request& request : {otherStride, sameLayout}) {
            ASSERT_TRUE(submit(node, request));
            EXPECT_THAT(waitForAnswer(request->requestId), Succeeded(request->requestId));
            EXPECT_TRUE(isCopied(request));
        }
    }
    EXPECT_THAT(adapter.submittedIds(), IsEmpty());
}

TEST_F(SimulatedRequestsTest, AnyTestModeSwitchesItOn) {
    forceTestModeProp = 2;

    submit(YUVPROC_NODE, {1});

    EXPECT_THAT(waitForAnswer(1), Succeeded(1));
    EXPECT_THAT(adapter.submittedIds(), IsEmpty());
}

TEST_F(SimulatedRequestsTest, SomeRequestsWaitForAFlush) {
    submit(RTYP2_NODE, makeRequest(1, {filledBuffer(streamOf(REAL_YUV_WIDE_OUT), 1)}, {}));
    submit(RTYP2_NODE, {2});
    submit(RTRP_NODE, {3});
    waitForAnswer(2);

    entrance(RTYP2_NODE)->flush(-1);
    entrance(RTRP_NODE)->flush(-1);

    EXPECT_THAT(completions(), ElementsAre(Succeeded(2), Failed(1), Failed(3)));
}

TEST_F(SimulatedRequestsTest, TwoInputsAreJoinedExceptOnTheRawNode) {
    setProperties({{"catInput", "1"}});
    const auto answered = [&](GRAPH_NODE_ID node, uint32_t id, uint32_t inputs) {
        Request request = requestWithInputs(id, inputs);
        submit(node, request);
        EXPECT_THAT(waitForAnswer(id), Succeeded(id));
        return request;
    };

    EXPECT_TRUE(isJoined(answered(RTYP2_NODE, 1, 2)));
    EXPECT_TRUE(isJoined(answered(YUVPROC_NODE, 2, 2)));
    EXPECT_TRUE(isCopied(answered(RAWPROC_NODE, 3, 2)));

    // Only the nodes that answer at once fall back on a copy.
    EXPECT_TRUE(isCopied(answered(RTYP2_NODE, 4, 3)));
    EXPECT_FALSE(isCopied(answered(YUVPROC_NODE, 5, 3)));
}

TEST_F(SimulatedRequestsTest, MissingImagesAreWarnedOfAndTheAnswerGoesOn) {
    setProperties({{"imageEcho", "1"}});
    const StreamInfo stream = streamOf(EXT_PREVIEW_OUT);

    submit(RAWPROC_NODE, makeRequest(1, {filledBuffer(stream, 1)}, {host::makeStreamBuffer(stream)}));
    submit(RAWPROC_NODE, makeRequest(2, {filledBuffer(stream, 2)}, {}));
    submit(RAWPROC_NODE, makeRequest(3, {}, {blankBuffer(stream)}));

    EXPECT_THAT(waitForCompletions(3), ElementsAre(Succeeded(1), Succeeded(2), Succeeded(3)));
    EXPECT_EQ(log.count("check algo in/out buffer, weird!"), 3U) << log;
}

TEST_F(SimulatedRequestsTest, TargetsFollowTheNodeAndTheProperties) {
    const struct {
        GRAPH_NODE_ID node;
        const char* algos;
        const char* frames;
        Properties more;
        std::vector<int> targets;
        uint32_t superMoonMode = 0;
    } cases[] = {
        {RAWPROC_NODE, "3,1,3", "2 2, 1", {}, {4, 1}},
        {RAWPROC_NODE, "1,2,1", "2,7,3", {}, {5}},
        {RAWPROC_NODE, "3,1,3", "2,2,1", {{"needSubCam", "01x"}}, {4, 2}},
        {RAWPROC_NODE, "3,1,3", "2,2,1", {{"imageEcho", "1"}}, {8, 2}},
        {RAWPROC_NODE, "3", "2", {{"imageEcho", "1"}, {"imageEchoFrameIndex", "0"}}, {2}, 8},
        {RAWPROC_NODE, "3", "2", {{"imageEcho", "1"}, {"imageEchoFrameIndex", "0"}}, {4}, 9},
        {RAWPROC_NODE, "2,2,1", "3,2,5", {{"imageEcho", "1"}}, {5}},
        {RAWPROC_NODE, "2,2,1", "3,2,5", {}, {}},
        {YUVPROC_NODE, "3,3,2", "9,9,4", {{"imageEchoYuv", "1"}}, {6}},
        {YUVPROC_NODE, "3,3,2", "1,1,4", {{"imageEcho", "1"}, {"imageEchoYuv", "1"}}, {1, 6}},
        {YUVPROC_NODE, "2,2,1", "3,2,5", {}, {5}},
        {YUVPROC_NODE, "1", "3", {}, {}},
        // Tokens that are no integers or have no partner, and empty lists.
        {RAWPROC_NODE, "3,x,3", "2,4y,99999999999,5", {}, {2, 5}},
        {RAWPROC_NODE, "3,3,3", "2,5", {}, {2, 5}},
        {YUVPROC_NODE, "3,2", "1,4,7", {}, {5}},
        {RAWPROC_NODE, "3", ",", {}, {1}},
        {RAWPROC_NODE, ",", "3", {}, {}},
    };
    uint32_t id = 0;
    for (const auto& [node, algos, frames, more, targets, superMoonMode] : cases) {
        SCOPED_TRACE(testing::Message() << "case " << ++id);
        Properties properties = {{"batchAlgo", algos}, {"batchFrameNum", frames}};
        properties.insert(more.begin(), more.end());
        setProperties(properties);
        config.superMoonMode = superMoonMode;
        manager->init(kCameraId);
        log.clear();

        submit(*configure(node), makeRequest(id));

        std::vector<std::string> expected;
        for (const int target : targets) {
            expected.push_back("target input frames[" + std::to_string(expected.size()) + "] -> [" +
                               std::to_string(target) + "]");
        }
        EXPECT_EQ(linesWith("target input frames"), expected);
    }
}

TEST_F(SimulatedRequestsTest, StepsAreAnsweredWhenFullAndThePropertiesReadAgainAfterTheLast) {
    setProperties({{"batchAlgo", "3,1,3"}, {"batchFrameNum", "2,2,1"}});
    std::vector<bool> copied;
    for (const uint32_t id : {1, 2, 3, 4}) {
        const Request request = requestWithInputs(id, 2);
        submit(RAWPROC_NODE, request);
        copied.push_back(isCopied(request));
        setProperties({{"batchAlgo", "1"}, {"batchFrameNum", "2"}});
    }

    EXPECT_THAT(linesWith("Dummy Algo"),
                ElementsAre("Dummy Algo[0xe] Keep collect frame (2 / 4)", "Dummy Algo[0xe] Fire callback",
                            "Error! Dummy Algo[0xe] input frame count should be 1 but got 2",
                            "Dummy Algo[0xe] Fire callback"));
    EXPECT_THAT(copied, ElementsAre(true, false, true, true));
    EXPECT_THAT(waitForCompletions(4), ElementsAre(Succeeded(1), Succeeded(2), Succeeded(3), Succeeded(4)));
}

TEST_F(SimulatedRequestsTest, ImageEchoComesBeforeTheFinalResultAndNamesTheFirstInput) {
    setProperties({{"batchAlgo", "1"}, {"imageEcho", "1"}});
    std::vector<QIMResultInterface> results;
    MockAlgo simulator;
    DAKSubmitEntry entry;
    simulator.setDebugAlgoEntry(
        entry, [&](void* result) { results.push_back(*static_cast<QIMResultInterface*>(result)); },
        static_cast<AlgoEntrance*>(entrance(RAWPROC_NODE).get()));

    for (const int32_t id : {1, 2}) {
        QIMRequestInterface request{.request = {.commandType = DAK_CMD_PROCESS}};
        request.request.requestId = id;
        request.request.inputFrame.push_back({.fd = {40 + id}});
        EXPECT_EQ(entry(request, nullptr), DAK_STATUS_OK);
    }

    ASSERT_EQ(results.size(), 2U);
    const auto framesOf = [](const QIMResultInterface& result) {
        std::map<uint64_t, int32_t> fdById;
        for (const QIMFrame& frame : result.frames) {
            fdById[frame.requestId] = frame.frame.fd[0];
        }
        return fdById;
    };
    using testing::Pair;
    EXPECT_EQ(results[0].result.resultType, DAK_RESULT_TYPE_EARLY);
    EXPECT_EQ(results[0].result.partialResultType, DAK_PARTIAL_RESULT_IMAGE_ECHO);
    EXPECT_THAT(framesOf(results[0]), ElementsAre(Pair(1, 41), Pair(2, 0)));
    EXPECT_EQ(results[1].result.resultType, DAK_RESULT_TYPE_FINAL);
    EXPECT_THAT(framesOf(results[1]), ElementsAre(Pair(1, 0), Pair(2, 0)));
}

TEST_F(SimulatedRequestsTest, CaptureAfterAFlushBeginsAtItsFirstStep) {
    setProperties({{"batchAlgo", "3,3"}, {"batchFrameNum", "2,3"}});
    submit(RAWPROC_NODE, {1});
    for (const uint32_t id : {10, 20}) {
        SCOPED_TRACE(id == 10 ? "flushed within a step" : "flushed between steps");
        entrance(RAWPROC_NODE)->flush(-1);
        configure(RAWPROC_NODE);
        log.clear();

        const std::vector<Request> step = submit(RAWPROC_NODE, {id, id + 1});

        ASSERT_THAT(linesWith("Dummy Algo"), ElementsAre("Dummy Algo[0xe] Keep collect frame (1 / 2)",
                                                         "Dummy Algo[0xe] Fire callback"));
        EXPECT_THAT(waitForAnswer(id + 1), Succeeded(id + 1));
        EXPECT_TRUE(isCopied(step[0]));
    }
}

TEST_F(SimulatedRequestsTest, RequestThatSurvivesAFlushStaysInItsStep) {
    setProperties({{"batchAlgo", "1"}, {"batchFrameNum", "3"}});
    const Request survivor = makeRequest(1);
    survivor->requestKind = IAlgoEntrance::AlgoRequestData::SURVIVES_FLUSH;
    submit(RAWPROC_NODE, survivor);
    submit(RAWPROC_NODE, {2});
    entrance(RAWPROC_NODE)->flush(-1);

    submit(RAWPROC_NODE, {3, 4});

    EXPECT_THAT(waitForCompletions(4), ElementsAre(Failed(2), Succeeded(1), Succeeded(3), Succeeded(4)));
}

// Each final request reaches the simulator from a thread of its own, while the next captures come in.
TEST_F(SimulatedRequestsTest, AnswersSuperMoonCapturesThatOverlap) {
    constexpr uint32_t kRequests = 60;
    std::vector<Request> requests;
    for (uint32_t id = 1; id <= kRequests; ++id) {
        const bool isNight = id % 2 == 1;
        requests.push_back(requestWithInputs(id, isNight ? 1 : 2));
        requests.back()->rawAlgoNames = {"supermoonRaw"};
    }

    for (const Request& request : requests) {
        ASSERT_TRUE(submit(RAWPROC_NODE, request));
    }

    for (const Request& request : requests) {
        ASSERT_THAT(waitForAnswer(request->requestId), Succeeded(request->requestId));
        EXPECT_TRUE(isCopied(request));
    }
    EXPECT_THAT(adapter.submittedIds(), IsEmpty());
}

}  // namespace
}  // namespace qim::test
