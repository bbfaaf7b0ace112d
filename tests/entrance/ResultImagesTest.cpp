// What the result road does to a request's images: the copies for a video snapshot, and the hand-over of the
// master camera's frame.
#include "tests/entrance/RoadTest.h"

namespace qim::test {
namespace {

// Bit 42 makes the stream an in-place one, as in RealtimeRulesTest.
constexpr uint64_t kInPlaceStream = 0x40002510820;

class ResultImagesTest : public RoadTest {
protected:
    // The property is shared by the whole process, and one test below changes it.
    ~ResultImagesTest() override { forceTestModeProp = 0; }

    // The adapter touches no pixel, so whatever changes is the result road's work.
    void complete(GRAPH_NODE_ID node, const Request& request) {
        adapter.treatRequests(Fate::ANSWER_AT_ONCE);
        submit(node, request);
        // Pixels may be read only after the answer, when the result road has finished with the
        // images.
        waitForAnswer(request->requestId);
    }
};

class SnapshotCopyTest : public ResultImagesTest {
protected:
    Request threeOutputs(uint64_t firstStream = EXT_VIDEO_YUV_OUT, uint32_t format = Format_YUV420NV21) {
        // This request is made only for its id, which keeps the numbering going. The one returned
        // has no inputs, so no input frame can be handed over and only the snapshot copy can
        // change a pixel.
        const uint32_t id = nextRequest({}, {})->requestId;
        return makeRequest(
            id, {},
            {filledBuffer(streamOf(firstStream, format), id), blankBuffer(streamOf(EXT_VSS_YUV_OUT, format)),
             blankBuffer(streamOf(EXT_PREVIEW_OUT, format))});
    }

    bool copies(GRAPH_NODE_ID node, const Request& request) {
        complete(node, request);
        // The outputs must agree in one of two ways. Either both targets equal the source, or both
        // are still blank; a partial copy, or a copy into just one of them, fails the checks
        // below.
        const bool isCopied = pixelsOf(request.outputs[1]) == pixelsOf(request.outputs[0]);
        EXPECT_EQ(pixelsOf(request.outputs[2]), pixelsOf(request.outputs[1]));
        EXPECT_NE(isCopied, isBlank(request.outputs[1]));
        return isCopied;
    }

    std::vector<GRAPH_NODE_ID> nodesThatCopy(uint32_t scene, uint32_t format = Format_YUV420NV21) {
        std::vector<GRAPH_NODE_ID> found;
        // The order here fixes the order of the result: 1, 5, 8, 9.
        for (const GRAPH_NODE_ID node : {RTYP_NODE, RTYP2_NODE, RTYP3_NODE, RTRP_NODE}) {
            restart(node, scene);
            if (copies(node, threeOutputs(EXT_VIDEO_YUV_OUT, format))) {
                found.push_back(node);
            }
        }
        return found;
    }
};

TEST_F(SnapshotCopyTest, FirstOutputFillsTheOthersBySceneAndNode) {
    // The order of the rows matters. Scenes 0x202 and 0x813 are first tried without a snapshot
    // stream of their own, because a scene registered in a later row stays registered.
    const struct {
        Scenes scenes;
        bool hasOwnSnapshotStream;
        std::vector<uint32_t> nodes;
    } cases[] = {
        {{0x202, 0x813}, false, {1, 5, 8}},
        {{0x202, 0x812, 0x819, 0xc07, 0x1309, 0x130d}, true, {}},
        {{0x813, 0x814, 0x815, 0x816, 0x817, 0x818, 0xc08, 0xc09, 0xc0a, 0x130a, 0x130b, 0x130c, 0x130e},
         true,
         {1, 5}},
        {{0x1304}, true, {1, 5, 8, 9}},
        {{0x1900, 0x1901, 0x1902, 0x1903}, false, {}},
    };
    for (const auto& row : cases) {
        for (const uint32_t scene : row.scenes) {
            if (row.hasOwnSnapshotStream) {
                // Registration normally ends the copying, as 0x202 shows by going from three nodes
                // to none. The third row's scenes still copy on nodes 1 and 5, and 0x1304 does so
                // on all four nodes.
                ConfigLoader::addVssScene(scene);
            }
            EXPECT_THAT(nodesThatCopy(scene), testing::ElementsAreArray(row.nodes))
                << "scene 0x" << std::hex << scene;
        }
    }
}

TEST_F(SnapshotCopyTest, CompressedLogVideoGoesByTheOrdinaryRule) {
    EXPECT_THAT(nodesThatCopy(0x813, 0x2504), ElementsAre(1, 5, 8));

    // With an uncompressed format this scene would still copy on nodes 1 and 5 after being
    // registered. The compressed ones lose that exception.
    ConfigLoader::addVssScene(0x813);
    for (const uint32_t format : {0x2504, 0x2505, 0x2506}) {
        EXPECT_THAT(nodesThatCopy(0x813, format), IsEmpty()) << format;
    }
}

TEST_F(SnapshotCopyTest, SatProKeepsOnlyTheSecondNodeFromCopying) {
    config.uiMode = 2;
    ConfigLoader::setInt("ENABLE_SATPRO_FEATURE", 1);
    // The scene counts for SAT-Pro only with the ui mode it is registered for, so that has to be
    // the mode in config. Without SAT-Pro, scene 0x202 copies on 1, 5 and 8.
    ConfigLoader::addSatProScene(0x202, config.uiMode);

    EXPECT_THAT(nodesThatCopy(0x202), ElementsAre(1, 8));
}

TEST_F(SnapshotCopyTest, InPlaceOutputIsNotCopied) {
    // All four nodes copy in this scene, so only the in-place first output can be what stops it.
    config.sceneMode = 0x1304;

    EXPECT_FALSE(copies(RTYP_NODE, threeOutputs(kInPlaceStream)));
}

TEST_F(SnapshotCopyTest, MissingImageOrMemoryIsSkipped) {
    for (const ImagePtr& missing : {ImagePtr(), bufferWithoutMemory(0)->getImageBuffer()}) {
        const Request noSource = threeOutputs();
        noSource.outputs[0]->setImageBuffer(missing);
        const Request noDestination = threeOutputs();
        noDestination.outputs[1]->setImageBuffer(missing);

        complete(RTYP3_NODE, noSource);
        complete(RTYP3_NODE, noDestination);

        EXPECT_THAT(waitForAnswer(noSource->requestId), Succeeded(noSource->requestId));
        // Equal pixels would not reveal an attempt that failed halfway, so the lock count shows
        // that the destination was not even touched.
        EXPECT_EQ(imageIn(noSource.outputs[1])->lockCount(), 0U) << "a copy was tried";
        // A missing destination is skipped by itself, and the output after it still gets its copy.
        EXPECT_EQ(pixelsOf(noDestination.outputs[2]), pixelsOf(noDestination.outputs[0]));
    }
}

class MasterStreamTest : public ResultImagesTest {
protected:
    static constexpr uint32_t kZoomScene = 0x200;

    MasterStreamTest() { ConfigLoader::addVssScene(kZoomScene); }  // No snapshot copies in between.

    // Inputs of cameras 0, 1 and 2, and outputs of cameras 3, 1 and 0.
    Request fusedFrame(std::optional<uint32_t> master, uint64_t outputStream = REAL_Y2Y_OUT) {
        // The inputs all carry one stream id, as do the outputs, so only the camera ids can pair
        // them. StreamIds(3, x) with round brackets means three times x, not a list of 3 and x.
        const Request request = nextRequest(StreamIds(3, REAL_YUV_OUT), StreamIds(3, outputStream));
        // Camera 0 goes from input 0 to output 2, and camera 1 has the same place on both sides.
        // Camera 2 has no output and camera 3 has no input, which gives the two ways for a search
        // to fail.
        const uint32_t outputCameras[] = {3, 1, 0};
        for (uint32_t i = 0; i < 3; ++i) {
            request.inputs[i]->getStreamInfo()->cameraId = i;
            request.outputs[i]->getStreamInfo()->cameraId = outputCameras[i];
        }
        host::setTag(request->halMeta, QIM_PARAMETER_IS_IN_PREVIEW_FUSION, 1);
        // Without a master the tag is left out, and the road then reports the id as -1.
        if (master) {
            host::setTag(request->halMeta, TAMO_CONTROL_SAT_RECOMMAND_MASTER, *master);
        }
        return request;
    }

    static size_t transfersOf(const Request& request) {
        size_t count = 0;
        for (const auto& input : request.inputs) {
            // Some tests take an input's image away, so a missing one counts as no transfer.
            count += imageIn(input) ? imageIn(input)->transferToCount() : 0;
        }
        return count;
    }
};

TEST_F(MasterStreamTest, PhotoPreviewOfTheFirstNodeShowsItsFirstInput) {
    const struct {
        GRAPH_NODE_ID node;
        uint32_t scene;
        uint64_t outputStream;
        bool isHandedOver;
    } cases[] = {
        {RTYP_NODE, 0x000, EXT_PREVIEW_OUT, true},   {RTYP_NODE, 0x000, kInPlaceStream, false},
        {RTYP_NODE, 0x202, EXT_PREVIEW_OUT, false},  {RTYP_NODE, kZoomScene, EXT_PREVIEW_OUT, false},
        {RTYP2_NODE, 0x000, EXT_PREVIEW_OUT, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(rowName(row.node, row.scene));
        restart(row.node, row.scene);
        const Request frame = nextRequest({REAL_YUV_WIDE_OUT, REAL_YUV_TELE_OUT}, {row.outputStream});
        // The fusion tags are set in all rows, so a row that hands nothing over does so because of
        // its node, scene or stream, and not for want of metadata.
        host::setTag(frame->halMeta, QIM_PARAMETER_IS_IN_PREVIEW_FUSION, 1);
        host::setTag(frame->halMeta, TAMO_CONTROL_SAT_RECOMMAND_MASTER, kCameraId);

        complete(row.node, frame);

        EXPECT_EQ(transfersOf(frame), row.isHandedOver ? 1U : 0U);
        EXPECT_EQ(pixelsOf(frame.outputs[0]) == pixelsOf(frame.inputs[0]), row.isHandedOver);
    }
}

TEST_F(MasterStreamTest, ImageIsHandedToItselfOnlyDuringAFusion) {
    const Request preview = nextRequest();
    // Source and destination become one image. The photo preview skips the transfer in that case,
    // while a fusion still carries it out.
    preview.outputs[0]->setImageBuffer(imageIn(preview.inputs[0]));
    const Request fused = fusedFrame(1);
    fused.outputs[1]->setImageBuffer(imageIn(fused.inputs[1]));

    complete(RTYP_NODE, preview);
    restart(RTYP_NODE, kZoomScene);
    complete(RTYP_NODE, fused);

    EXPECT_EQ(transfersOf(preview), 0U);
    EXPECT_EQ(transfersOf(fused), 1U);
}

TEST_F(MasterStreamTest, MissingImageOrMemoryIsSkipped) {
    LogCapture log(QIM_LOG_LEVEL_WARN);
    for (const ImagePtr& missing : {ImagePtr(), bufferWithoutMemory(0)->getImageBuffer()}) {
        // The list of messages is compared as a whole, so those of the previous round have to go
        // first.
        log.clear();
        const Request noSource = nextRequest();
        noSource.inputs[0]->setImageBuffer(missing);
        const Request noDestination = nextRequest();
        noDestination.outputs[0]->setImageBuffer(missing);

        complete(RTYP_NODE, noSource);
        complete(RTYP_NODE, noDestination);

        EXPECT_EQ(transfersOf(noSource) + transfersOf(noDestination), 0U);
        EXPECT_THAT(log.messages(QIM_LOG_LEVEL_WARN),
                    ElementsAre("src is empty: 1, dst is empty: 0", "src is empty: 0, dst is empty: 1"));
    }
}

TEST_F(MasterStreamTest, FusionShowsTheMasterCamerasFrame) {
    config.sceneMode = kZoomScene;
    const Request frame = fusedFrame(0);

    complete(RTYP_NODE, frame);

    // Master 0 is input 0 but output 2, so the output has to be found by its camera; a search by
    // position would fill output 0.
    EXPECT_EQ(pixelsOf(frame.outputs[2]), pixelsOf(frame.inputs[0]));
    EXPECT_EQ(transfersOf(frame), 1U);
}

TEST_F(MasterStreamTest, InPlaceMasterOutputIsOnlyMarked) {
    config.sceneMode = kZoomScene;
    const Request frame = fusedFrame(1, kInPlaceStream);
    const Request withoutImage = fusedFrame(1, kInPlaceStream);
    withoutImage.outputs[1]->setImageBuffer(nullptr);

    complete(RTYP_NODE, frame);
    complete(RTYP_NODE, withoutImage);

    EXPECT_EQ(imageIn(frame.outputs[0])->setIntParamCount(), 0U);
    // The mark goes to the master's output alone. An in-place output already holds its picture, so
    // no input is transferred, and one without an image is passed over.
    EXPECT_EQ(imageIn(frame.outputs[1])->setIntParamCount(), 1U);
    EXPECT_EQ(transfersOf(frame) + transfersOf(withoutImage), 0U);
}

TEST_F(MasterStreamTest, ZoomWithoutFusionOrWithoutItsMasterHandsNothingOver) {
    config.sceneMode = kZoomScene;
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    const Request notFused = fusedFrame(0);
    // The flag replaces the 1 that fusedFrame has set. This frame and the one without metadata are
    // passed over in silence; only the other three log an error.
    host::setTag(notFused->halMeta, QIM_PARAMETER_IS_IN_PREVIEW_FUSION, 0);
    const Request withoutMetadata = fusedFrame(0);
    withoutMetadata->halMeta = nullptr;

    for (const Request& frame :
         {notFused, withoutMetadata, fusedFrame(std::nullopt), fusedFrame(2), fusedFrame(3)}) {
        complete(RTYP_NODE, frame);

        EXPECT_THAT(waitForAnswer(frame->requestId), Succeeded(frame->requestId));
        EXPECT_EQ(transfersOf(frame), 0U);
    }
    // The output is looked for before the input: with master -1 neither exists, and the message
    // names the output. Master 2 has an input but no output, and master 3 an output but no input.
    EXPECT_THAT(log.messages(), ElementsAre("Cannot find F0 output stream with masterID :-1",
                                            "Cannot find F0 output stream with masterID :2",
                                            "Cannot find F0 input with masterID: 3"));
}

TEST_F(MasterStreamTest, TestModeRecommendsTheFirstInputsCameraWhileAnyIsActive) {
    const struct {
        int32_t testMode;
        uint32_t activeCameras;
        uint32_t master;
    } cases[] = {{1, 0b0100, 0}, {1, 0b1000, 1}, {2, 0b0100, 1}, {0, 0b0100, 1}};
    // The frame names camera 1 as master beforehand, so an expected 1 means that the tag was left
    // alone. Only mode 1 with 0b0100 rewrites it, to 0, the camera of the first input.
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << row.testMode << ", cameras " << row.activeCameras);
        forceTestModeProp = row.testMode;
        restart(RTYP_NODE, kZoomScene);
        const Request frame = fusedFrame(1);
        host::setTag(frame->halMeta, TAMO_CONTROL_SAT_APP_CONTROL_INFO, row.activeCameras);

        complete(RTYP_NODE, frame);

        EXPECT_THAT(host::getTag<uint32_t>(frame->halMeta, TAMO_CONTROL_SAT_RECOMMAND_MASTER),
                    ElementsAre(row.master));
        // The hand-over must follow the tag as rewritten: in the first case input 0 is transferred
        // although the frame arrived with master 1.
        EXPECT_EQ(imageIn(frame.inputs[row.master])->transferToCount(), 1U);
    }
}

}  // namespace
}  // namespace qim::test
