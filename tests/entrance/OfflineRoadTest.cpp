// What the raw and YUV nodes hand to the adapter.
#include <future>

#include "tests/entrance/RoadTest.h"

namespace qim::test {
namespace {

using Names = std::vector<std::string>;
using Size = std::pair<int32_t, int32_t>;

constexpr uint64_t kPlain = 0x1a08020;
constexpr uint64_t kShortExposure = 0x20001a08020;
constexpr uint32_t kBlob = 33;

class OfflineRoadTest : public RoadTest, public testing::WithParamInterface<GRAPH_NODE_ID> {
protected:
    const GRAPH_NODE_ID node = GetParam();
};

using RawRoadTest = RoadTest;
using YuvRoadTest = RoadTest;

INSTANTIATE_TEST_SUITE_P(, OfflineRoadTest, testing::Values(RAWPROC_NODE, YUVPROC_NODE, YUVPROC_ECHO_NODE),
                         testing::PrintToStringParamName());

// The raw node passes the raw algorithm names, the other two the YUV ones. The physical metadata
// is left out although the request carries some, while the static metadata of camera 1 goes along.
TEST_P(OfflineRoadTest, AdapterGetsTheRequestAndNoImageStaysLocked) {
    const Request request = nextRequest();
    request->frameNumber = 70;
    request->physicalCameraIds = {1};
    request->physicalMetas = {host::makeMetadata()};
    request->rawAlgoNames = {"raw"};
    request->yuvAlgoNames = {"yuv"};

    const QIMRequestInterface got = sent(node, request);

    EXPECT_EQ(got.request.requestType, 2U);
    EXPECT_EQ(got.request.frameNumber, 70U);
    EXPECT_THAT(got.request.algoNames, ElementsAre(node == RAWPROC_NODE ? "raw" : "yuv"));
    EXPECT_THAT(got.request.nodeSceneNames, ElementsAre(getGraphNodeString(node), "normal"));
    EXPECT_TRUE(got.request.extraMap.empty());
    EXPECT_EQ(got.adapterMetadata.Metadata, request->halMeta.get());
    EXPECT_EQ(got.adapterMetadata.characteristics, host::addCamera(0).get());
    EXPECT_THAT(got.adapterMetadata.staticMetadataList, ElementsAre(host::addCamera(1).get()));
    EXPECT_THAT(got.adapterMetadata.physicalMetadataList, IsEmpty());
    EXPECT_THAT(lockedImages(), IsEmpty());
}

TEST_P(OfflineRoadTest, RequestThatLacksSomethingFails) {
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    const auto good = [] { return filledBuffer(streamOf(kPlain), 1); };
    // Each request breaks one thing: 1 loses its metadata below, 2 has a second input without an
    // image, 3 and 4 have a buffer without memory, and 5 has a null output. That makes one
    // metadata error and four buffer errors. The submit returns false, and the request is still
    // answered as failed.
    const Request requests[] = {
        makeRequest(1),
        makeRequest(2, {good(), host::makeStreamBuffer(streamOf(kPlain))}, {good()}),
        makeRequest(3, {bufferWithoutMemory(kPlain)}, {good()}),
        makeRequest(4, {good()}, {bufferWithoutMemory(kPlain)}),
        makeRequest(5, {good()}, {nullptr}),
    };
    requests[0]->halMeta = nullptr;

    for (const Request& request : requests) {
        EXPECT_FALSE(submit(node, request));
        EXPECT_THAT(waitForAnswer(request->requestId), Failed(request->requestId));
    }

    EXPECT_THAT(adapter.submittedIds(), IsEmpty());
    EXPECT_EQ(log.count("metaData null"), 1U) << log;
    EXPECT_EQ(log.count("Buffer invalid"), 4U) << log;
}

TEST_P(OfflineRoadTest, RefusedSubmitFailsTheRequest) {
    adapter.treatRequests(Fate::REFUSE);

    // The request itself is in order, so the submit returns true. The adapter's refusal reaches
    // the framework as a failed answer instead.
    EXPECT_TRUE(submit(node, nextRequest()));

    EXPECT_THAT(waitForAnswer(1), Failed(1));
}

// The abort comes from another thread, as it does in the framework.
TEST_F(RawRoadTest, OnlyTheAbortedFrameFailsBeforeTheAdapter) {
    for (const GRAPH_NODE_ID node : {RAWPROC_NODE, YUVPROC_NODE}) {
        const auto succeeds = [&](uint32_t frameNumber) {
            const Request request = nextRequest();
            request->frameNumber = frameNumber;
            EXPECT_TRUE(submit(node, request));
            return waitForAnswer(request->requestId).status == IAlgoEntrance::STATUS_SUCCEEDED;
        };
        EXPECT_TRUE(succeeds(0));

        // std::launch::async makes sure of a separate thread; a deferred call would run inside
        // wait. Frame 6 may pass before or after the abort and has to succeed either way. The wait
        // puts the end of the abort call before the submit of frame 7.
        const std::future<bool> aborted = std::async(std::launch::async, [target = entrance(node)] {
            return target->abortCaptureRequest({.frameNumber = 7}, true);
        });
        EXPECT_TRUE(succeeds(6));
        aborted.wait();

        EXPECT_FALSE(succeeds(7));
        EXPECT_TRUE(succeeds(8));
    }
    // Each node uses four ids, for the frames 0, 6, 7 and 8. Ids 3 and 7 carried the aborted frame
    // and did not reach the adapter.
    EXPECT_THAT(adapter.submittedIds(), ElementsAre(1, 2, 4, 5, 6, 8));
}

TEST_F(RawRoadTest, InputIsOnePlaneBehindAnFd) {
    const Request request =
        makeRequest(1, {filledBuffer(streamOf(kPlain, 32), 1), filledBuffer(streamOf(kPlain, 35), 2)}, {});

    const std::vector<DAKFrameBuffer> frames = sent(RAWPROC_NODE, request).request.inputFrame;

    // The size is stride times scanline, 144 * 64 = 9216 bytes, so it goes by the 64 rows of the
    // memory and not by the 48 of the picture.
    EXPECT_EQ(fieldsOf(frames.at(0)), fieldsOf({.format = 18,
                                                .size = 144 * 64,
                                                .width = 64,
                                                .height = 48,
                                                .stride = {144},
                                                .scanline = {64},
                                                .fdNum = 1,
                                                .fd = {imageIn(request.inputs[0])->fd()},
                                                .fdSize = {144 * 64},
                                                .planeNum = 1,
                                                .planeSize = {144 * 64}}));
    EXPECT_EQ(frames.at(1).format, 6);
    EXPECT_EQ(frames.at(1).planeNum, 1);
}

TEST_F(RawRoadTest, OutputWithoutAnImageSaysHowToAskForOne) {
    const Request request = makeRequest(42, {filledBuffer(streamOf(kPlain, 32), 1)},
                                        {blankBuffer(streamOf(6)), host::makeStreamBuffer(streamOf(6))});

    const DAKRequestParams params = sent(RAWPROC_NODE, request).request;

    EXPECT_EQ(params.outputFrame.at(0).fd[0], imageIn(request.outputs[0])->fd());
    EXPECT_TRUE(params.outputFrame.at(0).extraMap.empty());
    // Without an image there is no fd, stride or memory size to report. The adapter gets the
    // output's index and the request's id instead, 1 and 42 here, which together name the buffer
    // it wants an image for.
    EXPECT_EQ(fieldsOf(params.outputFrame.at(1)),
              fieldsOf({.size = 208, .width = 64, .height = 48, .planeNum = 2}));
    EXPECT_EQ(params.outputFrame.at(1).extraMap.at("outBufferIndex").value, 1);
    EXPECT_EQ(params.extraMap.at("requestId").value, 42);
}

TEST_F(RawRoadTest, FirstShortExposureIsSkippedOnRequest) {
    const auto inputsSent = [&](uint32_t videoAdvCapEnable, bool needSkipRawStream) {
        config.videoAdvCapEnable = videoAdvCapEnable;
        restart(RAWPROC_NODE, 0);
        const Request request = nextRequest({kPlain, kShortExposure, kShortExposure});
        request->needSkipRawStream = needSkipRawStream;
        const size_t count = sent(RAWPROC_NODE, request).request.inputFrame.size();
        // Front and back are still in place, so of the three inputs the middle one was dropped,
        // the first with the short exposure id. The dropped buffer is not released by this. Both
        // the config value and the request's flag are needed for the skip.
        EXPECT_EQ(request->inputBuffers.front(), request.inputs.front());
        EXPECT_EQ(request->inputBuffers.back(), request.inputs.back());
        EXPECT_EQ(request.inputs[1]->releaseCount(), 0U);
        return count;
    };

    EXPECT_EQ(inputsSent(1, true), 2U);
    EXPECT_EQ(inputsSent(1, false), 3U);
    EXPECT_EQ(inputsSent(0, true), 3U);
}

TEST_F(RawRoadTest, SkippedInputTakesItsLockMarkAlong) {
    config.sceneMode = SCENE_MOVIE_PORTRAIT;  // Where the Dolby stream is not marked.
    config.videoAdvCapEnable = 1;
    // The marks run parallel to the inputs. If the first input went without its mark, the Dolby
    // stream would get the mark of the short exposure, and the plain stream that of the Dolby
    // stream.
    const Request request = nextRequest({kShortExposure, REAL_YUV_WIDE_INPLACE_DOLBY_OUT, kPlain});
    request->needSkipRawStream = true;

    sent(RAWPROC_NODE, request);

    EXPECT_THAT(request->inputNeedLock, ElementsAre(false, true));
}

TEST_F(RawRoadTest, CapturesThatSelectFramesDeferTheirEarlyReleases) {
    // The bokeh names count only with captureFlag set, while aidebanding defers without it. The
    // name nice may stand anywhere in the raw list and defers in UI mode 1, but not in 32 or 57.
    // Names are compared whole and with their case, and nice in the YUV list does not count.
    const struct {
        Names raw;
        Names yuv;
        bool captureFlag;
        int32_t uiMode;
        bool isDeferred;
    } rows[] = {
        {{"sportbokeh"}, {}, true, 1, true},
        {{}, {"dualBokeh"}, true, 32, true},
        {{"sportbokeh", "nice"}, {"dualBokeh"}, false, 1, false},
        {{"other", "nice"}, {}, true, 1, true},
        {{"nice"}, {}, true, 32, false},
        {{"nice"}, {}, true, 57, false},
        {{"nicer", "Nice", "nic"}, {"nice"}, true, 1, false},
        {{}, {"aidebanding"}, false, 1, true},
    };
    adapter.holdResults();
    for (const auto& row : rows) {
        config.uiMode = row.uiMode;
        restart(RAWPROC_NODE, 0);
        const Request request = nextRequest({kPlain, kPlain});
        const uint32_t id = request->requestId;
        request->rawAlgoNames = row.raw;
        request->yuvAlgoNames = row.yuv;
        request->captureFlag = row.captureFlag;
        // Completions pile up over the rows, so the growth is what counts: 2 is an early return of
        // input 1 plus the final answer, 1 means that the input waited for the final answer.
        const size_t before = completions().size();

        submit(RAWPROC_NODE, request);
        adapter.sendPartial(id, DAK_PARTIAL_RESULT_RELEASE_INPUT, {1});
        adapter.release(id);
        waitForAnswer(id);

        EXPECT_EQ(completions().size() - before, row.isDeferred ? 1U : 2U) << "row " << id;
    }
}

TEST_F(YuvRoadTest, PicturesHaveAChromaPlaneAndBlobsHaveNone) {
    const Request request =
        makeRequest(1, {filledBuffer(streamOf(kPlain), 1), filledBuffer(streamOf(kPlain, Format_Y8), 2)},
                    {blankBuffer(streamOf(6)), blankBuffer(streamOf(3, kBlob, 1000, 1))});
    request->isSubDepthRequest = true;
    const auto record = [](const StreamBufferPtr& buffer, DAKFrameBuffer frame) {
        const host::HostImagePtr image = imageIn(buffer);
        frame.size = 208;
        frame.width = static_cast<int32_t>(image->getWidth());
        frame.height = static_cast<int32_t>(image->getHeight());
        frame.stride[0] = static_cast<int32_t>(image->getStride(0));
        frame.scanline[0] = static_cast<int32_t>(image->getScanline(0));
        frame.fdNum = 1;
        frame.fd[0] = image->fd();
        return fieldsOf(frame);
    };
    constexpr auto kSub = static_cast<DAK_BUFFER_TYPE>(1);

    const DAKRequestParams params = sent(YUVPROC_NODE, request).request;

    // The fd size covers the whole memory, 5120 + 2560 = 7680. The Y8 input below reports the same
    // 7680 although its only plane has 5120, so the fd size cannot be worked out from the planes.
    EXPECT_EQ(fieldsOf(params.inputFrame.at(0)), record(request.inputs[0], {.format = 1017,
                                                                            .fdSize = {7680},
                                                                            .planeNum = 2,
                                                                            .planeSize = {5120, 2560},
                                                                            .bufferType = kSub}));
    EXPECT_EQ(fieldsOf(params.inputFrame.at(1)), record(request.inputs[1], {.format = 1000 + Format_Y8,
                                                                            .fdSize = {7680},
                                                                            .planeNum = 1,
                                                                            .planeSize = {5120},
                                                                            .bufferType = kSub}));
    EXPECT_EQ(fieldsOf(params.outputFrame.at(0)),
              record(request.outputs[0],
                     {.format = 1017, .fdSize = {6048}, .planeNum = 2, .planeSize = {4032, 2016}}));
    EXPECT_EQ(fieldsOf(params.outputFrame.at(1)),
              record(request.outputs[1],
                     {.format = 24, .fdSize = {1008 * 9}, .planeNum = 1, .planeSize = {1008 * 9}}));
}

TEST_F(YuvRoadTest, OutputThatIsNoYuvGoesAsABlob) {
    const auto isYuv = [&](uint32_t format) {
        // The format doubles as the request id, which keeps the ids apart. A blob is recognised by
        // the format 24 that the adapter gets.
        const Request request = makeRequest(format, {}, {blankBuffer(streamOf(6, format))});
        return sent(YUVPROC_NODE, request).request.outputFrame.at(0).format != 24;
    };

    for (const uint32_t format :
         {16,   17,   20,   34,   35,   54,   4096, 8205, 8217, 8220, 8222, 9476,      9478,
          9488, 9728, 9729, 9730, 9731, 9732, 9744, 9745, 9746, 9747, 9748, 0x32315659}) {
        EXPECT_TRUE(isYuv(format)) << format;
    }
    // 9477 lies between 9476 and 9478, which both count as YUV, so a range check over the
    // neighbours would wrongly let it in.
    for (const uint32_t format : {32, 33, 9477, 9733, 0x20203859}) {
        EXPECT_FALSE(isYuv(format)) << format;
    }
}

TEST_F(YuvRoadTest, OutputWithoutAnImageFailsTheRequest) {
    const Request request = nextRequest();
    // The raw node accepts such an output and leaves it to the adapter to ask for an image; here
    // the submit already fails.
    request.outputs[0]->setImageBuffer(nullptr);

    EXPECT_FALSE(submit(YUVPROC_NODE, request));

    EXPECT_THAT(waitForAnswer(1), Failed(1));
}

TEST_F(YuvRoadTest, OutputsThatAreEncodedCarryThePicturesSize) {
    // The sizes tell their sources apart: the output's own image, the input picture and the stream
    // of the first output. The output that is checked is the second, and the 40 by 30 of its
    // stream is not expected in any row.
    constexpr Size kOwn{1000, 1};
    constexpr Size kInput{64, 48};
    constexpr Size kFirstStream{80, 60};
    // On YUVPROC_NODE jpegEncode brings the input's size, unless watermarkJpegPack is listed too
    // or there is a watermark frame that is not moved up. The echo node takes the input's size for
    // watermarkJpegPack, and for jpegEncode with such a frame the size of the first stream.
    const struct {
        GRAPH_NODE_ID node;
        Names algorithms;
        bool hasWatermarkFrame;
        uint32_t watermarkMoveUp;
        Size size;
    } rows[] = {
        {YUVPROC_NODE, {}, false, 0, kOwn},
        {YUVPROC_NODE, {"jpegEncode"}, false, 0, kInput},
        {YUVPROC_NODE, {"jpegEncode", "watermarkJpegPack"}, false, 0, kOwn},
        {YUVPROC_NODE, {"jpegEncode"}, true, 0, kOwn},
        {YUVPROC_NODE, {"jpegEncode"}, true, 1, kInput},
        {YUVPROC_ECHO_NODE, {"watermarkJpegPack"}, false, 0, kInput},
        {YUVPROC_ECHO_NODE, {"jpegEncode"}, true, 0, kFirstStream},
        {YUVPROC_ECHO_NODE, {}, true, 0, kOwn},
        {YUVPROC_ECHO_NODE, {"jpegEncode"}, true, 1, kInput},
    };
    uint32_t id = 0;
    for (const auto& row : rows) {
        config.watermarkMoveUp = row.watermarkMoveUp;
        restart(row.node, 0);
        const auto blob = [](uint32_t width, uint32_t height) {
            return host::makeStreamBuffer(streamOf(3, kBlob, width, height), host::makeImage(1000, 1, kBlob));
        };
        const Request request =
            makeRequest(++id, {filledBuffer(streamOf(kPlain), 1)}, {blob(80, 60), blob(40, 30)});
        request->yuvAlgoNames = row.algorithms;
        if (row.hasWatermarkFrame) {
            // The value is 0, so it is the presence of the tag that counts.
            host::setTag(request->settings, TAMO_PARAMETER_WATERMARK_FRAME_SIZE, 0);
        }

        const DAKFrameBuffer last = sent(row.node, request).request.outputFrame.at(1);

        EXPECT_EQ(Size(last.width, last.height), row.size) << "row " << id;
    }
}

TEST_F(YuvRoadTest, BufferTypeOfOutputs) {
    // The ids overlap. kBokeh is bits 32 and 33 and so includes kSubJpeg, which is bit 33 alone,
    // and the segment and watermark ids below contain the kGainMap bit. Whole groups of bits have
    // to be compared: a test for bit 33 alone would take a bokeh stream for a sub JPEG.
    constexpr uint64_t kGainMap = 0x200000000000;
    constexpr uint64_t kSubJpeg = 0x200000000;
    constexpr uint64_t kBokeh = 0x300000000;
    // The stream type matters only with the watermark moved up. Type 20 then gives 20 on a plain
    // id, but 7 with kSubJpeg, 9 on stream 7 and 2 with kGainMap. Types such as 5 and 11 replace
    // the gain map's 2, and type 12 changes nothing.
    const struct {
        uint64_t streamId;
        uint32_t streamType;
        uint32_t type;
        uint32_t typeWithWatermarkMovedUp;
    } rows[] = {
        {kPlain, 0, 0, 0},
        {0x800000000000, 0, 5, 0},   // Depth.
        {0xa00000000000, 0, 4, 0},   // Segment.
        {0x1200000000000, 0, 5, 0},  // Watermark.
        {kGainMap, 20, 2, 2},
        {kGainMap | kBokeh, 0, 2, 6},
        {kGainMap | kSubJpeg, 0, 5, 2},
        {kSubJpeg, 20, 5, 7},
        {7, 20, 0, 9},
        {kPlain, 20, 0, 20},
        {kPlain, 12, 0, 0},
        {kGainMap, 5, 2, 5},
        {kGainMap, 11, 2, 11},
        {kGainMap, 13, 2, 13},
        {kGainMap, 14, 2, 14},
        {kGainMap, 18, 2, 18},
        {kGainMap, 19, 2, 19},
    };
    // The count runs on over both passes, so ids stay unique. With 17 rows, request 25 is the
    // eighth row of the second pass.
    uint32_t id = 0;
    for (const uint32_t movedUp : {0, 1}) {
        config.watermarkMoveUp = movedUp;
        restart(YUVPROC_NODE, 0);
        for (const auto& row : rows) {
            StreamInfo stream = streamOf(row.streamId);
            stream.streamType = row.streamType;
            const Request request = makeRequest(++id, {}, {blankBuffer(stream)});

            EXPECT_EQ(sent(YUVPROC_NODE, request).request.outputFrame.at(0).bufferType,
                      movedUp != 0 ? row.typeWithWatermarkMovedUp : row.type)
                << "request " << id;
        }
    }
}

TEST_F(YuvRoadTest, BokehEngineeringModesSendPhysicalMetadataUpToAMissingOne) {
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    const MetadataPtr first = host::makeMetadata();
    const auto listIn = [&](uint32_t bokehMode) {
        config.bokehMode = bokehMode;
        restart(YUVPROC_NODE, 0);
        const Request request = nextRequest();
        // The list ends at the null entry, so the third metadata is not sent although it is there.
        request->physicalMetas = {first, nullptr, host::makeMetadata()};
        return sent(YUVPROC_NODE, request).adapterMetadata.physicalMetadataList;
    };

    // Each of these modes logs the error once, which makes four. Mode 3 is 1 | 2 and sends
    // nothing, so the mode is compared as a whole and not bit by bit.
    for (const uint32_t mode : {1, 2, 4, 128}) {
        EXPECT_THAT(listIn(mode), ElementsAre(first.get())) << mode;
    }
    EXPECT_THAT(listIn(3), IsEmpty());
    EXPECT_EQ(log.count("bokeh eng mode, YUVPROC_NODE send phyMetadata to algo fail"), 4U);
}

}  // namespace
}  // namespace qim::test
