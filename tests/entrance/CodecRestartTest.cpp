// When the codec fails as a whole, its requests fail and it is rebuilt.
#include <future>

#include "tests/entrance/CompressingEntrance.h"

namespace qim::test {
namespace {

using testing::Contains;
using testing::Not;
using testing::SizeIs;
using testing::UnorderedElementsAre;

constexpr const char* kRestarted = "codec restarted successfully";
constexpr const char* kGivenUp = "exceeded max retries (3), giving up";

class CodecRestartTest : public CompressingEntrance {
protected:
    // On the calling thread, and also when there is no client to do it.
    void reportFatalError() {
        std::dynamic_pointer_cast<MC2Client::McodecListener>(entrance(RTYP_NODE))
            ->onDecodeError(MC2Client::FATAL_ERROR_ID);
    }

    // An error that meets a restart under way is dropped, so it takes as many as it takes.
    bool keepFailingUntil(const char* line, size_t times) {
        return eventually([&] {
            reportFatalError();
            return log.count(line) >= times;
        });
    }

    // A restart keeps its entrance alive.
    void TearDown() override {
        manager = nullptr;
        waitForTeardown();
        CompressingEntrance::TearDown();
    }
};

TEST_F(CodecRestartTest, FatalErrorFailsEveryEncodedRequestAndOneRestartFollows) {
    adapter.holdResults();
    codec.treat(CodecOp::DECODE, CodecFate::HOLD);
    for (const uint32_t id : {1, 2, 3}) {
        submitVideo(id);
        ASSERT_TRUE(waitForEncoded(id));
    }
    adapter.release(2);
    adapter.release(3);
    ASSERT_THAT(codec.calls(CodecOp::DECODE, 2), SizeIs(2));
    const Barrier creating = codec.blockIn(CodecOp::CREATE);

    reportFatalError();
    ASSERT_TRUE(creating.waitForArrivals());
    reportFatalError();
    EXPECT_FALSE(submit(RTYP_NODE, makeVideoRequest(4)));

    EXPECT_THAT(waitForCompletions(4), ElementsAre(Failed(2), Failed(3), Failed(1), Failed(4)));
    EXPECT_EQ(log.count("sending error for pending decode reqId"), 2U);
    EXPECT_EQ(log.count("sending error for pending encoder reqId"), 1U);
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_WARN, "codec restart already in progress"));

    codec.forgetCalls();
    creating.open();
    ASSERT_TRUE(log.waitFor(kRestarted));
    EXPECT_THAT(codec.ops(),
                ElementsAre(CodecOp::INIT, CodecOp::SET_LISTENER, CodecOp::CONFIGURE, CodecOp::START));
    EXPECT_TRUE(log.contains("begin attempt 1/3 (w=64 h=48 fmt=17 livePhoto=0)"));
    adapter.release(1);
    expectCompressionWorks(5);
}

TEST_F(CodecRestartTest, CodecThatFailsBeforeItsFirstFrameIsLeftForThatFrameToStart) {
    configure(RTYP_NODE);

    host::raiseFatalCodecError(CodecOp::ENCODE);

    ASSERT_TRUE(log.waitFor("no saved config params, leaving codec INITIALIZED"));
    EXPECT_THAT(codec.calls(CodecOp::CONFIGURE), IsEmpty());
    expectCompressionWorks(1);
}

TEST_F(CodecRestartTest, GivesUpAfterThreeFailedAttemptsUntilAFlush) {
    uint32_t id = 0;
    for (const CodecOp refused : {CodecOp::CREATE, CodecOp::CONFIGURE}) {
        expectCompressionWorks(++id);
        codec.treat(refused, CodecFate::REFUSE);
        codec.forgetCalls();
        log.clear();

        ASSERT_TRUE(keepFailingUntil(kGivenUp, 1));

        EXPECT_THAT(codec.calls(CodecOp::CREATE), SizeIs(3));
        EXPECT_FALSE(submit(RTYP_NODE, makeVideoRequest(++id)));
        EXPECT_THAT(waitForAnswer(id), Failed(id));
        codec.behaveNormally();
        entrance(RTYP_NODE)->flush(-1);
        configure(RTYP_NODE);
    }
}

TEST_F(CodecRestartTest, RestartsThatSucceedDoNotCountHoweverManyThreadsAskForThem) {
    expectCompressionWorks(1);

    auto otherSide = std::async(std::launch::async, [this] { return keepFailingUntil(kRestarted, 10); });

    EXPECT_TRUE(keepFailingUntil(kRestarted, 10));
    EXPECT_TRUE(otherSide.get());
}

TEST_F(CodecRestartTest, ClientThatFailsWhileItsOwnRestartEndsIsRebuiltInTurn) {
    expectCompressionWorks(1);
    const Barrier starting = codec.blockIn(CodecOp::START);
    reportFatalError();
    ASSERT_TRUE(starting.waitForArrivals());

    // The client that the restart has just built fails before the restart is over.
    reportFatalError();
    starting.open();

    EXPECT_TRUE(log.waitFor(kRestarted, 2));
    EXPECT_EQ(log.count("begin attempt 1/3"), 2U);
    expectCompressionWorks(2);
}

TEST_F(CodecRestartTest, FramesThatTheBrokenCodecStillTookFailToo) {
    adapter.holdResults();
    codec.treat(CodecOp::ENCODE, CodecFate::HOLD);
    submitVideo(1);
    const Barrier draining = codec.blockIn(CodecOp::REMOVE_ENCODED);
    host::raiseFatalCodecError(CodecOp::DECODE);
    ASSERT_TRUE(draining.waitForArrivals());
    const Barrier dropping = codec.blockIn(CodecOp::FLUSH);
    submitVideo(2);
    submitVideo(3);
    draining.open();
    // The broken codec still encodes them; until it does, their own jobs may read their camera images.
    ASSERT_TRUE(waitForEncoded(2));
    ASSERT_TRUE(waitForEncoded(3));
    ASSERT_TRUE(dropping.waitForArrivals());

    adapter.release(1);
    adapter.release(2);  // Its result finds no client.
    // Until the broken codec has been flushed, it may still be reading the first frame; the others wait
    // behind it.
    ASSERT_TRUE(log.waitFor("req:1 waits for its images to come back"));
    EXPECT_THAT(completions(), IsEmpty());
    dropping.open();

    // The second's failure comes from the decoder and the third's from the flush, in either order.
    const std::vector<Completion> answers = waitForCompletions(3);
    ASSERT_THAT(answers, UnorderedElementsAre(Failed(1), Failed(2), Failed(3)));
    EXPECT_THAT(answers.front(), Failed(1));
}

// The failed client may never report on the frames it holds; they come back once it has been flushed.
TEST_F(CodecRestartTest, FailureWhileCompressionIsOffLetsTheClientGoWithWhatItHeld) {
    codec.treat(CodecOp::ENCODE, CodecFate::HOLD);
    submitVideo(1);
    ASSERT_THAT(codec.calls(CodecOp::ENCODE, 1), SizeIs(1));
    config.enableBufCompress = 0;
    configure(RTYP_NODE);

    host::raiseFatalCodecError(CodecOp::ENCODE);

    EXPECT_THAT(waitForAnswer(1), Failed(1));
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_WARN, "bufCompress not enabled or wrong node, abort"));
    EXPECT_TRUE(eventually([] { return host::liveCodecClients() == 0; }));
}

TEST_F(CodecRestartTest, RestartThatWaitedBehindAFlushLeavesTheCodecDown) {
    expectCompressionWorks(1);
    codec.decide([this](const CodecCall& call) {
        if (call.op == CodecOp::FLUSH) {
            reportFatalError();
        }
        return CodecFate::PROCEED;
    });

    entrance(RTYP_NODE)->flush(-1);

    manager = nullptr;
    waitForTeardown();
    EXPECT_THAT(codec.calls(CodecOp::CREATE), SizeIs(1));
}

TEST_F(CodecRestartTest, EntranceThatIsLetGoDuringARestartEndsAfterIt) {
    expectCompressionWorks(1);
    const Barrier creating = codec.blockIn(CodecOp::CREATE);
    host::raiseFatalCodecError(CodecOp::ENCODE);
    ASSERT_TRUE(creating.waitForArrivals());

    manager = nullptr;
    EXPECT_EQ(adapter::clientCount(), 1U);
    creating.open();

    waitForTeardown();
    EXPECT_TRUE(log.contains(kRestarted));
}

TEST_F(CodecRestartTest, AmidErrorsFromBothSidesEveryFrameFailsOrHasItsPicture) {
    constexpr uint32_t kFrames = 200;
    constexpr uint32_t kFramesPerError = 10;
    std::vector<Request> frames;
    for (uint32_t id = 1; id <= kFrames; ++id) {
        submit(RTYP_NODE, frames.emplace_back(makeVideoRequest(id)));
        if (id % kFramesPerError == 0) {
            waitForAnswer(id - 1);
            host::raiseFatalCodecError(CodecOp::ENCODE);
            reportFatalError();
        }
    }

    for (const Request& frame : frames) {
        const Completion answer = waitForAnswer(frame->requestId);
        EXPECT_TRUE(answer.status == IAlgoEntrance::STATUS_FAILED || hasItsPicture(frame))
            << "request " << frame->requestId;
    }
}

}  // namespace
}  // namespace qim::test
