// What happens to every request before it takes its road.
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "tests/entrance/RoadTest.h"

namespace qim::test {
namespace {

using IntakeTest = RoadTest;

// Reads the state letter that Linux prints after the bracketed thread name, where S is an
// interruptible sleep, such as a wait for a lock or for another thread to end. It needs the
// kernel's thread id, as gettid gives it, not a pthread handle. An id without such a thread opens
// no file, so the status stays empty and the answer is false.
bool isAsleep(pid_t thread) {
    std::string status;
    std::getline(std::ifstream("/proc/self/task/" + std::to_string(thread) + "/stat"), status);
    return status.find(") S ") != std::string::npos;
}

TEST_F(IntakeTest, AbortedRequestIsRefusedOnlyByTheRawAndYuvNodes) {
    // The echo node comes last, so the one request that is taken has id 3, and ids 1 and 2 belong
    // to the refused ones.
    for (const GRAPH_NODE_ID node : {RAWPROC_NODE, YUVPROC_NODE, YUVPROC_ECHO_NODE}) {
        const Request request = nextRequest();
        request->aborted = true;
        adapter.holdResults();

        EXPECT_EQ(submit(node, request), node == YUVPROC_ECHO_NODE);
        // The adapter holds its results, so only this flush can answer the request that was taken.
        // After a refusal it finds nothing, which is why no Failed(1) or Failed(2) shows up below:
        // a refused request gets no callback.
        entrance(node)->flush(-1);
    }

    EXPECT_THAT(adapter.submittedIds(), ElementsAre(3));
    EXPECT_THAT(completions(), ElementsAre(Failed(3)));
}

TEST_F(IntakeTest, NullRequestIsRefused) {
    EXPECT_FALSE(entrance(RTYP_NODE)->processRequest(nullptr));
}

// Results name a request by its id, so the second request would take the first one's answer, and hand the
// first one's images back while the adapter still fills them.
TEST_F(IntakeTest, RequestWhoseIdIsPendingIsRefused) {
    // Each row has its own id because the lists of submissions and completions are compared after
    // the loop, over all three nodes at once.
    const struct {
        GRAPH_NODE_ID node;
        uint32_t id;
    } rows[] = {{RTYP_NODE, 4241}, {RAWPROC_NODE, 4242}, {YUVPROC_NODE, 4243}};
    for (const auto& row : rows) {
        SCOPED_TRACE(rowName(row.node, 0));
        restart(row.node, 0);
        const LogCapture log(QIM_LOG_LEVEL_ERROR);
        // The first request has to be pending still when the second one arrives.
        adapter.holdResults();
        const Request first = makeRequest(row.id);
        const Request second = makeRequest(row.id);

        ASSERT_TRUE(submit(row.node, first));
        EXPECT_FALSE(submit(row.node, second));
        EXPECT_TRUE(log.contains("req:" + std::to_string(row.id) + " is refused")) << log;

        // The refusal must leave the first request's images alone. They go back once, after the
        // adapter's answer, and with the right pixels; the second request's images are not
        // released at all, as the entrance never took them.
        EXPECT_EQ(first.outputs[0]->releaseCount(), 0U);
        adapter.release(row.id);
        EXPECT_THAT(waitForAnswer(row.id), Succeeded(row.id));
        EXPECT_EQ(first.outputs[0]->releaseCount(), 1U);
        EXPECT_EQ(pixelsOf(first.outputs[0]), pixelsOf(first.inputs[0]));
        EXPECT_EQ(second.outputs[0]->releaseCount(), 0U);
    }

    EXPECT_THAT(adapter.submittedIds(), ElementsAre(4241, 4242, 4243));
    EXPECT_THAT(completions(), ElementsAre(Succeeded(4241), Succeeded(4242), Succeeded(4243)));
    EXPECT_THAT(lockedImages(), IsEmpty());
}

// A flush answers what it has taken without the request lock, and the request is pending until its answer
// has reached the framework: the adapter, which may still answer the first job late, would get a second one.
TEST_F(IntakeTest, RequestWhoseIdAFlushIsStillAnsweringIsRefused) {
    adapter.holdResults();
    const Barrier answering;
    const Request first = makeRequest(1);
    // Stops the flush inside the first answer. At that moment request 2 has been taken by the
    // flush but not yet answered, which is the state under test.
    first->callback = [&](const Completion&) { answering.arriveAndWait(); };
    ASSERT_TRUE(submit(RTYP_NODE, first));
    ASSERT_TRUE(submit(RTYP_NODE, makeRequest(2)));

    // The jthread joins when it goes out of scope, on the failure path too, so the barrier has to
    // be open before any return.
    std::jthread flush([&] { entrance(RTYP_NODE)->flush(-1); });
    if (!answering.waitForArrivals()) {
        answering.open();  // Else the flush's end would wait for ever.
        FAIL() << "the flush never answered request 1";
    }
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    const Request again = makeRequest(2);
    // A flush leaves this kind of request alone, so the flush in progress is no reason to turn it
    // away and only the pending id can be. Were it taken, the adapter would be sent a second job
    // 2.
    again->requestKind = IAlgoEntrance::AlgoRequestData::SURVIVES_FLUSH;
    EXPECT_FALSE(submit(RTYP_NODE, again));
    answering.open();
    flush.join();

    EXPECT_TRUE(log.contains("req:2 is refused")) << log;
    EXPECT_THAT(adapter.submittedIds(), ElementsAre(1, 2));
    EXPECT_THAT(completions(), ElementsAre(Failed(1), Failed(2)));
    EXPECT_EQ(again.outputs[0]->releaseCount(), 0U);
}

TEST_F(IntakeTest, RequestOnANodeWithoutARoadWaitsForAFlush) {
    submit(REALTIME_NODE, {1});
    submit(ALGO_QUERY_NODE, {2});
    EXPECT_THAT(completions(), IsEmpty());

    // Flushed in the reverse order of submission. The answers come as 2 and then 1, so each flush
    // answers for its own node only.
    entrance(ALGO_QUERY_NODE)->flush(-1);
    entrance(REALTIME_NODE)->flush(-1);

    EXPECT_THAT(completions(), ElementsAre(Failed(2), Failed(1)));
    EXPECT_THAT(adapter.submittedIds(), IsEmpty());
}

TEST_F(IntakeTest, RequestWithoutSettingsTakesEveryRoad) {
    const LogCapture log(QIM_LOG_LEVEL_WARN);
    config.sceneMode = SCENE_SOFTWARE_REPROCESS;

    for (const GRAPH_NODE_ID node : {RTYP_NODE, RTCPY_NODE, RAWPROC_NODE, YUVPROC_NODE}) {
        const Request request = nextRequest();
        request->settings = nullptr;

        EXPECT_TRUE(submit(node, request));
        EXPECT_THAT(waitForAnswer(request->requestId), Succeeded(request->requestId));
    }
    // One warning for each of the four nodes: missing settings are reported but fail nothing.
    EXPECT_EQ(log.count("meta is empty"), 4U) << log;
}

TEST_F(IntakeTest, LastNodeOfSomeVideosPutsItsWidestOutputFirst) {
    const struct {
        uint32_t scene;
        bool isLastNode;
        // Position i of the sent list holds the output that was at order[i]. With widths 32, 64
        // and 32, the order 1, 0, 2 sends 64, 32, 32: the widest moves to the front and the other
        // two keep their order.
        std::vector<size_t> order;
    } rows[] = {
        {0x1300, true, {1, 0, 2}},  {0x1301, true, {1, 0, 2}}, {0x802, true, {1, 0, 2}},
        {0x1300, false, {0, 1, 2}}, {0x1302, true, {0, 1, 2}},
    };
    uint32_t id = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(rowName(RTYP_NODE, row.scene));
        restart(RTYP_NODE, row.scene);
        Buffers outputs;
        for (const uint32_t width : {32, 64, 32}) {
            outputs.push_back(blankBuffer(streamOf(EXT_VIDEO_YUV_OUT, Format_YUV420NV21, width)));
        }
        const Request request = makeRequest(++id, {filledBuffer(streamOf(REAL_YUV_WIDE_OUT), 1)}, outputs);
        request->isLastNode = row.isLastNode;

        const std::vector<DAKFrameBuffer> frames = sent(RTYP_NODE, request).request.outputFrame;

        ASSERT_EQ(frames.size(), outputs.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            // The request's own list and the frames that the adapter sees must be reordered alike,
            // or an index would mean different images on the two sides. The local list still has
            // the order in which the outputs were made.
            EXPECT_EQ(request->outputBuffers[i], outputs[row.order[i]]);
            EXPECT_EQ(frames[i].fd[0], imageIn(outputs[row.order[i]])->fd());
        }
    }
}

TEST_F(IntakeTest, PortraitStyleFollowsTheLastOutput) {
    // The entrance writes the style into the request's own settings, so it is read back from there
    // after the request was sent. An empty result means that no tag was written, which differs
    // from a written 0.
    const auto styleFor = [&](GRAPH_NODE_ID node, uint32_t scene, const StreamIds& outputs) {
        restart(node, scene);
        const Request request = nextRequest({REAL_YUV_WIDE_OUT}, outputs);
        sent(node, request);
        return host::getTag<int32_t>(request->settings, TAMO_CONTROL_PORTRAIT_STYLE);
    };

    // Same two streams, other order: with stream 1 last the style is 31, with stream 5 last it is
    // 0. Without outputs there is no last one to go by, and nothing is written.
    EXPECT_THAT(styleFor(RTYP_NODE, 0x1801, {5, 1}), ElementsAre(31));
    EXPECT_THAT(styleFor(RTYP_NODE, 0x1801, {1, 5}), ElementsAre(0));
    EXPECT_THAT(styleFor(RTYP_NODE, 0x1801, {}), IsEmpty());
    EXPECT_THAT(styleFor(RTYP2_NODE, 0x1801, {1}), IsEmpty());
    EXPECT_THAT(styleFor(RTYP_NODE, 0x1800, {1}), IsEmpty());
}

TEST_F(IntakeTest, RealtimeNodesNoteInTheSettingsWhetherTheyAreLast) {
    // Reads the tag as soon as submit returns, so the note has to be written within that call and
    // not later on the way.
    const auto noteFor = [&](GRAPH_NODE_ID node, bool isLastNode) {
        const Request request = nextRequest();
        request->isLastNode = isLastNode;
        submit(node, request);
        return host::getTag<int32_t>(request->settings, QIM_PARAMETER_LAST_NODE);
    };

    EXPECT_THAT(noteFor(RTYP_NODE, false), ElementsAre(0));
    EXPECT_THAT(noteFor(RTCPY_NODE, true), ElementsAre(1));
    EXPECT_THAT(noteFor(COPY_NODE, true), IsEmpty());
}

TEST_F(IntakeTest, RequestGoesOnWhenTheNoteCannotBeWritten) {
    const LogCapture log;
    const Request readOnly = nextRequest();
    host::makeReadOnly(readOnly->settings);
    submit(RTYP_NODE, readOnly);

    // The tag is hidden only around the submit, during which the note is written, and shown again
    // because later tests look it up too.
    host::hideTag(QIM_PARAMETER_LAST_NODE);
    submit(RTYP_NODE, nextRequest());
    host::hideTag(QIM_PARAMETER_LAST_NODE, false);

    EXPECT_THAT(waitForCompletions(2), ElementsAre(Succeeded(1), Succeeded(2)));
    EXPECT_TRUE(log.contains("lastNode) fail")) << log;
    EXPECT_TRUE(log.contains("request(2) node(RtYpNode) unknown tag(")) << log;
}

TEST_F(IntakeTest, InterpolatedFrameOfAReprocessLosesItsInputs) {
    const auto inputsLeft = [&](uint32_t scene, int32_t memcFrame) {
        restart(RTYP_NODE, scene);
        const Request request = nextRequest();
        host::setTag(request->settings, QIM_PARAMETER_MEMC_FRAME, memcFrame);
        const DAKRequestParams params = sent(RTYP_NODE, request).request;
        EXPECT_EQ(params.outputFrame.size(), 1U);
        // The lock list has to shrink together with the inputs, since the two are matched by size.
        // The input that is dropped is not released either.
        EXPECT_EQ(request->inputNeedLock.size(), params.inputFrame.size());
        EXPECT_EQ(request.inputs[0]->releaseCount(), 0U);
        return params.inputFrame.size();
    };

    // Only scene 0x1600 with a frame value of 10 drops the input. The same scene with 9 and the
    // same value in scene 0x1700 both keep it.
    EXPECT_EQ(inputsLeft(0x1600, 10), 0U);
    EXPECT_EQ(inputsLeft(0x1600, 9), 1U);
    EXPECT_EQ(inputsLeft(0x1700, 10), 1U);
}

TEST_F(IntakeTest, RealtimeNodeKeepsItsResultThreadAndAnOfflineNodeStartsOnePerBurst) {
    const LogCapture log(QIM_LOG_LEVEL_DEBUG);
    for (const uint32_t round : {1, 2, 3}) {
        submit(RTCPY_NODE, {round});
        submit(COPY_NODE, {10 + round});
        waitForAnswer(round);
        // Waits until the copy node has run dry as many times as there were rounds. Without this
        // the next request could reach a result thread that is still alive, and fewer than three
        // would be started.
        ASSERT_TRUE(log.waitFor("[13] no inflight request", round));
    }

    EXPECT_EQ(log.count("[V_AlgoResult_RT] detach thread"), 1U);
    EXPECT_EQ(log.count("[V_AlgoResult_OL] detach thread"), 3U);
    EXPECT_EQ(completions().size(), 6U);
}

// Else teardown would wait for the new thread only, and the old one could outlive its entrance.
TEST_F(IntakeTest, ResultThreadThatLeftHasEndedBeforeTheNextOneStarts) {
    const LogCapture debugLines(QIM_LOG_LEVEL_DEBUG);
    const Barrier lastWords;
    std::atomic<int> threadsStarted = 0;
    // The hook runs on the thread that logs, so waiting in it holds the old result thread at its
    // last line: done with its work, but not ended. The hook is declared after the barrier and the
    // counter that it uses, and is therefore removed before they are destroyed.
    const host::HookScope listening = host::redirectLogs([&](const host::LogLine& line) {
        if (line.text.find("RS thread END") != std::string_view::npos) {
            lastWords.arriveAndWait();
        } else if (line.text.find("[V_AlgoResult_OL] detach thread") != std::string_view::npos) {
            ++threadsStarted;
        }
    });
    const std::shared_ptr<IAlgoEntrance> copy = entrance(COPY_NODE);
    submit(*copy, nextRequest());
    ASSERT_TRUE(lastWords.waitForArrivals());

    const Request next = nextRequest();
    std::atomic<pid_t> submitter = 0;
    const std::future<bool> submitted = std::async(std::launch::async, [&] {
        submitter = gettid();
        return submit(*copy, next);
    });
    // Ends on either outcome: a second thread was started too early, or the submitter sleeps
    // because it waits for the old one. While submitter is still 0 there is no such task, so
    // isAsleep says false and the polling goes on.
    EXPECT_TRUE(eventually([&] { return threadsStarted > 1 || isAsleep(submitter); }));
    EXPECT_EQ(threadsStarted, 1);
    lastWords.open();

    EXPECT_THAT(waitForAnswer(2), Succeeded(2));
}

TEST_F(IntakeTest, RequestWithoutACallbackIsCompletedAllTheSame) {
    const Request silent = nextRequest();

    EXPECT_TRUE(entrance(RTYP_NODE)->processRequest(silent.data));
    // Nothing reports the end of the silent request, so the answer to this second one is the sign
    // that its images can be checked.
    submit(RTYP_NODE, nextRequest());

    EXPECT_THAT(waitForAnswer(2), Succeeded(2));
    EXPECT_EQ(silent.outputs[0]->releaseCount(), 1U);
    EXPECT_THAT(lockedImages(), IsEmpty());
}

}  // namespace
}  // namespace qim::test
