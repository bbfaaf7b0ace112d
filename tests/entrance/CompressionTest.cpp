// Buffer compression: a video frame is encoded on arrival, and decoded into its outputs after its result.
#include <future>
#include <tuple>

#include "config/VendorTags.h"

#include "tests/entrance/CompressingEntrance.h"

namespace qim::test {
namespace {

using testing::FieldsAre;
using testing::SizeIs;
using CompressionTest = CompressingEntrance;

// Picks one field out of each recorded call and keeps the order of the calls, so a matcher can
// check a whole sequence at once. The member pointer also fixes the element type: three decodes
// read through &CodecCall::requestId may give {1, 2, 3}. No calls give an empty vector, which lets
// IsEmpty and ElementsAre report a missing call instead of a bad index.
template <typename Field>
std::vector<Field> each(Field CodecCall::*field, const std::vector<CodecCall>& calls) {
    std::vector<Field> values;
    for (const CodecCall& call : calls) {
        values.push_back(call.*field);
    }
    return values;
}

// The tuple holds copies of the three values, so FieldsAre can compare them together and a
// mismatch shows width, height and format side by side.
auto geometryOf(const CodecCall& call) {
    return std::tuple(call.width, call.height, call.format);
}

// Of three streams the second supplies the set-up. Its width of 1000 reaches INIT as 1024, its
// height of 720 is unchanged, and the format is its codecFormat of 77 and not the stream's own
// pixel format.
TEST_F(CompressionTest, CodecIsSetUpForTheFirstVideoStreamAndStartedByTheFirstFrame) {
    streams = {streamOf(REAL_YUV_WIDE_OUT), streamOf(REAL_YUV_WIDE_VIDEO_OUT, Format_YUV420NV21, 1000, 720),
               streamOf(REAL_YUV_VIDEO_OUT)};
    streams[1].codecFormat = 77;
    host::setTag(appSettings, TAMO_CONTROL_COMMON_LIVEPHOTO_ENABLE, uint8_t{1});
    configure(RTYP_NODE);
    // Configuring again must leave the existing codec alone: the list below still holds a single
    // CREATE, INIT and SET_LISTENER.
    configure(RTYP_NODE);
    ASSERT_THAT(codec.ops(), ElementsAre(CodecOp::CREATE, CodecOp::INIT, CodecOp::SET_LISTENER));
    EXPECT_THAT(geometryOf(codec.calls(CodecOp::INIT)[0]), FieldsAre(1024, 720, 77));
    EXPECT_EQ(codec.calls(CodecOp::INIT)[0].value, 1);
    // Drops the set-up calls, so that the next list starts with what the first frame causes.
    codec.forgetCalls();

    expectDecoded(submitVideo(1));
    expectDecoded(submitVideo(2));

    // CONFIGURE and START come once, ahead of the first ENCODE. The second frame finds a running
    // codec and adds just its own three calls.
    ASSERT_THAT(codec.ops(),
                ElementsAre(CodecOp::CONFIGURE, CodecOp::START,                                 //
                            CodecOp::ENCODE, CodecOp::SET_DECODER_OUT_STREAM, CodecOp::DECODE,  //
                            CodecOp::ENCODE, CodecOp::SET_DECODER_OUT_STREAM, CodecOp::DECODE));
    // CONFIGURE carries 64 by 48 and format 17, not the 1024 by 720 and 77 that INIT was given.
    EXPECT_THAT(geometryOf(codec.calls(CodecOp::CONFIGURE)[0]), FieldsAre(64, 48, 17));
}

// Each row gives the inputs, the builder type and the stream ids that ENCODE should see. A later
// suitable input wins over an earlier one, and an unsuitable last input is passed over, so the
// zoom's stream in second place leaves the first to be encoded. A request with nothing to encode
// must still succeed, with an empty list.
TEST_F(CompressionTest, EncodesTheLastFullSizeRealtimeYuvInputOfAVideoRequest) {
    const StreamInfo video = streamOf(REAL_YUV_WIDE_VIDEO_OUT);
    const struct {
        const char* name;
        std::vector<StreamInfo> inputs;
        uint32_t builderType;
        std::vector<uint64_t> encoded;
    } kCases[] = {
        {"the last of two", {video, streamOf(REAL_YUV_WIDE_OUT)}, 1, {REAL_YUV_WIDE_OUT}},
        {"not the zoom's stream", {video, streamOf(REAL_YUV_WIDE_INPLACE_SAT_OUT)}, 1, {video.streamId}},
        {"a preview request", {video}, 0, {}},
        {"raw pixels", {streamOf(video.streamId, Format_RawPlain16)}, 1, {}},
        {"an offline stream", {streamOf(OFF_R2Y_WIDE_SHORTEX_OUT)}, 1, {}},
        {"an external stream", {streamOf(EXT_VIDEO_YUV_OUT)}, 1, {}},
    };
    uint32_t id = 0;
    for (const auto& [name, inputs, builderType, expected] : kCases) {
        Buffers buffers;
        for (const StreamInfo& stream : inputs) {
            buffers.push_back(filledBuffer(stream, 1));
        }
        // The outputs are taken from an ordinary video request, so the rows differ only in their
        // inputs and builder type.
        const Request frame = makeRequest(++id, buffers, makeVideoRequest(0).outputs);
        frame->builderType = builderType;
        // Without this the ENCODE calls of earlier rows would be counted for this one too.
        codec.forgetCalls();

        ASSERT_TRUE(submit(RTYP_NODE, frame)) << name;

        EXPECT_THAT(waitForAnswer(id), Succeeded(id)) << name;
        std::vector<uint64_t> encoded;
        for (const CodecCall& call : codec.calls(CodecOp::ENCODE)) {
            encoded.push_back(call.streamInfo->streamId);
        }
        EXPECT_EQ(encoded, expected) << name;
    }
}

// Input 0 is the zoom's and input 1 gets encoded. Because the adapter holds its result, what is
// seen here is the state between the encoding and the answer: input 1 has lost its image, while
// input 0 is still locked.
TEST_F(CompressionTest, EncodingGivesBackEveryInputButTheZoomsOwn) {
    adapter.holdResults();
    const Request frame = makeRequest(1,
                                      {filledBuffer(streamOf(REAL_YUV_WIDE_INPLACE_SAT_OUT), 1),
                                       filledBuffer(streamOf(REAL_YUV_VIDEO_OUT, Format_YCBCR_420_888), 2)},
                                      makeVideoRequest(1).outputs);
    frame->builderType = IAlgoEntrance::AlgoRequestData::VIDEO_BUILDER;
    // The stream buffer drops its pointer once the picture is encoded, so the test keeps its own
    // to look at the image's descriptor afterwards.
    const ImagePtr cameraImage = frame.inputs[1]->getImageBuffer();

    ASSERT_TRUE(submit(RTYP_NODE, frame));

    // The image goes away some time after submit has returned, so this has to be polled for.
    ASSERT_TRUE(eventually([&] { return frame.inputs[1]->getImageBuffer() == nullptr; }));
    EXPECT_THAT(lockedImages(), ElementsAre("request 1 input 0: ALG_RT_IN"));
    EXPECT_EQ(cameraImage->getBufferDesc()->format, 17U);
    EXPECT_THAT(completions(), IsEmpty());
}

// The output has no image when it is submitted, yet the adapter gets its format, size and plane
// count. What an image would have to supply stays at zero: no descriptors and a stride of 0.
TEST_F(CompressionTest, OtherNodesHaveNoCodecButDescribeAnOutputWithoutImage) {
    ASSERT_TRUE(submit(RTYP2_NODE, makeVideoRequest(1)));

    const std::vector<DAKFrameBuffer> outputs = adapter.request(1).request.outputFrame;
    ASSERT_THAT(outputs, SizeIs(1));
    const DAKFrameBuffer& out = outputs[0];
    EXPECT_THAT(
        std::tuple(out.format, out.size, out.width, out.height, out.planeNum, out.fdNum, out.stride[0]),
        FieldsAre(1017, 208, 64, 48, 2, 0, 0));
    EXPECT_THAT(codec.ops(), IsEmpty());
}

// Two outputs are added to the usual one. The in-place one stays without an image, and the
// external one ends up with the same pixels as the first, although SET_DECODER_OUT_STREAM names
// only the first output's stream.
TEST_F(CompressionTest, OnlyMainOutputsGetThePicture) {
    Request frame = makeVideoRequest(1);
    for (const uint64_t streamId : {REAL_YUV_WIDE_INPLACE_SAT_OUT, EXT_VIDEO_YUV_OUT}) {
        // emplace_back returns a reference to the new element, so the very same buffer goes into
        // the request and into the test's own list, where its image can be checked later.
        frame->outputBuffers.push_back(
            frame.outputs.emplace_back(host::makeStreamBuffer(streamOf(streamId))));
    }

    ASSERT_TRUE(submit(RTYP_NODE, frame));

    expectDecoded(frame);
    EXPECT_EQ(frame.outputs[1]->getImageBuffer(), nullptr);
    EXPECT_EQ(pixelsOf(frame.outputs[2]), pixelsOf(frame.outputs[0]));
    EXPECT_THAT(each(&CodecCall::streamInfo, codec.calls(CodecOp::SET_DECODER_OUT_STREAM)),
                ElementsAre(frame.outputs[0]->getStreamInfo()));
}

TEST_F(CompressionTest, PassesTheRequestsHintsOnToTheCodec) {
    // The camera's exit counts only once the codec has started, which it has after the first frame.
    uint32_t id = 0;
    // The exit flag is 1, 0 and 1 for frames 1 to 3. Frame 1 comes too early for it to count,
    // frame 2 does not set it, and so frame 3 is the first to raise the operating rate.
    for (const uint8_t isExitCamera : {1, 0, 1}) {
        const Request frame = makeVideoRequest(++id);
        host::setTag(frame->settings, TAMO_CONTROL_EARLY_RELEASE_STATE, isExitCamera);
        // Only frame 2 is given these tags. The lists of one element at the end therefore also
        // show that frames 1 and 3 cause no temperature or end-of-stream call.
        if (id == 2) {
            host::setTag(frame->settings, TAMO_PARAMETER_TEMPERATURE, 41000);
            host::setTag(frame->settings, PLATFORM_RECORDING_END_OF_STREAM, uint8_t{1});
            host::setTag(frame->halMeta, TAMO_FEEDBACK_LIVEPHOTO_FRAME_FLAG, 0);
        }
        ASSERT_TRUE(submit(RTYP_NODE, frame));
        expectDecoded(frame);
        // The calls are not forgotten between frames, so this is a running total: 0, 0 and then 1.
        EXPECT_THAT(codec.calls(CodecOp::SET_HIGH_OPERATING_RATE), SizeIs(id == 3 ? 1 : 0));
    }
    EXPECT_THAT(each(&CodecCall::value, codec.calls(CodecOp::SET_TEMPERATURE)), ElementsAre(41000));
    EXPECT_THAT(each(&CodecCall::value, codec.calls(CodecOp::SET_END_OF_STREAM)), ElementsAre(1));
    EXPECT_THAT(each(&CodecCall::value, codec.calls(CodecOp::DECODE)), ElementsAre(1, 0, 1));
}

// Each row breaks one stage and names a log line that proves the intended path was taken. isTaken
// stands for two things that must agree: what submit returns, and whether the adapter got to see
// the request. A row that fails in CONFIGURE or at the start of ENCODE is refused at once; later
// failures come after submit has said yes.
TEST_F(CompressionTest, FailureAtAnyStageEndsInOneErrorAndLeavesNothingBehind) {
    const struct {
        CodecOp op;
        CodecFate codecFate;
        Fate adapterFate;
        bool isTaken;
        const char* line;
    } kCases[] = {
        {CodecOp::CONFIGURE, CodecFate::REFUSE, Fate::PROCESS, false,
         "configure() failed (w=64 h=48 fmt=17)"},
        {CodecOp::ENCODE, CodecFate::REFUSE, Fate::PROCESS, false, "encodeFailed"},
        {CodecOp::ENCODE, CodecFate::SKIP, Fate::PROCESS, false, "encodeSkipped"},
        {CodecOp::ENCODE, CodecFate::FAIL, Fate::HOLD, true, "onEncodeError"},
        {CodecOp::ENCODE, CodecFate::PROCEED, Fate::REFUSE, true, "submit fail"},
        {CodecOp::ENCODE, CodecFate::PROCEED, Fate::FAIL, true, "from encode map on error"},
        {CodecOp::DECODE, CodecFate::REFUSE, Fate::PROCESS, true, "Decode req 7 failed"},
        {CodecOp::DECODE, CodecFate::FAIL, Fate::PROCESS, true, "onDecodeError()"},
        {CodecOp::DECODE, CodecFate::LOSE_IMAGE, Fate::PROCESS, true, "outImageBuffer is nullptr"},
    };
    uint32_t id = 0;
    for (const auto& [op, codecFate, adapterFate, isTaken, line] : kCases) {
        SCOPED_TRACE(line);
        codec.treat(op, codecFate);
        adapter.treatRequests(adapterFate);
        // Each row is judged by its own log lines, and the checks for a line that must be absent
        // would otherwise trip over an earlier row.
        log.clear();

        // Ids follow the order of the rows, starting at 1. The row that expects "Decode req 7
        // failed" has to stay the seventh, so a row put in before it means changing that text.
        EXPECT_EQ(submit(RTYP_NODE, makeVideoRequest(++id)), isTaken);
        if (adapterFate == Fate::HOLD) {
            // The error result waits until the adapter lets go of the request's images.
            ASSERT_TRUE(log.waitFor("req:" + std::to_string(id) + " waits for its images to come back"));
            // Only the fourth row holds its request, so the three completions here belong to the
            // rows before it and request 4 has none yet.
            EXPECT_THAT(completions(), SizeIs(id - 1));
            adapter.release(id, Fate::FAIL);
        }

        EXPECT_THAT(waitForAnswer(id), Failed(id));
        EXPECT_TRUE(log.contains(line)) << log;
        // Said of an encoded request whose result is an error, and not of a failed decoding.
        const bool endsInErrorResult = op == CodecOp::ENCODE && codecFate == CodecFate::PROCEED;
        // Checked in both directions: the line must appear for the two rows where the codec
        // proceeds and the adapter refuses or fails, and must be absent in the other seven.
        EXPECT_EQ(log.contains("from encode map on error"), endsInErrorResult) << log;
        // A request that the adapter refuses still counts as submitted, since the adapter had to
        // be asked first.
        EXPECT_EQ(testing::Value(adapter.submittedIds(), testing::Contains(id)), isTaken);
        // Whatever the stage, no encoded picture may stay behind after the answer.
        EXPECT_EQ(host::encodedItemCount(), 0U);
    }
    // After nine failures in a row, a tenth frame must still be encoded and decoded by the same
    // entrance.
    expectCompressionWorks(++id);
}

// The adapter fails request 1 while the encoder still holds its picture. The failure may not be
// told until the encoder lets go, and request 2 has to wait behind it.
TEST_F(CompressionTest, RequestWhoseEncodingIsUnderWayIsAnsweredOnlyOnceItEnds) {
    codec.treat(CodecOp::ENCODE, CodecFate::HOLD);
    adapter.treatRequests(Fate::FAIL);
    submitVideo(1);
    ASSERT_TRUE(log.waitFor("req:1 waits for its images to come back"));
    // Results keep their order: the one behind waits too.
    submit(RTYP_NODE, {2});
    // Both log lines show that the results have come in. Without these waits the check for no
    // completions could pass simply because nothing had happened yet.
    ASSERT_TRUE(log.waitFor("Routing reqId 2 to main result queue."));

    EXPECT_THAT(completions(), IsEmpty());
    // This single release frees both answers, in the order 1 and then 2.
    codec.release(CodecOp::ENCODE, 1);
    EXPECT_THAT(waitForCompletions(2), ElementsAre(Failed(1), Failed(2)));
}

// The adapter is stopped inside its flush command, and during that time it offers input 0 back
// while the encoder is still reading it. The partial result is passed on with an empty list of
// inputs, and the buffer itself is not released.
TEST_F(CompressionTest, InputThatIsBeingEncodedIsNotReleasedEarlyDuringAFlush) {
    codec.treat(CodecOp::ENCODE, CodecFate::HOLD);
    adapter.holdResults();
    const Request frame = submitVideo(1);
    const Barrier flushingAdapter = adapter.blockIn(DAK_CMD_FLUSH);
    // flush does not return while the barrier is closed, so it needs a thread of its own.
    auto flushing = std::async(std::launch::async, [this] { entrance(RTYP_NODE)->flush(-1); });
    ASSERT_TRUE(flushingAdapter.waitForArrivals());

    adapter.sendPartial(1, DAK_PARTIAL_RESULT_RELEASE_INPUT, {0});
    constexpr const char* kKept = "keeps its input fd";
    // Waits for either outcome, so that a wrong early release shows up in the checks below as soon
    // as it is logged.
    ASSERT_TRUE(eventually([&] { return log.contains(kKept) || log.contains("Release buffer fd"); }));
    flushingAdapter.open();
    // The failure of request 1 is expected from the flush, so the completions are read only after
    // it has returned.
    flushing.wait();

    EXPECT_TRUE(log.contains(kKept));
    EXPECT_THAT(completions(), ElementsAre(Released(1, {}), Failed(1)));
    EXPECT_EQ(frame.inputs[0]->releaseCount(), 0U);
}

// The codec that took the picture reads it until it is flushed, whatever a later configuration says.
TEST_F(CompressionTest, FlushEndsTheCodecsWorkThoughCompressionHasBeenSwitchedOff) {
    codec.treat(CodecOp::ENCODE, CodecFate::HOLD);
    adapter.holdResults();
    submitVideo(1);
    // The picture must be with the codec before compression is switched off, or the flush would
    // have no codec work to end.
    ASSERT_THAT(codec.calls(CodecOp::ENCODE, 1), SizeIs(1));
    config.enableBufCompress = 0;
    configure(RTYP_NODE);

    EXPECT_TRUE(entrance(RTYP_NODE)->flush(-1));

    EXPECT_THAT(completions(), ElementsAre(Failed(1)));
    EXPECT_THAT(codec.calls(CodecOp::FLUSH), SizeIs(1));
    EXPECT_THAT(lockedImages(), IsEmpty());
    // Teardown comes after the flush has answered request 1. The last check repeats the list from
    // before, to show that the request does not get a second answer.
    manager = nullptr;
    waitForTeardown();
    EXPECT_FALSE(log.contains("unanswered at teardown")) << log;
    EXPECT_THAT(completions(), ElementsAre(Failed(1)));
}

// Two ways to have no codec: its creation is refused, or the configured streams include no video
// stream and the size comes out as 0 by 0. Either way submit returns false, the request still gets
// its failure, and the adapter never hears of it.
TEST_F(CompressionTest, FrameFailsWhileThereIsNoCodec) {
    codec.treat(CodecOp::CREATE, CodecFate::REFUSE);
    EXPECT_FALSE(submit(RTYP_NODE, makeVideoRequest(1)));
    EXPECT_THAT(waitForAnswer(1), Failed(1));

    // The codec could be created again from here on, so the second failure is due to the streams
    // alone.
    codec.behaveNormally();
    streams = {streamOf(REAL_YUV_WIDE_OUT)};
    configure(RTYP_NODE);
    EXPECT_FALSE(submit(RTYP_NODE, makeVideoRequest(2)));

    EXPECT_THAT(waitForAnswer(2), Failed(2));
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_ERROR, "failed to find valid video stream size (w=0 h=0)"));
    EXPECT_EQ(host::liveCodecClients(), 0U);
    EXPECT_THAT(adapter.submittedIds(), IsEmpty());
}

// While the decoder is busy with request 1, a release and two final results arrive for request 2,
// and one final result for request 3. The decoder must then see 1, 2 and 3 once each.
TEST_F(CompressionTest, ResultsThatQueueUpForOneRequestDecodeItOnce) {
    adapter.holdResults();
    const Barrier decoding = codec.blockIn(CodecOp::DECODE, CodecFate::HOLD);
    // A braced list is evaluated from left to right, so the frames are submitted in the order of
    // their ids.
    const std::vector<Request> frames = {submitVideo(1), submitVideo(2), submitVideo(3)};
    adapter.release(1);
    // From here the decoder is known to be inside the call for request 1, so everything sent next
    // has to queue.
    ASSERT_TRUE(decoding.waitForArrivals());

    adapter.sendPartial(2, DAK_PARTIAL_RESULT_RELEASE_INPUT, {0});
    adapter.sendFinal({2});
    adapter.sendFinal({2});
    adapter.release(3);
    decoding.open();

    ASSERT_THAT(each(&CodecCall::requestId, codec.calls(CodecOp::DECODE, 3)), ElementsAre(1, 2, 3));
    for (const Request& frame : frames) {
        // The scripted fate is HOLD, so each decode needs its own release before its frame can
        // succeed.
        codec.release(CodecOp::DECODE, frame->requestId);
        expectDecoded(frame);
    }
    // The release is said too, though the codec's copy has taken the input's place.
    EXPECT_THAT(completions(), ElementsAre(Released(2, {}), Succeeded(1), Succeeded(2), Succeeded(3)));
}

TEST_F(CompressionTest, ResultIsKnownByItsFirstFrameOrElseItsHeaderAndStaysTheAdapters) {
    adapter.holdResults();
    const Request first = submitVideo(1);
    const Request second = submitVideo(2);
    QIMResultInterface byFrame = adapter::resultFor(adapter.request(1));
    // The header now contradicts the frame, which still says 1. If the header were followed,
    // request 2 would be answered and the wait for the first frame would fail.
    byFrame.result.requestId = 2;
    QIMResultInterface byHeader = adapter::resultFor(adapter.request(2));
    byHeader.frames.clear();

    ASSERT_TRUE(adapter::send(adapter.request(1), byFrame));
    expectDecoded(first);
    ASSERT_TRUE(adapter::send(adapter.request(2), byHeader));
    expectDecoded(second);

    // Both lists still have their element after the send, so the entrance worked without emptying
    // the adapter's own result.
    EXPECT_THAT(byFrame.frames, SizeIs(1));
    EXPECT_THAT(byFrame.result.outputFrame, SizeIs(1));
}

// Request 1 waits for the encoder, 2 for the adapter and 3 for the decoder.
class CompressionUnderWayTest : public CompressingEntrance {
protected:
    // Leaves three requests stuck at three different stages. Every codec call for request 1 is
    // held, and so is every DECODE; the adapter keeps 2 and lets only 3 go on. The optional kind
    // is given to all three.
    void fillEveryStage(uint32_t requestKind = 0) {
        adapter.holdResults();
        codec.decide([](const CodecCall& call) {
            return call.requestId == 1 || call.op == CodecOp::DECODE ? CodecFate::HOLD : CodecFate::PROCEED;
        });
        for (const uint32_t id : {1, 2, 3}) {
            const Request frame = makeVideoRequest(id);
            frame->requestKind = requestKind;
            ASSERT_TRUE(submit(RTYP_NODE, frame));
        }
        adapter.release(3);
        // Request 3 must have reached the decoder before a test goes on, as the adapter's release
        // alone does not prove that.
        ASSERT_THAT(codec.calls(CodecOp::DECODE, 1), SizeIs(1));
    }
};

// One flush has to answer the encoder's, the adapter's and the decoder's request, in the order of
// their ids, and let the codec client go.
TEST_F(CompressionUnderWayTest, FlushFailsEveryStageAndTheNextConfigurationStartsAfresh) {
    fillEveryStage();

    ASSERT_TRUE(entrance(RTYP_NODE)->flush(-1));

    EXPECT_THAT(completions(), ElementsAre(Failed(1), Failed(2), Failed(3)));
    EXPECT_THAT(codec.calls(CodecOp::FLUSH), SizeIs(1));
    EXPECT_TRUE(eventually([] { return host::liveCodecClients() == 0; }));

    // A request without inputs moves the codec's state on, even when there is no codec.
    adapter.behaveNormally();
    ASSERT_TRUE(submit(RTYP_NODE, makeRequest(4, {}, {})));
    waitForAnswer(4);
    configure(RTYP_NODE);
    // Request 2 was already failed by the flush. Its late result must not disturb the frame that
    // follows.
    adapter.release(2);
    expectCompressionWorks(5);
}

TEST_F(CompressionUnderWayTest, SuccessThatArrivesDuringAFlushIsAFailure) {
    fillEveryStage();
    // The script runs inside the adapter's handling of the flush command, so the success for
    // request 2 arrives while the flush is under way. Waiting there for its answer fixes the
    // order: 2 comes first, then 1 and 3.
    adapter.decide([this](const QIMRequestInterface& submitted) {
        if (submitted.request.commandType == DAK_CMD_FLUSH) {
            adapter.sendFinal({2});
            waitForAnswer(2);
        }
        return Fate::PROCESS;
    });

    entrance(RTYP_NODE)->flush(-1);

    EXPECT_THAT(completions(), ElementsAre(Failed(2), Failed(1), Failed(3)));
}

// The flush spares this kind of request but ends the codec's work. Request 3, which was being
// decoded, fails first; 1 and 2 fail once the adapter releases them, since their encoded pictures
// are gone.
TEST_F(CompressionUnderWayTest, RequestsThatSurviveAFlushFailForWantOfTheirPictures) {
    fillEveryStage(IAlgoEntrance::AlgoRequestData::SURVIVES_FLUSH);

    entrance(RTYP_NODE)->flush(-1);
    configure(RTYP_NODE);
    adapter.release(1);
    adapter.release(2);

    EXPECT_THAT(waitForCompletions(3), ElementsAre(Failed(3), Failed(1), Failed(2)));
}

// Unlike a flush, teardown answers none of the three requests. The log line shows that the decoder
// thread was still waited for, although the last configuration had compression off.
TEST_F(CompressionUnderWayTest, TeardownStopsTheDecoderThoughCompressionHasBeenSwitchedOff) {
    fillEveryStage();
    config.enableBufCompress = 0;
    configure(RTYP_NODE);

    manager = nullptr;

    waitForTeardown();
    EXPECT_TRUE(log.contains("wait m_decoderThread thread"));
    EXPECT_THAT(completions(), IsEmpty());
}

// Teardown has to finish while the thread is still blocked, which is why the barrier is opened
// only afterwards. The wait for the thread gives up after 300 ms.
TEST_F(CompressionTest, DecoderThreadThatIsStuckInTheCodecOutlivesItsEntranceHarmlessly) {
    const Barrier decoding = codec.blockIn(CodecOp::DECODE, CodecFate::REFUSE);
    submitVideo(1);
    ASSERT_TRUE(decoding.waitForArrivals());

    manager = nullptr;
    waitForTeardown();
    decoding.open();

    // The thread lets the codec go when it is done with the request.
    EXPECT_TRUE(eventually([] { return host::liveCodecClients() == 0; }));
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_ERROR, "m_decoderThread wait timeout(300ms)"));
    // With its entrance gone, the thread must end without asking the codec to remove anything.
    EXPECT_THAT(codec.calls(CodecOp::REMOVE_ENCODED), IsEmpty());
}

TEST_F(CompressionTest, DecoderThreadThatAFlushLeavesBehindIsReplaced) {
    const Barrier decoding = codec.blockIn(CodecOp::DECODE);
    submitVideo(1);
    ASSERT_TRUE(decoding.waitForArrivals());

    entrance(RTYP_NODE)->flush(-1);
    EXPECT_THAT(completions(), ElementsAre(Failed(1)));
    configure(RTYP_NODE);

    // This ends the codec's script, so the decode of frame 2 is not blocked, while the old thread
    // still sits at the barrier. Frame 2 can therefore succeed only on a new thread.
    expectCompressionWorks(2);
    decoding.open();
    // The old thread is now free to finish, and its return must not upset the one that replaced
    // it.
    expectCompressionWorks(3);
}

// A flush covers what the codec had when it was sent; a frame that comes while it runs finds no client,
// rather than the one that is being let go of.
TEST_F(CompressionTest, FrameThatComesWhileTheCodecIsFlushedIsNotGivenToIt) {
    expectCompressionWorks(1);
    const Barrier flushing = codec.blockIn(CodecOp::FLUSH);
    auto flushed = std::async(std::launch::async, [this] { return entrance(RTYP_NODE)->flush(-1); });
    ASSERT_TRUE(flushing.waitForArrivals());

    const Request late = makeVideoRequest(2);
    // A flush spares this kind, so the failure below comes from the missing client and not from
    // the flush.
    late->requestKind = IAlgoEntrance::AlgoRequestData::SURVIVES_FLUSH;
    EXPECT_FALSE(submit(RTYP_NODE, late));
    flushing.open();

    EXPECT_TRUE(flushed.get());
    EXPECT_THAT(waitForAnswer(2), Failed(2));
    // The one ENCODE is that of frame 1, so the late frame never got to the codec.
    EXPECT_THAT(codec.calls(CodecOp::ENCODE), SizeIs(1));
}

TEST_F(CompressionTest, TeardownStopsTheCodecReadingWhatItDropsThoughTheClientLivesOn) {
    // A decode that is stuck in the codec keeps the client alive after the entrance has let it go.
    const Barrier decoding;
    // The lambda takes its own copy of the barrier, and the test opens it through the other one.
    // Decodes block there, and the encoding of frame 2 is held so that the codec goes on reading
    // its picture.
    codec.decide([decoding](const CodecCall& call) {
        if (call.op == CodecOp::DECODE) {
            decoding.arriveAndWait();
            return CodecFate::REFUSE;
        }
        return call.op == CodecOp::ENCODE && call.requestId == 2 ? CodecFate::HOLD : CodecFate::PROCEED;
    });
    submitVideo(1);
    ASSERT_TRUE(decoding.waitForArrivals());
    // Keeps the image alive beyond its request, so that it can still be asked about after
    // teardown.
    const ImagePtr dropped = submitVideo(2).inputs[0]->getImageBuffer();
    ASSERT_TRUE(eventually([&] { return host::isCodecReading(*dropped); }));

    manager = nullptr;
    waitForTeardown();

    // Asked before the barrier opens. The client is still alive then, so it is teardown that ended
    // the reading and not the end of the client.
    EXPECT_FALSE(host::isCodecReading(*dropped));
    decoding.open();
    EXPECT_TRUE(eventually([] { return host::liveCodecClients() == 0; }));
}

}  // namespace
}  // namespace qim::test
