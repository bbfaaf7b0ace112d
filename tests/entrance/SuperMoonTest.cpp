// A super-moon capture: a night request, requests that are held, and a final one that builds on them all.
#include <future>
#include <utility>

#include "config/VendorTags.h"
#include "host/Services.h"
#include "host/TagManager.h"
#include "tests/entrance/RawFrames.h"
#include "tests/support/EntranceTest.h"

namespace qim::test {
namespace {

using testing::Contains;
using testing::FieldsAre;
using testing::Not;
using testing::SizeIs;

constexpr uint32_t kSingleCapture = 0;
constexpr uint32_t kMultiCapture = 1;

Request moonRequest(uint32_t id, Buffers inputs) {
    Request request = makeRequest(id, std::move(inputs), {blankBuffer(streamOf(EXT_PREVIEW_OUT))});
    request->rawAlgoNames = {"supermoonRaw"};
    return request;
}

class SuperMoonTest : public EntranceTest {
protected:
    SuperMoonTest() { adapter.holdResults(); }

    void setMode(uint32_t superMoonMode) {
        config.superMoonMode = superMoonMode;
        configure(RAWPROC_NODE);
    }

    Request submitMoon(Request request) {
        EXPECT_TRUE(submit(RAWPROC_NODE, request)) << "request " << request->requestId;
        return request;
    }

    Request submitMoon(uint32_t id, size_t inputCount = 2) {
        return submitMoon(moonRequest(id, rawInputs(inputCount)));
    }

    Request submitSurvivor(uint32_t id) {
        Request request = moonRequest(id, rawInputs(2));
        request->requestKind = IAlgoEntrance::AlgoRequestData::SURVIVES_FLUSH;
        return submitMoon(std::move(request));
    }

    void submitMoons(std::initializer_list<uint32_t> ids) {
        for (const uint32_t id : ids) {
            submitMoon(id);
        }
    }

    // Takes a new capture all the way, and expects it to have nothing of an earlier one.
    void expectNextCaptureWorks() {
        adapter.behaveNormally();
        const Request night = submitMoon(100);
        if (config.superMoonMode == kMultiCapture) {
            submitMoons({101, 102});
        }
        const Request last = submitMoon(103);
        EXPECT_THAT(waitForAnswer(100), Succeeded(100));
        EXPECT_THAT(waitForAnswer(103), Succeeded(103));
        EXPECT_EQ(fds(adapter.request(103).request.outputFrame), fds({night.outputs[0], last.outputs[0]}));
    }

    // Processing requests stay in the adapter until they are released, and aborts are refused.
    void holdResultsAndRefuseAborts() {
        adapter.decide([](const QIMRequestInterface& submitted) {
            if (submitted.request.commandType == DAK_CMD_ABORT) {
                return Fate::REFUSE;
            }
            return adapter::isProcessing(submitted) ? Fate::HOLD : Fate::PROCESS;
        });
    }

    // Takes a single capture to where its thread is stopped inside the adapter's submit call.
    Barrier blockFinalSubmit() {
        submitMoons({1, 2});
        const Barrier submitting = adapter.blockIn(DAK_CMD_PROCESS, Fate::FORGET);
        adapter.release(1);
        EXPECT_TRUE(submitting.waitForArrivals());
        return submitting;
    }

    LogCapture log;
};

TEST_F(SuperMoonTest, MultiCaptureInterleavesTheSecondAndFourthRequestBehindTheNightOutput) {
    setMode(kMultiCapture);
    const Request night = submitMoon(11, 3);
    const Request second = submitMoon(13, 3);
    submitMoon(10, 1);
    const Request fourth = submitMoon(12, 2);
    EXPECT_THAT(adapter.submittedIds(), ElementsAre(11));
    EXPECT_EQ(fds(adapter.request(11).request.inputFrame), fds(night.inputs));

    adapter.release(11);

    const QIMRequestInterface last = adapter.request(12);
    EXPECT_EQ(fds(last.request.inputFrame), fds({night.outputs[0], second.inputs[0], fourth.inputs[0],
                                                 second.inputs[1], fourth.inputs[1]}));
    EXPECT_THAT(bufferTypes(last.request.inputFrame), ElementsAre(0, 0, 1, 0, 1));
    EXPECT_EQ(fds(last.request.outputFrame), fds({night.outputs[0], fourth.outputs[0]}));
    EXPECT_THAT(last.adapterMetadata.staticMetadataList, SizeIs(2));
    EXPECT_THAT(completions(), IsEmpty());

    adapter.release(12);

    EXPECT_THAT(waitForCompletions(4),
                ElementsAre(Succeeded(10), Succeeded(11), Succeeded(12), Succeeded(13)));
}

TEST_F(SuperMoonTest, SingleCaptureBuildsOnANightResultThatCameEarly) {
    Request night = moonRequest(1, rawInputs(1));
    night->outputBuffers.push_back(
        night.outputs.emplace_back(blankBuffer(streamOf(EXT_RAW_OUT, Format_RawPlain16))));
    const Request last = moonRequest(2, rawInputs(2));
    host::setTag(last->halMeta, TAMO_PARAMETER_TAMO_ALGO_AEC_FRAME_CONTROL, 1);
    ASSERT_TRUE(submit(RAWPROC_NODE, night));
    adapter.release(1);
    ASSERT_TRUE(log.waitFor("process super moon night capture result"));

    ASSERT_TRUE(submit(RAWPROC_NODE, last));

    const DAKRequestParams sent = adapter.request(2).request;
    EXPECT_EQ(sent.requestType, 2U);
    EXPECT_THAT(sent.algoNames, ElementsAre("supermoonRaw"));
    ASSERT_EQ(fds(sent.inputFrame), fds({night.outputs[0], last.inputs[0], last.inputs[1]}));
    ASSERT_EQ(fds(sent.outputFrame), fds({night.outputs[0], night.outputs[1], last.outputs[0]}));
    EXPECT_THAT(formatSizeStrideScanlineAndBytes(sent.inputFrame[1]),
                FieldsAre(18, 9216, 144, 64, 9216, 9216));
    EXPECT_THAT(formatSizeStrideScanlineAndBytes(sent.outputFrame[0]),
                FieldsAre(1017, 208, 72, 56, 6048, 4032));
    EXPECT_THAT(formatSizeStrideScanlineAndBytes(sent.outputFrame[1]),
                FieldsAre(1032, 208, 64, 56, 7616, 7616));
    EXPECT_THAT(host::getTag<int32_t>(last->halMeta, TAMO_PARAMETER_TAMO_ALGO_AEC_FRAME_CONTROL), IsEmpty());
    adapter.release(2);
    EXPECT_THAT(waitForCompletions(2), ElementsAre(Succeeded(1), Succeeded(2)));
}

TEST_F(SuperMoonTest, ModeSaysWhetherACaptureTakesTwoRequestsOrFour) {
    const std::pair<uint32_t, uint32_t> kRequestsByMode[] = {{0, 2}, {1, 4},  {7, 4}, {8, 2},
                                                             {9, 4}, {12, 4}, {13, 2}};
    adapter.behaveNormally();
    uint32_t id = 0;
    for (const auto& [mode, requests] : kRequestsByMode) {
        setMode(mode);
        adapter.forgetCalls();
        for (uint32_t i = 0; i < requests; ++i) {
            submitMoon(++id);
        }
        ASSERT_THAT(waitForAnswer(id), Succeeded(id)) << "mode " << mode;
        EXPECT_THAT(adapter.submittedIds(), ElementsAre(id - requests + 1, id)) << "mode " << mode;
    }
}

TEST_F(SuperMoonTest, RequestWithTooFewInputsForTheNextStepRepeatsTheNightStep) {
    submitMoon(1);
    submitMoon(2, 1);
    const Request twoExposures = moonRequest(3, rawInputs(2));
    host::setTag(twoExposures->settings, TAMO_CONTROL_IS_SHORT_FRAME_SNAPSHOT, 1);
    submit(RAWPROC_NODE, twoExposures);
    submitMoon(4);
    EXPECT_THAT(adapter.submittedIds(), ElementsAre(1, 2, 3));

    for (const uint32_t id : {1, 2, 3, 4}) {
        adapter.release(id);
    }

    EXPECT_THAT(waitForCompletions(4), ElementsAre(Succeeded(2), Succeeded(3), Succeeded(1), Succeeded(4)));
}

TEST_F(SuperMoonTest, ExposuresThatTheSensorModeDoesNotWantGoBackAtOnce) {
    constexpr uint32_t kSeamlessModeLocation = 0x90200025;
    const std::pair<std::vector<int32_t>, bool> kWantsShortBySeamlessEntry[] = {
        {{host::SEAMLESS_STAGGERED_HDR, 0, 0}, true},
        {{host::SEAMLESS_BINNING, 0, 0}, false},
        {{host::SEAMLESS_STAGGERED_HDR, 0}, false},
    };
    adapter.behaveNormally();
    uint32_t id = 0;
    for (const auto& [entry, wantsShort] : kWantsShortBySeamlessEntry) {
        const Buffers longs = rawInputs(2);
        const Buffers shorts = rawInputs(2, OFF_R2Y_WIDE_SHORTEX_IN);
        const Request night = submitMoon(++id);
        const Request last = moonRequest(++id, {longs[0], shorts[0], shorts[1], longs[1]});
        host::setTag(last->settings, TAMO_CONTROL_IS_SHORT_FRAME_SNAPSHOT, 1);
        host::setTag(last->settings, kSeamlessModeLocation, entry);

        ASSERT_TRUE(submit(RAWPROC_NODE, last));

        EXPECT_THAT(waitForAnswer(id), Succeeded(id));
        const Buffers& kept = wantsShort ? shorts : longs;
        EXPECT_THAT(completions(), testing::Contains(Released(id, wantsShort ? longs : shorts)));
        EXPECT_EQ(fds(adapter.request(id).request.inputFrame), fds({night.outputs[0], kept[0], kept[1]}));
    }
    EXPECT_EQ(log.count("data error 2"), 1U);
}

TEST_F(SuperMoonTest, FailureOfTheNightOrTheFinalRequestFailsTheWholeCapture) {
    setMode(kMultiCapture);
    const std::pair<Fate, Fate> kNightAndFinalFates[] = {
        {Fate::FAIL, Fate::PROCESS}, {Fate::PROCESS, Fate::REFUSE}, {Fate::PROCESS, Fate::FAIL}};
    uint32_t id = 0;
    for (const auto& [nightFate, finalFate] : kNightAndFinalFates) {
        adapter.holdResults();
        submitMoons({id + 1, id + 2, id + 3, id + 4});
        adapter.treatRequests(finalFate);

        adapter.release(id + 1, nightFate);

        for (const uint32_t last = id + 4; id < last;) {
            ++id;
            ASSERT_THAT(waitForAnswer(id), Failed(id));
        }
    }
    expectNextCaptureWorks();
    EXPECT_THAT(adapter.submittedIds(), ElementsAre(1, 5, 8, 9, 12, 100, 103));
}

TEST_F(SuperMoonTest, NightRequestThatIsRefusedFailsAndTheNextRequestBeginsAnew) {
    adapter.treatRequests(Fate::REFUSE);

    submitMoon(1);

    ASSERT_THAT(waitForAnswer(1), Failed(1));
    expectNextCaptureWorks();
}

class SuperMoonRoadTest : public SuperMoonTest, public testing::WithParamInterface<uint32_t> {
protected:
    SuperMoonRoadTest() { config.superMoonMode = GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(, SuperMoonRoadTest, testing::Values(kSingleCapture, kMultiCapture));

TEST_P(SuperMoonRoadTest, FirstRequestWithoutInputsFailsAlone) {
    submitMoon(1, 0);

    ASSERT_THAT(waitForAnswer(1), Failed(1));
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_ERROR, "unknow step of SuperMoon 1x capture"));
    expectNextCaptureWorks();
}

// The night request of a capture that fails is answered only once the adapter is done with it.
TEST_P(SuperMoonRoadTest, CaptureWithoutANightOutputFails) {
    const Request night = moonRequest(1, rawInputs(2));
    night->outputBuffers.clear();
    submit(RAWPROC_NODE, night);
    if (GetParam() == kMultiCapture) {
        submitMoons({2, 3});
    }

    submitMoon(4);

    ASSERT_THAT(waitForAnswer(4), Failed(4));
    EXPECT_THAT(completions(), SizeIs(GetParam() == kMultiCapture ? 3 : 1));
    EXPECT_THAT(completions(), Not(Contains(Failed(1))));
    adapter.release(1);
    EXPECT_THAT(waitForAnswer(1), Failed(1));
    expectNextCaptureWorks();
}

TEST_P(SuperMoonRoadTest, MissingImageFailsTheCapture) {
    submitMoon(1);
    const Request broken = moonRequest(2, rawInputs(2));
    broken.inputs[1]->setImageBuffer(nullptr);

    EXPECT_FALSE(submit(RAWPROC_NODE, broken));

    EXPECT_THAT(waitForCompletions(1), ElementsAre(Failed(2)));
    adapter.release(1);
    EXPECT_THAT(waitForCompletions(2), ElementsAre(Failed(2), Failed(1)));
    expectNextCaptureWorks();
}

TEST_P(SuperMoonRoadTest, CaptureThatAFlushCutsShortIsNotContinued) {
    submitMoon(1);

    entrance(RAWPROC_NODE)->flush(-1);

    EXPECT_THAT(completions(), ElementsAre(Failed(1)));
    configure(RAWPROC_NODE);
    expectNextCaptureWorks();
}

TEST_F(SuperMoonTest, CapturesInFlightEndInAnyOrderAndDoNotDisturbOneBeingAssembled) {
    submitMoons({1, 2, 3, 4, 5, 6, 7});

    adapter.release(5);
    adapter.release(6);
    adapter.release(1, Fate::FAIL);
    ASSERT_THAT(waitForCompletions(4), ElementsAre(Succeeded(5), Succeeded(6), Failed(1), Failed(2)));
    adapter.behaveNormally();
    submitMoon(8);
    adapter.release(7);
    ASSERT_THAT(waitForAnswer(7), Succeeded(7));
    adapter.release(3);

    EXPECT_THAT(waitForAnswer(4), Succeeded(4));
    EXPECT_THAT(adapter.submittedIds(), ElementsAre(1, 3, 5, 7, 6, 8, 4));
}

TEST_F(SuperMoonTest, UnrelatedRequestZeroIsNotTakenForAnIdStillUnknown) {
    submitMoon(1);
    submit(RAWPROC_NODE, {0});

    adapter.release(0);

    ASSERT_THAT(waitForAnswer(0), Succeeded(0));
    submitMoon(2);
    adapter.release(1);
    EXPECT_THAT(adapter.request(2).request.outputFrame, SizeIs(2));
}

TEST_F(SuperMoonTest, FlushEndsTheThreadThatWaitsForTheNightResultAndItsIdsMayComeAgain) {
    adapter.treatRequests(Fate::FORGET);
    submitMoons({100, 103});

    entrance(RAWPROC_NODE)->flush(-1);

    EXPECT_THAT(completions(), ElementsAre(Failed(100), Failed(103)));
    EXPECT_TRUE(log.contains("abort super moon request thread req:103"));
    EXPECT_THAT(adapter.submittedIds(), ElementsAre(100));
    configure(RAWPROC_NODE);
    adapter.behaveNormally();
    submitMoons({100, 103});
    EXPECT_THAT(waitForCompletions(4), ElementsAre(Failed(100), Failed(103), Succeeded(100), Succeeded(103)));
}

TEST_F(SuperMoonTest, FlushSeesTheThreadOutOfTheAdapterBeforeItAnswers) {
    const Barrier submitting = blockFinalSubmit();

    auto flushing = std::async(std::launch::async, [this] { entrance(RAWPROC_NODE)->flush(-1); });
    // While the flush waits, a request that it does not concern goes all the way.
    const Request unconcerned = makeRequest(3);
    unconcerned->requestKind = IAlgoEntrance::AlgoRequestData::SURVIVES_FLUSH;
    adapter.behaveNormally();
    submit(RAWPROC_NODE, unconcerned);
    waitForAnswer(3);
    submitting.open();
    flushing.wait();

    EXPECT_THAT(completions(), ElementsAre(Succeeded(3), Failed(1), Failed(2)));
    EXPECT_TRUE(log.contains("flush abort super moon thread req:2"));
}

TEST_F(SuperMoonTest, FinalRequestLeavesOutTheOutputsOfARepeatedNightRequest) {
    const Request night = submitMoon(1);
    Request repeated = moonRequest(2, rawInputs(2));
    host::setTag(repeated->settings, TAMO_CONTROL_IS_SHORT_FRAME_SNAPSHOT, 1);
    submit(RAWPROC_NODE, repeated);
    adapter.release(2);
    ASSERT_THAT(waitForAnswer(2), Succeeded(2));
    // The framework has its buffers back, and lets them go.
    repeated = {};
    const Request last = submitMoon(3);

    adapter.release(1);

    EXPECT_EQ(fds(adapter.request(3).request.outputFrame), fds({night.outputs[0], last.outputs[0]}));
    adapter.release(3);
    EXPECT_THAT(waitForCompletions(3), ElementsAre(Succeeded(2), Succeeded(1), Succeeded(3)));
}

TEST_F(SuperMoonTest, FinalRequestDoesNotGoOutOnceARequestOfItsCaptureHasBeenAnswered) {
    setMode(kMultiCapture);
    submitMoons({1, 2, 3, 4});
    // An adapter that answers a request it never had.
    QIMResultInterface stray = adapter::resultFor(adapter.request(1));
    stray.frames.front().requestId = 2;
    adapter.send(1, stray);
    ASSERT_THAT(waitForAnswer(2), Succeeded(2));

    adapter.release(1);

    EXPECT_THAT(waitForCompletions(4), ElementsAre(Succeeded(2), Failed(1), Failed(3), Failed(4)));
    EXPECT_THAT(adapter.submittedIds(), ElementsAre(1));
}

TEST_F(SuperMoonTest, FinalStepSparesAStandardTagWhereTheManagerLacksTheFrameControlTag) {
    host::hideTag(TAMO_PARAMETER_TAMO_ALGO_AEC_FRAME_CONTROL);
    adapter.behaveNormally();
    submitMoon(1);
    const Request last = moonRequest(2, rawInputs(2));
    constexpr uint32_t kFirstStandardTag = 0;
    host::setTag(last->halMeta, kFirstStandardTag, uint8_t{1});

    submit(RAWPROC_NODE, last);

    EXPECT_THAT(waitForAnswer(2), Succeeded(2));
    host::hideTag(TAMO_PARAMETER_TAMO_ALGO_AEC_FRAME_CONTROL, false);
    EXPECT_THAT(host::getTag<uint8_t>(last->halMeta, kFirstStandardTag), ElementsAre(1));
}

TEST_F(SuperMoonTest, FinalRequestDoesNotFollowTheOrdersOfAFlushIntoTheAdapter) {
    submitMoons({1, 2});
    const Barrier aborting = adapter.blockIn(DAK_CMD_ABORT);
    auto flushing = std::async(std::launch::async, [this] { entrance(RAWPROC_NODE)->flush(-1); });
    ASSERT_TRUE(aborting.waitForArrivals());

    adapter.release(1);
    ASSERT_TRUE(log.waitFor("process super moon night capture result"));
    aborting.open();
    flushing.wait();

    EXPECT_THAT(completions(), ElementsAre(Failed(1), Failed(2)));
    EXPECT_THAT(adapter.submittedIds(), ElementsAre(1));
}

TEST_F(SuperMoonTest, SecondNightResultDoesNotTakeTheImagesFromUnderTheFinalSubmit) {
    const Barrier submitting = blockFinalSubmit();

    adapter.sendFinal({1}, DAK_RESULT_TYPE_ERROR);
    submitting.open();
    adapter.sendFinal({2});

    EXPECT_THAT(waitForCompletions(2), ElementsAre(Succeeded(1), Succeeded(2)));
}

TEST_F(SuperMoonTest, RequestThatSurvivesAFlushFailsWithItsCapture) {
    submitMoon(1);
    submitSurvivor(2);

    entrance(RAWPROC_NODE)->flush(-1);

    EXPECT_THAT(waitForCompletions(2), ElementsAre(Failed(1), Failed(2)));
    EXPECT_FALSE(log.contains("flush abort super moon thread")) << "its final request was not flushed";
}

// Once the final request has gone out, the capture is its result's to answer, and a flush that takes
// the night request leaves the final one to it.
TEST_F(SuperMoonTest, FinalRequestInTheAdapterThatSurvivesAFlushIsAnsweredByItsOwnResult) {
    holdResultsAndRefuseAborts();
    submitMoon(10);
    submitSurvivor(11);
    adapter.release(10);
    adapter.request(11);

    entrance(RAWPROC_NODE)->flush(-1);
    ASSERT_THAT(completions(), IsEmpty()) << "the adapter still has the night output";
    adapter.release(11);

    EXPECT_THAT(waitForCompletions(2), ElementsAre(Failed(10), Succeeded(11)));
    EXPECT_FALSE(log.contains("could not be found")) << log;
}

// The flush answers the night request, whose id the framework may then use again: the final result
// answers only what the flush has left to it.
TEST_F(SuperMoonTest, FinalResultThatAFlushFindsQueuedAnswersOnlyWhatTheFlushLeftToIt) {
    holdResultsAndRefuseAborts();
    submitMoon(10);
    submitSurvivor(11);
    adapter.release(10);
    // The result of the first of a fused pair waits for the adapter to be done with the second, and the
    // capture's final result waits behind it.
    for (const uint32_t id : {1, 2}) {
        submit(RAWPROC_NODE, fusionRequest(id));
    }
    adapter.release(1);
    ASSERT_TRUE(log.waitFor("req:1 waits for its images to come back"));
    adapter.release(11);

    entrance(RAWPROC_NODE)->flush(-1);
    ASSERT_THAT(completions(), ElementsAre(Failed(10)));
    submit(RAWPROC_NODE, {10});
    adapter.release(2);

    EXPECT_THAT(waitForCompletions(4), ElementsAre(Failed(10), Failed(1), Succeeded(11), Failed(2)));
    adapter.release(10);
    EXPECT_THAT(waitForCompletions(5),
                ElementsAre(Failed(10), Failed(1), Succeeded(11), Failed(2), Succeeded(10)));
    EXPECT_FALSE(log.contains("could not be found")) << log;
}

TEST_F(SuperMoonTest, NightRequestThatSurvivesAFlushWaitsForTheAdapter) {
    submitSurvivor(1);
    submitMoon(2);

    entrance(RAWPROC_NODE)->flush(-1);
    submit(RAWPROC_NODE, {3});
    adapter.release(3);
    ASSERT_THAT(waitForAnswer(3), Succeeded(3));

    EXPECT_THAT(completions(), Not(Contains(Failed(1))));
    adapter.release(1);
    EXPECT_THAT(waitForAnswer(1), Failed(1));
}

TEST_F(SuperMoonTest, TeardownEndsAThreadThatWaitsAndSeesAnotherOutOfTheAdapter) {
    submitMoons({3, 4});
    const Barrier submitting = blockFinalSubmit();

    auto ending = std::async(std::launch::async, [this] { manager = nullptr; });
    EXPECT_TRUE(log.waitFor("abort super moon request thread req:4"));
    EXPECT_THAT(adapter.requests(DAK_CMD_DESTROY), IsEmpty());
    submitting.open();
    ending.wait();

    EXPECT_THAT(adapter.submittedIds(), ElementsAre(3, 1, 2));
}

}  // namespace
}  // namespace qim::test
