// The framework's orders to stop work: flush, abort and clean.
#include <atomic>
#include <future>
#include <thread>
#include <tuple>

#include "config/VendorTags.h"
#include "tests/support/EntranceTest.h"

namespace qim::test {
namespace {

using testing::FieldsAre;

// The request id, the capture id, the frame flag, and each extra's type and value.
using Extras = std::map<std::string, std::pair<uint32_t, int64_t>>;
using Abort = std::tuple<uint64_t, uint64_t, uint64_t, Extras>;

// Both values need more than 32 bits: cut down to 32 they would read 1 and 2, so an abort that
// narrows them on its way to the adapter cannot match what the tests expect.
constexpr int64_t kCaptureId = 0x700000001;
constexpr int64_t kFrameFlag = 0x900000002;

Request makeCapture(uint32_t id) {
    Request request = makeRequest(id);
    request->captureFlag = true;
    host::setTag(request->settings, TAMO_CAPABILITY_CAPTURE_ID, kCaptureId);
    host::setTag(request->settings, TAMO_CONTROL_FRAME_FLAG, kFrameFlag);
    return request;
}

// A flush leaves this kind of request with the adapter instead of failing it, and lets new ones in
// while it runs. The one exception below is a survivor on ALGO_QUERY_NODE.
Request makeSurvivor(uint32_t id) {
    Request request = makeRequest(id);
    request->requestKind = 4;
    return request;
}

class FlushTest : public EntranceTest {
protected:
    // With results held, a request stays in the adapter until a test releases it or a flush
    // answers it. Otherwise a normal result could win the race, and there would be nothing left to
    // flush.
    FlushTest() { adapter.holdResults(); }

    std::future<bool> flushAside(GRAPH_NODE_ID node) {
        // The entrance is looked up on the calling thread, and just the flush runs on the new one.
        // The future's destructor waits for that flush, so a test that blocks it must open the
        // barrier before the future goes out of scope.
        return std::async(std::launch::async, [target = entrance(node)] { return target->flush(-1); });
    }

    // Those that have been sent since the last call.
    std::vector<Abort> takeAborts() {
        std::vector<Abort> aborts;
        // Picks the aborts by their command number out of everything that the adapter has
        // recorded. The extras are copied into a sorted map, so that a comparison does not depend
        // on the order in which they were put in.
        for (const QIMRequestInterface& sent : adapter.requests(DAK_COMMAND_TYPE{7})) {
            Extras extras;
            for (const auto& [key, extra] : sent.request.extraMap) {
                extras[key] = {extra.valueType, extra.value};
            }
            aborts.emplace_back(sent.request.requestId, sent.request.captureId, sent.request.frameFlag,
                                extras);
            EXPECT_NE(sent.request.clientContext, nullptr);
        }
        // This drops the record of the other commands too, so a test that also wants to see a
        // flush order has to look before it calls takeAborts.
        adapter.forgetCalls();
        return aborts;
    }
};

using AbortTest = FlushTest;

TEST_F(FlushTest, AnswersRealtimeRequestsInQueueOrderAfterTellingTheAdapter) {
    for (const GRAPH_NODE_ID node : {RTYP_NODE, RTYP2_NODE, RTYP3_NODE, RTRP_NODE}) {
        SCOPED_TRACE(node);
        // For a node numbered n the ids are 10n+1, 10n+2 and then 10n. The lowest id is submitted
        // last, so answers in queue order cannot be mistaken for answers in id order.
        const uint32_t first = 10 * node;
        Request capture = makeCapture(first + 1);
        // Runs inside the flush, on the thread that called it. At that moment the adapter must
        // have seen exactly one command, number 6: the order goes out before the first answer, and
        // even a capture causes no abort on these nodes.
        capture->callback = [this, flusher = std::this_thread::get_id()](const Completion&) {
            EXPECT_EQ(std::this_thread::get_id(), flusher);
            EXPECT_THAT(adapter.commands(), ElementsAre(6));
        };
        submit(node, capture);
        submit(node, {first + 2, first});
        // The completions of all nodes pile up in one list. Each round adds three, so this node's
        // answers start at 0, 3, 6 or 9.
        const auto earlier = std::ssize(completions());
        // Takes the submissions off the record, so that the callback and the check of the first
        // request below see just what the flush sends.
        adapter.forgetCalls();

        EXPECT_TRUE(entrance(node)->flush(-1));

        const std::vector<Completion> all = completions();
        EXPECT_THAT(std::vector(all.begin() + earlier, all.end()),
                    ElementsAre(Failed(first + 1), Failed(first + 2), Failed(first)));
        EXPECT_EQ(adapter.requests().at(0).request.clientContext, entrance(node)->getDakClient());
    }
}

TEST_F(FlushTest, AbortsTheOldestCaptureAndAnswersOfflineRequestsInIdOrder) {
    // The capture comes second but has the lowest id. The answers are sorted, 10, 11, 12, and the
    // abort names request 10 rather than 12, which was submitted first.
    submit(RAWPROC_NODE, {12});
    submit(RAWPROC_NODE, makeCapture(10));
    submit(RAWPROC_NODE, {11});

    entrance(RAWPROC_NODE)->flush(-1);

    EXPECT_THAT(completions(), ElementsAre(Failed(10), Failed(11), Failed(12)));
    EXPECT_THAT(adapter.requests(DAK_CMD_FLUSH), IsEmpty());
    EXPECT_THAT(takeAborts(), ElementsAre(Abort(10, kCaptureId, kFrameFlag,
                                                {{"abortType", {1, 1}}, {"recoverable", {1, 1}}})));
}

// Also a request that is no capture may be in the adapter, and its images go back with the flush.
TEST_F(FlushTest, AbortsAlsoWhenTheOldestIsNoCapture) {
    // The plain request 1 is older by id than the capture 2, so the abort names 1. That request
    // has neither of the two tags, and both values go out as 0.
    submit(YUVPROC_NODE, makeCapture(2));
    submit(YUVPROC_NODE, {1});

    entrance(YUVPROC_NODE)->flush(-1);

    EXPECT_THAT(completions(), ElementsAre(Failed(1), Failed(2)));
    EXPECT_THAT(takeAborts(), ElementsAre(FieldsAre(1, 0, 0, testing::_)));
}

TEST_F(FlushTest, ReadsNoMoreOfACapturesTagsThanThereIs) {
    const Request narrow = makeCapture(1);
    // The two tags are stored here as four bytes and one byte instead of eight. The reader has to
    // go by the size of the entry: eight bytes read from either would take in memory behind it,
    // and 701 or 3 would come out wrong.
    host::setTag(narrow->settings, TAMO_CAPABILITY_CAPTURE_ID, int32_t{701});
    host::setTag(narrow->settings, TAMO_CONTROL_FRAME_FLAG, uint8_t{3});
    const Request bare = makeCapture(2);
    // With no settings at all there is nothing to read, and the abort carries 0 for both values.
    bare->settings = nullptr;

    for (const Request& capture : {narrow, bare}) {
        // The flush of the first round leaves the entrance idle, so it is configured again for the
        // second capture.
        submit(*configure(YUVPROC_NODE), capture);
        entrance(YUVPROC_NODE)->flush(-1);
    }

    EXPECT_THAT(takeAborts(), ElementsAre(FieldsAre(1, 701, 3, testing::_), FieldsAre(2, 0, 0, testing::_)));
}

TEST_F(FlushTest, DoesNothingOnAnIdleEntranceThatOwesNoAnswer) {
    // Taken straight from the manager, the entrance has not been configured. The first flush finds
    // it empty, the second finds a survivor, which is no answer owed to a flush: both succeed
    // without an order to the adapter.
    const auto idle = manager->getAlgoEntrance(RTYP_NODE);
    EXPECT_TRUE(idle->flush(-1));
    submit(*idle, makeSurvivor(1));

    EXPECT_TRUE(idle->flush(-1));

    EXPECT_THAT(adapter.requests(DAK_CMD_FLUSH), IsEmpty());
    adapter.release(1);
    EXPECT_THAT(waitForAnswer(1), Succeeded(1));
}

// An entrance takes requests before its first configuration and after every flush.
TEST_F(FlushTest, AnswersWhatAnIdleEntranceTook) {
    const auto never = manager->getAlgoEntrance(RTYP_NODE);
    submit(*never, makeRequest(1));
    const auto flushed = entrance(RAWPROC_NODE);
    submit(*flushed, makeRequest(2));
    EXPECT_TRUE(flushed->flush(-1));
    submit(*flushed, makeCapture(3));
    // The flush of request 2 has already sent an abort of its own. It is forgotten here, so that
    // the commands below are those of the two flushes that follow.
    adapter.forgetCalls();

    EXPECT_TRUE(never->flush(-1));
    EXPECT_TRUE(flushed->flush(-1));

    // Request 2 was answered by the earlier flush, 1 by that of the entrance that was not
    // configured, and 3 by the second flush of the other.
    EXPECT_THAT(completions(), ElementsAre(Failed(2), Failed(1), Failed(3)));
    EXPECT_THAT(adapter.commands(), ElementsAre(DAK_CMD_FLUSH, DAK_CMD_ABORT));
    EXPECT_THAT(lockedImages(), IsEmpty());
    // Nothing is owed any more, so a further flush succeeds and the count stays at three.
    EXPECT_TRUE(never->flush(-1) && flushed->flush(-1));
    EXPECT_EQ(completions().size(), 3U);
}

// An adapter that will not give up its work may still write into the images, so they wait for its answer.
TEST_F(FlushTest, AnswersWhatTheAdapterKeepsOnceItLetsGo) {
    submit(RTYP_NODE, {1});
    submit(RAWPROC_NODE, makeCapture(2));
    // Set after both submissions, so the requests themselves are already held and just the flush
    // and the abort are refused.
    adapter.decide([](const QIMRequestInterface&) { return Fate::REFUSE; });
    const LogCapture log(QIM_LOG_LEVEL_ERROR);

    // The refusal shows in the log and not in the return value. The flush still counts as done,
    // while its answers are put off.
    EXPECT_TRUE(entrance(RTYP_NODE)->flush(-1));
    EXPECT_TRUE(entrance(RAWPROC_NODE)->flush(-1));

    EXPECT_THAT(log.messages(), ElementsAre("flush dak fail", "abort dak fail"));
    EXPECT_THAT(completions(), IsEmpty());
    // Even a normal result ends as a failure now, because the flush has already decided the
    // outcome. The result serves to show that the adapter is done with the images.
    adapter.release(1);
    EXPECT_THAT(waitForAnswer(1), Failed(1));
    adapter.release(2, Fate::FAIL);
    EXPECT_THAT(waitForAnswer(2), Failed(2));
    EXPECT_THAT(lockedImages(), IsEmpty());
}

TEST_F(FlushTest, ReleasesARequestThatHasNoCallback) {
    config.sceneMode = SCENE_SAT_VIDEO;
    // Goes to the entrance directly and not through submit, so that the request keeps no callback.
    // That two images are locked first gives the empty list after the flush its meaning.
    ASSERT_TRUE(entrance(RTYP_NODE)->processRequest(makeRequest(1).data));
    ASSERT_EQ(lockedImages().size(), 2U);

    EXPECT_TRUE(entrance(RTYP_NODE)->flush(-1));

    EXPECT_THAT(lockedImages(), IsEmpty());
}

TEST_F(FlushTest, LateResultIsDroppedAndTheEntranceWorksOn) {
    submit(YUVPROC_NODE, {1});
    entrance(YUVPROC_NODE)->flush(-1);

    // Request 1 has been answered by the flush. A second answer to it would stand between the two
    // that are expected at the end.
    adapter.release(1, Fate::FAIL);
    submit(*configure(YUVPROC_NODE), makeRequest(2));
    adapter.release(2);

    EXPECT_THAT(waitForCompletions(2), ElementsAre(Failed(1), Succeeded(2)));
}

TEST_F(FlushTest, NeitherAnswersNorRefusesASurvivor) {
    submit(RTYP_NODE, makeSurvivor(1));
    const Barrier answering;
    const Request flushed = makeRequest(2);
    // Stops the flush in the middle of its answers, which lets the test submit from its own thread
    // while the entrance is still flushing.
    flushed->callback = [&](const Completion&) { answering.arriveAndWait(); };
    submit(RTYP_NODE, flushed);

    // A flush holds no lock while it answers, so the framework's other threads go on meanwhile.
    std::jthread flush([&] { entrance(RTYP_NODE)->flush(-1); });
    if (!answering.waitForArrivals()) {
        answering.open();  // Else the flush's end would wait for ever.
        FAIL() << "the flush never answered request 2";
    }
    EXPECT_FALSE(submit(RTYP_NODE, makeRequest(3)));
    EXPECT_TRUE(submit(RTYP_NODE, makeSurvivor(4)));
    answering.open();
    // The flush has to be over before the survivors are released, so that the failure of request 2
    // is sure to come first.
    flush.join();
    adapter.release(1);
    adapter.release(4);

    EXPECT_THAT(waitForCompletions(3), ElementsAre(Failed(2), Succeeded(1), Succeeded(4)));
}

// Only a flush answers a request on a node that no road leads on from, and a survivor is no exception.
TEST_F(FlushTest, AnswersASurvivorThatNoRoadLeadsOnFrom) {
    submit(ALGO_QUERY_NODE, makeSurvivor(1));
    submit(ALGO_QUERY_NODE, makeRequest(2));

    entrance(ALGO_QUERY_NODE)->flush(-1);

    EXPECT_THAT(waitForCompletions(2), UnorderedElementsAre(Failed(1), Failed(2)));
}

TEST_F(FlushTest, ResultThatOvertakesItIsTheOnlyAnswer) {
    submit(RAWPROC_NODE, makeCapture(1));
    submit(RAWPROC_NODE, {2});
    const Barrier aborting = adapter.blockIn(DAK_CMD_ABORT);
    auto flushed = flushAside(RAWPROC_NODE);
    EXPECT_TRUE(aborting.waitForArrivals());

    adapter.sendFinal({1});
    // The result must have been delivered before the barrier opens. Otherwise the flush could go
    // on first and fail request 1 itself.
    waitForAnswer(1);
    aborting.open();

    EXPECT_TRUE(flushed.get());
    EXPECT_THAT(completions(), ElementsAre(Succeeded(1), Failed(2)));
}

TEST_F(FlushTest, SecondFlushFailsWhileTheFirstRuns) {
    submit(RTYP_NODE, {1});
    const Barrier flushing = adapter.blockIn(DAK_CMD_FLUSH);
    auto first = flushAside(RTYP_NODE);
    EXPECT_TRUE(flushing.waitForArrivals());
    // Starts once the first flush is inside the adapter, so the lines that it catches come from
    // the second one, which is refused at once and does not wait.
    const LogCapture log(QIM_LOG_LEVEL_ERROR);

    EXPECT_FALSE(entrance(RTYP_NODE)->flush(-1));
    flushing.open();

    EXPECT_TRUE(first.get());
    EXPECT_THAT(log.messages(), ElementsAre("FSM: as-is:(3), to-be(4)", "checkFSM fail"));
    EXPECT_THAT(completions(), ElementsAre(Failed(1)));
}

// Both flushes find the entrance configured, and wait for the request that is being submitted.
TEST_F(FlushTest, OnlyOneOfTwoWaitingFlushesRuns) {
    // The count of started threads tells that both are about to call flush, not that both wait
    // inside it. One round could therefore miss the race, and twenty make a hit likely.
    constexpr uint32_t kRounds = 20;
    for (uint32_t id = 1; id <= kRounds; ++id) {
        const auto target = configure(RTYP_NODE);
        const Barrier submitting = adapter.blockIn(DAK_CMD_PROCESS, Fate::FORGET);
        const std::jthread framework([&] { submit(RTYP_NODE, {id}); });
        ASSERT_TRUE(submitting.waitForArrivals());
        Recording<int> started;
        const auto flush = [&] {
            started.add(0);
            target->flush(-1);
        };
        const std::jthread first(flush);
        const std::jthread second(flush);
        started.waitFor(2);
        // Has to open before the round ends, since the threads are joined there and all of them
        // wait for this submission.
        submitting.open();
    }

    // One flush order and one answer for each round. A second flush that got through in just one
    // of them would make it 21 orders.
    EXPECT_EQ(adapter.requests(DAK_CMD_FLUSH).size(), kRounds);
    EXPECT_EQ(completions().size(), kRounds);
}

// Both find the entrance idle and owing an answer: one flush answers, the other is refused.
TEST_F(FlushTest, OnlyOneOfTwoFlushesOfAnIdleEntranceRuns) {
    const auto idle = manager->getAlgoEntrance(RTYP_NODE);
    submit(*idle, makeRequest(1));
    const Barrier flushing = adapter.blockIn(DAK_CMD_FLUSH);
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    const auto flush = [idle] { return idle->flush(-1); };
    auto first = std::async(std::launch::async, flush);
    auto second = std::async(std::launch::async, flush);

    // The loser must be refused while the winner is still in the adapter. Were the barrier opened
    // earlier, the second flush could find an idle entrance that owes nothing, and succeed as
    // well.
    EXPECT_TRUE(flushing.waitForArrivals() && log.waitFor("checkFSM fail"));
    flushing.open();

    // Either thread may win, so the results are only required to differ.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(adapter.requests(DAK_CMD_FLUSH).size(), 1U);
    EXPECT_THAT(completions(), ElementsAre(Failed(1)));
}

TEST_F(AbortTest, NamesTheOldestRequestThatIsNoEchoAndAnswersNone) {
    const Request echo = makeRequest(1);
    echo->rawAlgoNames = {"echo"};
    submit(RAWPROC_NODE, echo);
    submit(RAWPROC_NODE, makeCapture(5));
    // Request 2 has a lower id than 5 but came later. Both aborts name 5, so age goes by the order
    // of submission here, and the echo at the front is passed over.
    submit(RAWPROC_NODE, {2});
    const auto raw = entrance(RAWPROC_NODE);

    EXPECT_TRUE(raw->abortCaptureRequest({.requestId = 5}, false));
    EXPECT_TRUE(raw->abortCaptureRequest({}, true));

    // The second argument picks the abort type: false sends 1 and true sends 0. Unlike the abort
    // of a flush, the value has type 0 and there is no "recoverable".
    EXPECT_THAT(takeAborts(), ElementsAre(Abort(5, kCaptureId, kFrameFlag, {{"abortType", {0, 1}}}),
                                          Abort(5, kCaptureId, kFrameFlag, {{"abortType", {0, 0}}})));
    EXPECT_THAT(completions(), IsEmpty());
}

TEST_F(AbortTest, SendsNothingOnOtherNodesOrBeforeTheRequestIsReached) {
    EXPECT_FALSE(entrance(YUVPROC_NODE)->abortCaptureRequest({}, false));
    submit(YUVPROC_NODE, {49});
    submit(YUVPROC_ECHO_NODE, {50});

    // Request 50 is not on this entrance, which has got no further than 49. The echo node does
    // have it, but sends no abort.
    EXPECT_FALSE(entrance(YUVPROC_NODE)->abortCaptureRequest({.requestId = 50}, false));
    EXPECT_FALSE(entrance(YUVPROC_ECHO_NODE)->abortCaptureRequest({.requestId = 50}, false));

    EXPECT_THAT(takeAborts(), IsEmpty());
}

TEST_F(AbortTest, FrameStaysRejectedThroughAZeroAndAFlush) {
    // Undoes the hold of the fixture, since request 34 has to run through to its result.
    adapter.behaveNormally();
    const auto raw = entrance(RAWPROC_NODE);
    // Nothing is queued yet, so there is nothing to abort and the call returns false. The frame
    // number is remembered all the same, and request 33 later fails without reaching the adapter.
    EXPECT_FALSE(raw->abortCaptureRequest({.frameNumber = 33}, false));
    raw->abortCaptureRequest({.frameNumber = 0}, false);
    raw->flush(-1);

    submit(RAWPROC_NODE, makeRequest(33));
    submit(RAWPROC_NODE, makeRequest(34));

    EXPECT_THAT(waitForCompletions(2), ElementsAre(Failed(33), Succeeded(34)));
    EXPECT_THAT(adapter.submittedIds(), ElementsAre(34));
}

// The flag orders nothing, so ThreadSanitizer sees the abort and the request as simultaneous.
TEST_F(AbortTest, MayRaceWithARequest) {
    const auto yuv = entrance(YUVPROC_NODE);
    std::atomic<bool> submitted = false;
    auto aborted = std::async(std::launch::async, [&] {
        return eventually([&] { return submitted.load(std::memory_order_relaxed); }) &&
               yuv->abortCaptureRequest({.frameNumber = 2}, true);
    });

    submit(YUVPROC_NODE, {1});
    // Set after submit has returned, so the abort finds request 1 in the queue and has something
    // to name.
    submitted.store(true, std::memory_order_relaxed);

    EXPECT_TRUE(aborted.get());
}

TEST_F(AbortTest, RegistryTellsTheRawNodeAndThenTheYuvNode) {
    submit(YUVPROC_NODE, {1});
    submit(RAWPROC_NODE, {2});
    adapter.refuse(DAK_CMD_ABORT);

    // A refusal by the adapter comes back to the caller as false.
    EXPECT_FALSE(entrance(RAWPROC_NODE)->abortCaptureRequest({}, false));
    adapter.forgetCalls();
    EXPECT_TRUE(manager->abortCaptureRequest({}, false));

    // Request 2 on the raw node is named before request 1 on the YUV node: the order is that of
    // the nodes, not of the ids.
    EXPECT_THAT(takeAborts(), ElementsAre(FieldsAre(2, 0, 0, testing::_), FieldsAre(1, 0, 0, testing::_)));
}

TEST_F(AbortTest, CleanFlushesBothCaptureNodesAndDropsTheCapture) {
    submit(RAWPROC_NODE, {2});
    // Makes the YUV entrance a shared one before it gets a request. The next test covers a clean
    // that meets one that is not shared.
    manager->getShareAlgoEntrance(YUVPROC_NODE);
    submit(YUVPROC_NODE, {1});

    EXPECT_TRUE(manager->cleanCaptureRequest(kCaptureId, 0));

    EXPECT_THAT(completions(), ElementsAre(Failed(2), Failed(1)));
    const Extras flushAbort = {{"abortType", {1, 1}}, {"recoverable", {1, 1}}};
    // First come the aborts of the two flushes, each naming a request and no capture. The last
    // names the capture and no request, with abort type 3.
    EXPECT_THAT(takeAborts(),
                ElementsAre(Abort(2, 0, 0, flushAbort), Abort(1, 0, 0, flushAbort),
                            Abort(0, kCaptureId, 0, {{"abortType", {1, 3}}, {"recoverable", {1, 1}}})));

    adapter.refuse(DAK_CMD_ABORT);
    EXPECT_FALSE(manager->cleanCaptureRequest(kCaptureId, 0));
}

TEST_F(AbortTest, CleanAnswersTheRequestsOfAYuvEntranceThatItReplaces) {
    adapter.holdResults();
    submit(YUVPROC_NODE, {1});

    EXPECT_TRUE(manager->cleanCaptureRequest(1, 0));

    EXPECT_THAT(completions(), ElementsAre(Failed(1)));
    // The node now has a shared entrance in place of the one that held request 1.
    EXPECT_TRUE(manager->getAlgoEntrance(YUVPROC_NODE)->isSharedClient());
}

// A thread that still holds the replaced entrance would leave its request to that entrance's end.
TEST_F(AbortTest, YuvEntranceThatCleanReplacesTakesNoMoreRequests) {
    const LogCapture log(QIM_LOG_LEVEL_WARN);
    std::shared_ptr<IAlgoEntrance> replaced = entrance(YUVPROC_NODE);
    adapter.holdResults();

    EXPECT_TRUE(manager->cleanCaptureRequest(1, 0));
    EXPECT_FALSE(submit(*replaced, makeRequest(1)));
    // Lets go of the test's hold on the old entrance. A request left inside would be reported at
    // its teardown, so the log is checked after this line.
    replaced = nullptr;

    EXPECT_TRUE(log.contains("the entrance is being replaced")) << log;
    EXPECT_FALSE(log.contains("unanswered at teardown")) << log;
    EXPECT_THAT(adapter.submittedIds(), IsEmpty());
    submit(YUVPROC_NODE, {2});
    adapter.release(2);
    EXPECT_THAT(waitForAnswer(2), Succeeded(2));
}

}  // namespace
}  // namespace qim::test
