// What the realtime road hands to the adapter, and what it does with requests that it cannot hand over.
#include "host/Services.h"
#include "tests/entrance/RoadTest.h"
#include "tests/support/TraceCapture.h"

namespace qim::test {
namespace {

using RealtimeRoadTest = RoadTest;

// The ids differ in single bits, which is all that tells the streams apart here: kTele is kWide
// plus 0x40, and kWideSat is kWide plus bit 36.
constexpr uint64_t kWide = 0x2504020;
constexpr uint64_t kTele = 0x2504060;
constexpr uint64_t kWideSat = 0x1002504020;

// An empty satControl leaves the control tag out altogether, which is a different case from a tag
// that is there but too short. Status 0 makes the metadata a dummy, and 1 makes it an ordinary
// one.
MetadataPtr physicalMeta(int32_t bufferStatus, const std::vector<int32_t>& satControl = {}) {
    MetadataPtr metadata = host::makeMetadata();
    host::setTag(metadata, TAMO_FEEDBACK_MCSS_BUFFERSTATUS, bufferStatus);
    if (!satControl.empty()) {
        host::setTag(metadata, TAMO_CONTROL_SAT_APP_CONTROL_INFO, satControl);
    }
    return metadata;
}

// The road takes the active camera from the second value of the tag, so a tag with one value names
// none.
MetadataPtr dummyWithActiveCamera(int32_t cameraId) {
    return physicalMeta(0, {7, cameraId});
}

// The record of a locked NV21 image of the usual size.
DAKFrameBuffer recordOf(const StreamBufferPtr& buffer, int32_t stride, int32_t scanline) {
    const host::HostImagePtr image = imageIn(buffer);
    // The sizes follow from the stride and the scanline, not from the 64 x 48 picture. An input of
    // 80 x 64 gives a first plane of 5120 bytes and an fd of 5120 * 3 / 2 = 7680 bytes, since the
    // second plane adds half as much again.
    return {.format = 1017,
            .size = 208,
            .width = 64,
            .height = 48,
            .stride = {stride},
            .scanline = {scanline},
            .fdNum = 1,
            .fd = {image->fd()},
            .fdSize = {stride * scanline * 3 / 2},
            .planeNum = 2,
            .planeSize = {stride * scanline},
            .planeData = {image->planeBytes(0).data(), image->planeBytes(1).data()},
            .nativeHandle = image->getNativeHandle()};
}

TEST_F(RealtimeRoadTest, AdapterGetsTheRequestWithItsImagesAndMetadata) {
    config.sceneMode = SCENE_SAT_VIDEO;
    const Request request = nextRequest();
    request->frameNumber = 70;
    // The ids are out of order on purpose: staticMetadataList must hold the first one named,
    // camera 1, and not the lowest or both.
    request->physicalCameraIds = {1, 0};
    // This node must not pass the names on, so algoNames is expected to be empty. RTRP_NODE does
    // pass them, as the next test shows.
    request->rawAlgoNames = {"nice"};

    const QIMRequestInterface got = sent(RTYP_NODE, request);

    EXPECT_EQ(got.request.frameNumber, 70U);
    EXPECT_EQ(got.request.clientContext, entrance(RTYP_NODE)->getDakClient());
    EXPECT_THAT(got.request.nodeSceneNames, ElementsAre("RtYpNode", "sat"));
    EXPECT_THAT(got.request.algoNames, IsEmpty());
    EXPECT_EQ(got.adapterMetadata.Metadata, request->halMeta.get());
    // Metadata is compared by address. That works only because addCamera gives the same object
    // again for a camera that it already has.
    EXPECT_EQ(got.adapterMetadata.characteristics, host::addCamera(0).get());
    EXPECT_THAT(got.adapterMetadata.staticMetadataList, ElementsAre(host::addCamera(1).get()));
    // Inputs and outputs have different padding, 80 x 64 against 72 x 56, so a record filled from
    // the wrong side would not match.
    EXPECT_EQ(fieldsOf(got.request.inputFrame.at(0)), fieldsOf(recordOf(request.inputs[0], 80, 64)));
    EXPECT_EQ(fieldsOf(got.request.outputFrame.at(0)), fieldsOf(recordOf(request.outputs[0], 72, 56)));
    EXPECT_TRUE(isBlank(request.outputs[0]));
}

TEST_F(RealtimeRoadTest, RawNodeNamesItsAlgorithmsAndRawFormats) {
    Buffers inputs;
    // Several formats share one result: 36, 37 and 38 all become 6, while 32 becomes 18 and 35
    // becomes 1035. The frames keep the order of the inputs, so the two lists can be compared
    // place by place.
    for (const uint32_t format : {32, 36, 37, 38, 35}) {
        inputs.push_back(filledBuffer(streamOf(kWide, format), 1));
    }
    const Request request = makeRequest(1, inputs, {});
    request->rawAlgoNames = {"nice", "echo"};

    const DAKRequestParams params = sent(RTRP_NODE, request).request;

    std::vector<int32_t> formats;
    for (const DAKFrameBuffer& frame : params.inputFrame) {
        formats.push_back(frame.format);
    }
    EXPECT_THAT(formats, ElementsAre(18, 6, 6, 6, 1035));
    EXPECT_THAT(params.algoNames, ElementsAre("nice", "echo"));
}

TEST_F(RealtimeRoadTest, CompressedFrameGivesItsSizeForStrideAndScanline) {
    for (const uint32_t format : {9476, 9477, 9478}) {
        // The format doubles as the request id, which gives each round an id of its own.
        const Request request = makeRequest(format, {filledBuffer(streamOf(kWide, format), 1)}, {});
        const host::HostImagePtr image = imageIn(request.inputs[0]);

        const DAKFrameBuffer frame = sent(RTYP_NODE, request).request.inputFrame.at(0);

        // Stride and scanline are the plain width and height here, without the padding of an NV21
        // input. 64 * 48 says nothing about the length of compressed data, so both sizes must come
        // from the image itself.
        EXPECT_EQ(frame.stride[0], 64);
        EXPECT_EQ(frame.scanline[0], 48);
        EXPECT_EQ(frame.planeSize[0], std::ssize(image->planeBytes(0)));
        EXPECT_EQ(frame.fdSize[0], std::ssize(image->bytes()));
    }
}

TEST_F(RealtimeRoadTest, Y8AndSegmentOutputsHavePackedRows) {
    // Stream 15 is on both sides to show that only outputs are packed: as an input it keeps its
    // stride of 80, as an output it gets the width, 64. The scanline stays at 56, and output 11 is
    // the control with the ordinary 72.
    const Request request = nextRequest({15}, {15, 10, 11});

    const DAKRequestParams params = sent(RTYP_NODE, request).request;

    EXPECT_EQ(fieldsOf(params.inputFrame.at(0)), fieldsOf(recordOf(request.inputs[0], 80, 64)));
    EXPECT_EQ(fieldsOf(params.outputFrame.at(0)), fieldsOf(recordOf(request.outputs[0], 64, 56)));
    EXPECT_EQ(fieldsOf(params.outputFrame.at(1)), fieldsOf(recordOf(request.outputs[1], 64, 56)));
    EXPECT_EQ(fieldsOf(params.outputFrame.at(2)), fieldsOf(recordOf(request.outputs[2], 72, 56)));
}

TEST_F(RealtimeRoadTest, SlowShutterSendsFdsWithoutHandles) {
    config.sceneMode = 0x1000;
    const Request request = nextRequest();

    const DAKRequestParams params = sent(RTRP_NODE, request).request;

    // The fd is then the only way for the adapter to reach the image, so it must still be filled
    // in when the handle is left null.
    EXPECT_EQ(params.inputFrame.at(0).fd[0], imageIn(request.inputs[0])->fd());
    EXPECT_EQ(params.inputFrame.at(0).nativeHandle, nullptr);
    EXPECT_EQ(params.outputFrame.at(0).nativeHandle, nullptr);
}

TEST_F(RealtimeRoadTest, OutputWithoutAnImageGetsNoRecord) {
    const Request request = nextRequest({kWide}, {5, 1});
    // A missing image is tolerated in an output only; an input without one fails the request, as
    // BadBufferFailsItsRequest shows. The later records move up, so places in outputFrame no
    // longer match those in the request: frames[0] is output 1.
    request.outputs[0]->setImageBuffer(nullptr);

    const std::vector<DAKFrameBuffer> frames = sent(RTYP_NODE, request).request.outputFrame;

    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(frames[0].fd[0], imageIn(request.outputs[1])->fd());
}

TEST_F(RealtimeRoadTest, RequestWithoutPhysicalCameraOrHalMetaIsStillSubmitted) {
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    const Request request = nextRequest();
    // The missing camera is logged as an error but does not stop the request, which goes out with
    // an empty staticMetadataList.
    request->physicalCameraIds.clear();
    request->halMeta = nullptr;

    EXPECT_TRUE(submit(RTYP_NODE, request));

    EXPECT_THAT(waitForAnswer(1), Succeeded(1));
    EXPECT_THAT(adapter.request(1).adapterMetadata.staticMetadataList, IsEmpty());
    EXPECT_TRUE(log.contains("algoRequest w/o phyCamId!!!")) << log;
}

// The fixture sees to it that the images locked before the bad one are unlocked.
TEST_F(RealtimeRoadTest, BadBufferFailsItsRequest) {
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    // Each call makes a new buffer, so no two requests share an image and its lock.
    const auto good = [] { return filledBuffer(streamOf(kWide), 1); };
    const auto withoutStream = [&] { return host::makeStreamBuffer(nullptr, good()->getImageBuffer()); };
    // In each request a good buffer comes before the bad one, so there is already a lock to undo
    // when the road gives up. Requests 1 to 4 have a bad input: no image, no memory, no stream, no
    // buffer. Requests 5 to 7 repeat the last three for an output.
    const Request requests[] = {
        makeRequest(1, {good(), host::makeStreamBuffer(streamOf(kWide))}, {good()}),
        makeRequest(2, {good(), bufferWithoutMemory(kWide)}, {good()}),
        makeRequest(3, {good(), withoutStream()}, {good()}),
        makeRequest(4, {good(), nullptr}, {good()}),
        makeRequest(5, {good()}, {good(), bufferWithoutMemory(1)}),
        makeRequest(6, {good()}, {good(), withoutStream()}),
        makeRequest(7, {good()}, {good(), nullptr}),
    };

    for (const Request& request : requests) {
        // The caller learns of the failure twice, from the return value and from a failed answer
        // for the same id.
        EXPECT_FALSE(submit(RTYP_NODE, request));
        EXPECT_THAT(waitForAnswer(request->requestId), Failed(request->requestId));
    }

    EXPECT_THAT(adapter.submittedIds(), IsEmpty());
    EXPECT_EQ(log.count("node(1) inBuffer invalid"), 4U) << log;
    EXPECT_EQ(log.count("node(1) outBuffer invalid"), 3U) << log;
}

TEST_F(RealtimeRoadTest, RefusedSubmitFailsThatRequestOnly) {
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    // The fate is changed between two submits to one node, so the second request shows that a
    // refusal leaves the entrance usable.
    adapter.treatRequests(Fate::REFUSE);
    submit(RTYP2_NODE, {1});
    adapter.treatRequests(Fate::ANSWER_AT_ONCE);
    submit(RTYP2_NODE, {2});

    EXPECT_THAT(waitForCompletions(2), ElementsAre(Failed(1), Succeeded(2)));
    EXPECT_TRUE(log.contains("request(1) node(5) submit fail")) << log;
}

TEST_F(RealtimeRoadTest, DummyLeavesOnlyTheBuffersOfTheActiveCamera) {
    config.sceneMode = SCENE_SAT_VIDEO;
    // The two inputs to be dropped stand side by side, so a loop that skipped an element after
    // erasing one would leave the second behind.
    const Request request = nextRequest({kTele, kTele, kWide}, {EXT_PREVIEW_OUT, kWide});
    // The first dummy decides. The first entry has status 1 and is passed over, camera 1 is taken
    // from the second, and the dummy for camera 2 comes too late to count.
    request->physicalMetas = {physicalMeta(1), dummyWithActiveCamera(1), dummyWithActiveCamera(2)};

    const QIMRequestInterface got = sent(RTYP_NODE, request);

    // request.inputs is the test's own list and still has all the buffers, while
    // request->inputBuffers is the list that the road shortens.
    EXPECT_THAT(request->inputBuffers, ElementsAre(request.inputs[2]));
    EXPECT_THAT(request->outputBuffers, ElementsAre(request.outputs[1]));
    EXPECT_EQ(got.request.inputFrame.size(), 1U);
    // A dropped buffer has left the request's lists, so it has to be released on its own, with
    // status 0.
    for (const auto& dropped : {request.inputs[0], request.inputs[1], request.outputs[0]}) {
        EXPECT_EQ(dropped->history().releaseStatus, 0);
    }
    EXPECT_THAT(got.adapterMetadata.physicalMetadataList,
                ElementsAre(request->physicalMetas[0].get(), request->physicalMetas[1].get()));
}

TEST_F(RealtimeRoadTest, DroppedBufferTakesItsLockMarkAlong) {
    ConfigLoader::setInt("ENABLE_SAT3_FEATURE", 1);  // Only the SAT streams are marked.
    config.sceneMode = SCENE_SAT_VIDEO;
    const Request request = nextRequest({kTele, kWideSat, kWide}, {EXT_PREVIEW_OUT, kWideSat, kWide});
    request->physicalMetas = {dummyWithActiveCamera(1)};

    sent(RTYP_NODE, request);

    // The names count places before the drop, so 1 is the SAT stream on both sides. The marks
    // start as 0, 1, 0 and the buffers shrink to SAT and wide; marks that stayed where they were
    // would now fall on the wide stream and show up as place 2.
    EXPECT_THAT(lockedImages(),
                ElementsAre("request 1 input 1: ALG_RT_IN", "request 1 output 1: ALG_RT_OUT"));
}

TEST_F(RealtimeRoadTest, ActiveCameraWithoutADeviceLeavesNoBuffer) {
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    config.sceneMode = SCENE_SAT_VIDEO;
    const Request request = nextRequest({kWide, kTele}, {kWide});
    request->physicalMetas = {dummyWithActiveCamera(3)};

    // A request that has lost all its buffers is still sent, with empty frame lists. The message
    // comes once for each buffer tested, two inputs and one output.
    EXPECT_THAT(sent(RTYP_NODE, request).request.inputFrame, IsEmpty());

    EXPECT_THAT(request->outputBuffers, IsEmpty());
    EXPECT_EQ(log.count("transCamidToMask res can't be STREAM_NON"), 3U);
}

TEST_F(RealtimeRoadTest, NothingIsDroppedWithoutAZoomWithADummyThatNamesTheActiveCamera) {
    // Scene 0x202 on RTYP_NODE is the case in which buffers are dropped, and a row with one input
    // left has lost the tele stream. The first two rows have a dummy that names no camera, the
    // next three have the wrong scene or node, and the last two have no dummy in first place.
    const struct {
        GRAPH_NODE_ID node;
        uint32_t scene;
        MetadataPtr first;
        size_t inputsLeft;
    } rows[] = {
        {RTYP_NODE, 0x202, physicalMeta(0), 2},
        {RTYP_NODE, 0x202, physicalMeta(0, {1}), 2},  // The tag ends before the camera.
        {RTYP_NODE, 0x301, dummyWithActiveCamera(1), 2},
        {RTYP_NODE, 0x1300, dummyWithActiveCamera(1), 2},
        {RTYP2_NODE, 0x202, dummyWithActiveCamera(1), 2},
        {RTYP_NODE, 0x202, host::makeMetadata(), 1},  // No dummy, so the second one decides.
        {RTYP_NODE, 0x202, nullptr, 1},
    };
    for (const auto& row : rows) {
        restart(row.node, row.scene);
        const Request request = nextRequest({kWide, kTele});
        // The second entry would cause a drop on its own. Where both inputs remain, the first
        // dummy has ended the search, or the node or scene has ruled the drop out.
        request->physicalMetas = {row.first, dummyWithActiveCamera(1)};

        EXPECT_EQ(sent(row.node, request).request.inputFrame.size(), row.inputsLeft)
            << "row " << request->requestId;
    }
}

TEST_F(RealtimeRoadTest, BokehZoomVideoResetsTheUseCaseAndNamesItsCamera) {
    config.sceneMode = 0x301;
    const auto settingsAfter = [&](GRAPH_NODE_ID node, uint32_t builderType) {
        const Request request = nextRequest();
        request->builderType = builderType;
        request->physicalCameraIds = {1, 0};
        // 4 and 9 are values that the road would not write here, so they show whether it left the
        // tags alone. The tags are read back from the request's own settings, which the road
        // changes in place.
        host::setTag(request->settings, TAMO_PARAMETER_SAT_USECASE, 4);
        host::setTag(request->settings, TAMO_CONTROL_CAMERA_ID, 9);
        sent(node, request);
        return std::pair(host::getTag<int32_t>(request->settings, TAMO_PARAMETER_SAT_USECASE).at(0),
                         host::getTag<int32_t>(request->settings, TAMO_CONTROL_CAMERA_ID).at(0));
    };

    // The later calls each change one condition, first the builder type and then the node, and
    // either is enough to keep the tags as they were. The camera written is the first of the
    // physical ids, 1.
    EXPECT_EQ(settingsAfter(RTYP_NODE, kVideoBuilder), std::pair(0, 1));
    EXPECT_EQ(settingsAfter(RTYP_NODE, 0), std::pair(4, 9));
    EXPECT_EQ(settingsAfter(RTYP2_NODE, kVideoBuilder), std::pair(4, 9));
}

TEST_F(RealtimeRoadTest, LivePhotoRequestRunsThePerformancePolicy) {
    config.uiMode = 1;
    // Declared before the hook that refers to it, so that it is destroyed after the hook has been
    // taken away.
    std::vector<std::string> policies;
    const host::HookScope observing =
        host::observePerfPolicies([&](int32_t uiMode, std::string_view policy, const TOLB::VPPCRestore&) {
            policies.push_back(std::string(policy) + " in mode " + std::to_string(uiMode));
        });

    // The value 2 is there to show that the tag is not read as a plain yes or no: just one of the
    // three requests may run the policy.
    for (const uint8_t isLivePhoto : {0, 1, 2}) {
        const Request request = nextRequest();
        host::setTag(request->settings, TAMO_CONTROL_IS_COMMON_LIVEPHOTO, isLivePhoto);
        sent(RTYP_NODE, request);
    }

    EXPECT_THAT(policies, ElementsAre("livephoto in mode 1"));
}

TEST_F(RealtimeRoadTest, SubmissionIsTraced) {
    atraceDetailEnableProp = 1;
    // The entrance is made before the capture starts, so nothing that its creation may trace gets
    // into the exact list below.
    entrance(RTYP2_NODE);
    const TraceCapture trace;

    sent(RTYP2_NODE, makeRequest(42));

    EXPECT_THAT(trace.events(), ElementsAre("[QIM]AtraceGuard_QIM send req to Algo | reqNum: 42 ,nodeId: 5",
                                            TraceCapture::kEnd));
}

}  // namespace
}  // namespace qim::test
