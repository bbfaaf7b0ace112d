// Fusion requests come in pairs, and each goes to the adapter with the inputs of both.
#include <future>
#include <string>

#include "tests/entrance/RawFrames.h"
#include "tests/support/EntranceTest.h"
#include "tests/support/LogCapture.h"

namespace qim::test {
namespace {

using testing::FieldsAre;
using testing::SizeIs;
using testing::UnorderedElementsAre;

class FusionTest : public EntranceTest {
protected:
    // Both go to the adapter, and stay there until they are released. Returns the first.
    Request submitHeldPair(Request first, const Request& second) {
        // The hold must come before the second submission, because that is what sends both
        // requests out.
        adapter.holdResults();
        submit(RAWPROC_NODE, first);
        submit(RAWPROC_NODE, second);
        return first;
    }

    // The result of `id` has come, and waits in its place for the adapter to be done with its images.
    void expectWaiting(uint32_t id) {
        // The log line proves that the result has arrived. Without it, the empty list of
        // completions could just mean that the result is still on its way. A failed ASSERT leaves
        // this method alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(log.waitFor("req:" + std::to_string(id) + " waits for its images to come back"));
        EXPECT_THAT(completions(), IsEmpty());
    }

    // Captures from the start of each test, so a line that was logged before expectWaiting is
    // called is still found.
    LogCapture log;

    // Shows that no half of a pair is left behind. If one were, request 100 would complete it and
    // go out at once, and 101 would be left waiting, so the check after the first submission would
    // fail.
    void expectNextTwoArePaired() {
        adapter.behaveNormally();
        adapter.forgetCalls();
        const Request first = fusionRequest(100);
        submit(RAWPROC_NODE, first);
        EXPECT_THAT(adapter.submittedIds(), IsEmpty());
        submit(RAWPROC_NODE, fusionRequest(101));
        ASSERT_THAT(adapter.submittedIds(), ElementsAre(100, 101));
        EXPECT_THAT(waitForAnswer(101), Succeeded(101));
    }
};

TEST_F(FusionTest, EachRequestOfAPairCarriesTheInputsOfBothAndItsOwnOutputs) {
    const Request first = fusionRequest(1);
    const Request second = fusionRequest(2);
    // Moves the second request's raw algorithms to its YUV list and puts "denoise" in their place.
    // The two must still be paired, and each is sent with its own raw names.
    second->yuvAlgoNames = std::exchange(second->rawAlgoNames, {"denoise"});

    ASSERT_TRUE(submit(RAWPROC_NODE, first));
    ASSERT_TRUE(submit(RAWPROC_NODE, second));

    EXPECT_THAT(waitForCompletions(2), ElementsAre(Succeeded(1), Succeeded(2)));
    for (const Request& own : {first, second}) {
        const QIMRequestInterface submitted = adapter.request(own->requestId);
        const DAKRequestParams& sent = submitted.request;
        EXPECT_EQ(sent.requestType, 2U);
        EXPECT_EQ(sent.algoNames, own->rawAlgoNames);
        EXPECT_THAT(sent.nodeSceneNames, IsEmpty());
        EXPECT_THAT(submitted.adapterMetadata.staticMetadataList, SizeIs(2));
        // Both jobs carry the same four inputs in order of submission. The buffer type tells whose
        // they are: 0 for those of the first request, 1 for those of the second.
        EXPECT_EQ(fds(sent.inputFrame),
                  fds({first.inputs[0], first.inputs[1], second.inputs[0], second.inputs[1]}));
        EXPECT_THAT(bufferTypes(sent.inputFrame), ElementsAre(0, 0, 1, 1));
        ASSERT_EQ(fds(sent.outputFrame), fds(own.outputs));
        // The output is marked by the same scheme: request 1 gives type 0 and request 2 gives type
        // 1.
        EXPECT_THAT(bufferTypes(sent.outputFrame), ElementsAre(own->requestId - 1));
        EXPECT_THAT(formatSizeStrideScanlineAndBytes(sent.outputFrame[0]),
                    FieldsAre(18, 208, 64, 56, 7616, 7616));
    }
    expectNextTwoArePaired();
}

TEST_F(FusionTest, RequestWithoutAPhysicalCameraGoesWithoutStaticMetadata) {
    const Request second = fusionRequest(2);
    second->physicalCameraIds.clear();

    submit(RAWPROC_NODE, fusionRequest(1));
    submit(RAWPROC_NODE, second);

    // An ordinary pair has two entries in each list, as the test above shows. Without the second
    // camera, request 1 keeps one entry, and request 2 gets none, not even that of its partner.
    EXPECT_THAT(adapter.request(1).adapterMetadata.staticMetadataList, SizeIs(1));
    EXPECT_THAT(adapter.request(2).adapterMetadata.staticMetadataList, IsEmpty());
}

TEST_F(FusionTest, EntrancesPairTheirOwnRequests) {
    const auto otherManager = std::make_shared<AlgoUtils::AlgoManager>();
    const std::shared_ptr<IAlgoEntrance> other = otherManager->getAlgoEntrance(RAWPROC_NODE);

    // Request 1 waits in its own entrance while 11 and 12 fill the other one and go out. A place
    // shared by all entrances would have paired 1 with 11.
    submit(RAWPROC_NODE, fusionRequest(1));
    submit(*other, fusionRequest(11));
    submit(*other, fusionRequest(12));
    submit(RAWPROC_NODE, fusionRequest(2));

    ASSERT_THAT(adapter.submittedIds(), ElementsAre(11, 12, 1, 2));
    EXPECT_THAT(waitForCompletions(4),
                UnorderedElementsAre(Succeeded(1), Succeeded(2), Succeeded(11), Succeeded(12)));
}

TEST_F(FusionTest, NeitherRequestOfAPairIsAnsweredWhileTheAdapterHasTheOther) {
    const Request first = submitHeldPair(fusionRequest(1), fusionRequest(2));

    adapter.release(1);

    ASSERT_NO_FATAL_FAILURE(expectWaiting(1));
    // The job of request 2 also reads the inputs of request 1, so they may not be released before
    // that job has ended.
    EXPECT_EQ(first.inputs[0]->history().releaseCount, 0U);
    adapter.release(2, Fate::FAIL);
    // The failure of one does not spread to the other: request 1 keeps the success that it was
    // waiting with.
    EXPECT_THAT(waitForCompletions(2), ElementsAre(Succeeded(1), Failed(2)));
}

TEST_F(FusionTest, ResultsThatWaitForAPartnerKeepTheirOrder) {
    submitHeldPair(fusionRequest(1), fusionRequest(2));
    // A plain request without a partner. Its result comes after that of request 1 and queues
    // behind it, so it is answered second, although nothing of its own holds it back.
    submit(RAWPROC_NODE, {3});

    adapter.release(1);
    adapter.release(3);
    ASSERT_NO_FATAL_FAILURE(expectWaiting(1));
    adapter.release(2);

    EXPECT_THAT(waitForCompletions(3), ElementsAre(Succeeded(1), Succeeded(3), Succeeded(2)));
}

Request survivingFusionRequest(uint32_t id) {
    Request request = fusionRequest(id);
    request->requestKind = IAlgoEntrance::AlgoRequestData::SURVIVES_FLUSH;
    return request;
}

TEST_F(FusionTest, PairThatSurvivesAFlushIsStillAnsweredTogether) {
    const Request first = submitHeldPair(survivingFusionRequest(1), survivingFusionRequest(2));
    // The flush neither answers the two nor breaks the tie between them, so the result of the
    // first must still wait for the second.
    entrance(RAWPROC_NODE)->flush(-1);

    adapter.release(1);

    ASSERT_NO_FATAL_FAILURE(expectWaiting(1));
    EXPECT_EQ(first.inputs[0]->history().releaseCount, 0U);
    adapter.release(2);
    EXPECT_THAT(waitForCompletions(2), ElementsAre(Succeeded(1), Succeeded(2)));
}

TEST_F(FusionTest, HeldRequestThatSurvivesAFlushWaitsOnForItsPartner) {
    // A single fusion request has not gone to the adapter yet; the entrance itself keeps it. The
    // flush must leave it in that place, or request 2 would start a new pair and wait in vain.
    submit(RAWPROC_NODE, survivingFusionRequest(1));
    entrance(RAWPROC_NODE)->flush(-1);
    EXPECT_THAT(completions(), IsEmpty());

    submit(RAWPROC_NODE, fusionRequest(2));

    EXPECT_THAT(adapter.submittedIds(), ElementsAre(1, 2));
    EXPECT_THAT(waitForCompletions(2), ElementsAre(Succeeded(1), Succeeded(2)));
}

// A request that survives a flush may come while the flush runs, and pair with the one that it is answering.
TEST_F(FusionTest, RequestThatAFlushAnswersWhileItsPairGoesOutWaitsForTheAdapter) {
    const Barrier aborting;
    // The barrier is captured by copy, and the copy works on the same state, so the test can open
    // it from outside. Processing is held, and the abort goes through once the barrier lets it.
    adapter.decide([aborting](const QIMRequestInterface& submitted) {
        if (submitted.request.commandType == DAK_CMD_ABORT) {
            aborting.arriveAndWait();
        }
        return adapter::isProcessing(submitted) ? Fate::HOLD : Fate::PROCESS;
    });
    submit(RAWPROC_NODE, fusionRequest(1));
    auto flushing = std::async(std::launch::async, [this] { entrance(RAWPROC_NODE)->flush(-1); });
    ASSERT_TRUE(aborting.waitForArrivals());

    // The flush stands still in the adapter. This request completes the pair of request 1, which
    // the flush is about to fail, and sends both out.
    ASSERT_TRUE(submit(RAWPROC_NODE, survivingFusionRequest(2)));
    aborting.open();
    // Gives the flush every chance to answer request 1 too early before the completions are
    // checked.
    flushing.wait();

    EXPECT_THAT(adapter.submittedIds(), ElementsAre(1, 2));
    EXPECT_THAT(completions(), IsEmpty());
    // Request 1 now comes back with a good result but is failed, since the flush had already taken
    // it. Its partner succeeds.
    adapter.release(1);
    adapter.release(2);
    EXPECT_THAT(waitForCompletions(2), ElementsAre(Failed(1), Succeeded(2)));
}

TEST_F(FusionTest, RequestThatTheAdapterRefusesFails) {
    adapter.decide([](const QIMRequestInterface& submitted) {
        // Refuses the job of request 1 and nothing else. The other job is still sent, and succeeds
        // with the inputs of both.
        return submitted.request.requestId == 1 ? Fate::REFUSE : Fate::PROCESS;
    });

    submit(RAWPROC_NODE, fusionRequest(1));
    submit(RAWPROC_NODE, fusionRequest(2));

    EXPECT_THAT(waitForCompletions(2), ElementsAre(Failed(1), Succeeded(2)));
}

TEST_F(FusionTest, MissingImageFailsThePairAndTheNextIsNotShifted) {
    const Request withoutInput = fusionRequest(1);
    withoutInput.inputs[1]->setImageBuffer(nullptr);
    const Request withoutOutput = fusionRequest(4);
    withoutOutput.outputs[0]->setImageBuffer(nullptr);

    // A request that cannot be used still takes its place in the pair. Request 2 is accepted but
    // fails along with 1, then 3 waits and fails when 4 arrives without its output. If 1 were just
    // skipped, 2 would pair with 3.
    EXPECT_FALSE(submit(RAWPROC_NODE, withoutInput));
    EXPECT_TRUE(submit(RAWPROC_NODE, fusionRequest(2)));
    EXPECT_TRUE(submit(RAWPROC_NODE, fusionRequest(3)));
    EXPECT_FALSE(submit(RAWPROC_NODE, withoutOutput));

    EXPECT_THAT(waitForCompletions(4), ElementsAre(Failed(1), Failed(2), Failed(3), Failed(4)));
    expectNextTwoArePaired();
}

TEST_F(FusionTest, FlushTakesTheHeldRequestOutOfItsPair) {
    submit(RAWPROC_NODE, fusionRequest(1));

    entrance(RAWPROC_NODE)->flush(-1);

    EXPECT_THAT(completions(), ElementsAre(Failed(1)));
    // The flush has left the entrance idle, so it is configured again before the next pair is
    // tried.
    configure(RAWPROC_NODE);
    expectNextTwoArePaired();
}

TEST_F(FusionTest, HeldRequestEndsWithItsEntrance) {
    Request held = fusionRequest(1);
    submit(RAWPROC_NODE, held);
    // Takes the test's own pointer away and keeps a weak one. From here on the request lives only
    // as long as the entrance holds it, so an expired pointer proves that teardown let it go.
    const std::weak_ptr watched = std::exchange(held.data, nullptr);

    manager->uninit();

    EXPECT_TRUE(watched.expired());
    configure(RAWPROC_NODE);
    expectNextTwoArePaired();
}

}  // namespace
}  // namespace qim::test
