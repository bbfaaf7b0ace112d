// Requests that need no algorithm: which they are, and how they are answered.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/DeviceRoot.h"
#include "tests/entrance/RoadTest.h"

namespace qim::test {
namespace {

using Notice = host::HostStreamBuffer::Notice;

// Stream ids. Outputs with the last three are filled from the debug images for depth, skin and
// segment; kPlain serves as an ordinary input.
constexpr uint64_t kPlain = 0x1a08020;
constexpr uint64_t kDepth = 0x800002616800;
constexpr uint64_t kSkin = 0x1400002610800;
constexpr uint64_t kSegment = 0xa00002616800;

class BypassRulesTest : public RoadTest {
protected:
    // The request is answered either way.
    bool isBypassed(GRAPH_NODE_ID node, const Request& request) {
        // Brings the entrance up before the calls are forgotten, so that what its setup sent to
        // the adapter is not mixed up with the request.
        entrance(node);
        adapter.forgetCalls();
        EXPECT_TRUE(submit(node, request));
        EXPECT_THAT(waitForAnswer(request->requestId), Succeeded(request->requestId));
        // Success does not tell the two ways apart; whether the adapter was given the request
        // does. The answer is awaited first, so that the adapter has had its chance to receive it.
        return adapter.submittedIds().empty();
    }

    Request videoRequest(bool isLastNode = true) {
        Request request = nextRequest();
        request->builderType = kVideoBuilder;
        request->isLastNode = isLastNode;
        return request;
    }

    template <typename T>
    static Request with(Request request, VendorTagUtils::tagId tag, T value) {
        // Request is a handle, so the tag is written into the settings of the caller's request
        // too. Returning it lets calls be nested to set several tags.
        host::setTag(request->settings, tag, value);
        return request;
    }
};

class BypassTest : public BypassRulesTest {
protected:
    // By the table in PropertySwitchesNodesOff, 1 switches off RAWPROC_NODE, YUVPROC_NODE and
    // YUVPROC_ECHO_NODE, so these tests deal with what happens in the algorithm's place.
    BypassTest() { pipelineSkipProp = 1; }

    // One request of a capture of `total` frames.
    Request partOfCapture(uint32_t frameNumber, size_t inputCount, int32_t total) {
        // frameNumber tells captures apart, and a capture is whole when the inputs of its requests
        // reach total. It is inputs that count, not requests.
        Request request =
            with(nextRequest(StreamIds(inputCount, kPlain)), QIM_PARAMETER_CAPTURE_FRAME_CONTROL_INFO, total);
        request->frameNumber = frameNumber;
        return request;
    }
};

TEST_F(BypassRulesTest, PropertySwitchesNodesOff) {
    // 8 has no effect by itself, while 9 switches RTYP2_NODE off in scenes 0x1900 and 0x1903 but
    // not in 0x1904. The nodes follow the order of the loop below, since the two vectors are
    // compared element by element.
    const struct {
        int32_t value;
        uint32_t scene;
        std::vector<GRAPH_NODE_ID> nodes;
    } rows[] = {
        {0, 0x1900, {}},
        {1, 0x1900, {RAWPROC_NODE, YUVPROC_NODE, YUVPROC_ECHO_NODE}},
        {3, 0x1900, {RAWPROC_NODE}},
        {5, 0x1900, {YUVPROC_NODE}},
        {7, 0x1900, {YUVPROC_ECHO_NODE}},
        {8, 0x1900, {}},
        {9, 0x1900, {RTYP2_NODE}},
        {9, 0x1903, {RTYP2_NODE}},
        {9, 0x1904, {}},
    };
    for (const auto& row : rows) {
        manager->uninit();
        pipelineSkipProp = row.value;
        std::vector<GRAPH_NODE_ID> bypassed;
        for (const GRAPH_NODE_ID node :
             {RTYP_NODE, RTYP2_NODE, RAWPROC_NODE, YUVPROC_NODE, YUVPROC_ECHO_NODE}) {
            restart(node, row.scene);
            if (isBypassed(node, nextRequest())) {
                bypassed.push_back(node);
            }
        }
        EXPECT_EQ(bypassed, row.nodes) << "value " << row.value;
    }
}

TEST_F(BypassRulesTest, ThirdNodeIsIdleAtTheEndOfAVideoWithoutWatermark) {
    const Request preview = videoRequest();
    preview->builderType = 0;
    const Request withoutSettings = videoRequest();
    withoutSettings->settings = nullptr;
    config.sceneMode = 0x809;

    EXPECT_TRUE(isBypassed(RTYP3_NODE, videoRequest()));
    // 0x10f sets bits 0 to 3 and 8 and still counts as no watermark; 0x10, which is bit 4 alone,
    // counts as one.
    EXPECT_TRUE(isBypassed(RTYP3_NODE, with(videoRequest(), TAMO_CONTROL_WATERMARK, 0x10f)));
    EXPECT_FALSE(isBypassed(RTYP3_NODE, with(videoRequest(), TAMO_CONTROL_WATERMARK, 0x10)));
    EXPECT_FALSE(isBypassed(RTYP3_NODE, videoRequest(false)));
    EXPECT_FALSE(isBypassed(RTYP3_NODE, preview));
    EXPECT_FALSE(isBypassed(RTYP3_NODE, withoutSettings));
    EXPECT_FALSE(isBypassed(RTYP2_NODE, videoRequest()));

    restart(RTYP3_NODE, 0x206);  // No video scene, so no watermark.
    EXPECT_TRUE(isBypassed(RTYP3_NODE, with(videoRequest(), TAMO_CONTROL_WATERMARK, 0x10)));

    manager->uninit();
    ConfigLoader::addSportLivePhotoScene(0x809, config.uiMode);
    restart(RTYP3_NODE, 0x809);
    EXPECT_FALSE(isBypassed(RTYP3_NODE, videoRequest()));
}

TEST_F(BypassRulesTest, VideoModesLeaveANodeIdleByTheirFeatures) {
    // In ui mode 3 a node is idle only with this bit, and bit 11, 13, 14 or 15 beside it keeps the
    // node busy. In mode 51 bit 12 beside it does not. The scene picks the node: RTYP2_NODE in
    // 0x804, RTYP_NODE in 0x1704.
    constexpr uint32_t kBit5 = 1U << 5;
    // Ui mode 69 has rules of its own: RTYP_NODE is idle in scene 0x203 as the last node but not
    // otherwise, and RTYP2_NODE is idle in 0x804 unless bit 9 is set.
    const struct {
        int32_t uiMode;
        GRAPH_NODE_ID node;
        uint32_t scene;
        uint32_t featureMask;
        bool isLastNode;
        bool isBypassed;
    } rows[] = {
        {69, RTYP_NODE, 0x1304, 1U << 9, true, true},
        {69, RTYP_NODE, 0x203, 0, true, true},
        {69, RTYP_NODE, 0x203, 0, false, false},
        {69, RTYP2_NODE, 0x203, 0, true, false},
        {69, RTYP2_NODE, 0x804, 0, true, true},
        {69, RTYP2_NODE, 0x804, 1U << 9, true, false},
        {69, RTYP_NODE, 0x804, 0, true, false},
        {1, RTYP_NODE, 0x1304, 0, true, false},
        {3, RTYP2_NODE, 0x804, kBit5, false, true},
        {51, RTYP2_NODE, 0x809, kBit5 | 1U << 12, false, true},
        {3, RTYP_NODE, 0x804, kBit5, true, false},
        {3, RTYP_NODE, 0x1704, kBit5, false, true},
        {3, RTYP2_NODE, 0x1704, kBit5, true, false},
        {3, RTYP2_NODE, 0x804, 0, true, false},
        {3, RTYP2_NODE, 0x804, kBit5 | 1U << 11, true, false},
        {3, RTYP2_NODE, 0x804, kBit5 | 1U << 13, true, false},
        {3, RTYP2_NODE, 0x804, kBit5 | 1U << 14, true, false},
        {3, RTYP2_NODE, 0x804, kBit5 | 1U << 15, true, false},
        {1, RTYP2_NODE, 0x804, kBit5, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << &row - rows);
        config.uiMode = row.uiMode;
        config.featureMask = row.featureMask;
        restart(row.node, row.scene);
        const Request preview = videoRequest(row.isLastNode);
        preview->builderType = 0;

        EXPECT_EQ(isBypassed(row.node, videoRequest(row.isLastNode)), row.isBypassed);
        EXPECT_FALSE(isBypassed(row.node, preview));
    }
}

TEST_F(BypassRulesTest, StageVideoNeedsItsNodeForAWatermarkOrUntilSuperResolutionEnds) {
    config.uiMode = 69;
    config.sceneMode = 0x1304;

    EXPECT_FALSE(isBypassed(RTYP_NODE, with(videoRequest(), TAMO_CONTROL_WATERMARK, 0x80)));
    // Switches super resolution on, and the state outlives the request: the next one has no tag
    // and still needs the node. State 0 ends it, and the last request shows that this lasts too,
    // so the order of these checks matters.
    EXPECT_FALSE(isBypassed(RTYP_NODE, with(videoRequest(), TAMO_CONTROL_VIDEOSR_STATE, uint8_t{1})));
    EXPECT_FALSE(isBypassed(RTYP_NODE, videoRequest()));
    EXPECT_TRUE(isBypassed(RTYP_NODE, with(videoRequest(), TAMO_CONTROL_VIDEOSR_STATE, uint8_t{0})));
    EXPECT_TRUE(isBypassed(RTYP_NODE, videoRequest()));
}

TEST_F(BypassRulesTest, RawNodeSkipsTheFramesThatASuperMoonDoesNotWant) {
    const auto skips = [&](int32_t uiMode, GRAPH_NODE_ID node, int32_t skipFrames) {
        config.uiMode = uiMode;
        restart(node, 0);
        // Though it is one frame of four, it does not wait for the others.
        const Request request = with(nextRequest(), QIM_PARAMETER_CAPTURE_FRAME_CONTROL_INFO, 4);
        return isBypassed(node, with(request, TAMO_FEEDBACK_SUPER_MOON_SKIP_FRAMES, skipFrames));
    };

    EXPECT_TRUE(skips(80, RAWPROC_NODE, 1));
    EXPECT_TRUE(skips(74, RAWPROC_NODE, 1));
    EXPECT_FALSE(skips(74, RAWPROC_NODE, 2));
    EXPECT_FALSE(skips(74, YUVPROC_NODE, 1));
    EXPECT_FALSE(skips(32, RAWPROC_NODE, 1));
}

TEST_F(BypassTest, CaptureIsAnsweredWhenAllItsFramesHaveCome) {
    for (const uint32_t frameNumber : {7, 8, 7, 8, 8, 7}) {
        EXPECT_TRUE(submit(RAWPROC_NODE, partOfCapture(frameNumber, 1, 3)));
    }

    // Each request brings one frame of three. Capture 8 has requests 2, 4 and 5 and is whole
    // first; capture 7 waits for request 6. Within a capture the answers keep the order of
    // submission.
    EXPECT_THAT(waitForCompletions(6), ElementsAre(Succeeded(2), Succeeded(4), Succeeded(5), Succeeded(1),
                                                   Succeeded(3), Succeeded(6)));
}

TEST_F(BypassTest, CaptureThatPassesItsTotalIsAnsweredToo) {
    submit(RAWPROC_NODE, partOfCapture(7, 2, 3));
    submit(RAWPROC_NODE, partOfCapture(7, 2, 3));
    // Four frames against a total of three are whole at once. The two requests before reach 2 + 2
    // = 4, so a check for exactly 3 would leave them waiting.
    submit(RAWPROC_NODE, partOfCapture(8, 4, 3));

    EXPECT_THAT(waitForCompletions(3), ElementsAre(Succeeded(1), Succeeded(2), Succeeded(3)));
}

TEST_F(BypassTest, RequestThatIsWholeOrHasNoUsableTotalIsAnsweredAlone) {
    Request withoutSettings = nextRequest();
    withoutSettings->settings = nullptr;

    EXPECT_TRUE(isBypassed(RAWPROC_NODE, withoutSettings));
    // Four frames pass the total of 2. A request without frames, or with a total of 0 or -2, is
    // not held back either, and YUVPROC_NODE does not gather at all: one frame of two is answered.
    EXPECT_TRUE(isBypassed(RAWPROC_NODE, partOfCapture(7, 4, 2)));
    EXPECT_TRUE(isBypassed(RAWPROC_NODE, partOfCapture(7, 0, 2)));
    EXPECT_TRUE(isBypassed(RAWPROC_NODE, partOfCapture(7, 1, 0)));
    EXPECT_TRUE(isBypassed(RAWPROC_NODE, partOfCapture(7, 1, -2)));
    EXPECT_TRUE(isBypassed(YUVPROC_NODE, partOfCapture(7, 1, 2)));
}

TEST_F(BypassTest, FlushForgetsTheFramesGatheredSoFar) {
    submit(RAWPROC_NODE, partOfCapture(7, 1, 2));
    entrance(RAWPROC_NODE)->flush(-1);

    submit(RAWPROC_NODE, partOfCapture(7, 1, 2));
    // Belongs to no capture, so it is answered while request 2 waits for request 4. Had the frame
    // from before the flush still counted, request 2 would have been whole and come before it.
    submit(RAWPROC_NODE, nextRequest());
    submit(RAWPROC_NODE, partOfCapture(7, 1, 2));

    EXPECT_THAT(waitForCompletions(4), ElementsAre(Failed(1), Succeeded(3), Succeeded(2), Succeeded(4)));
}

// A request that survives the flush is not taken by it, but its capture is forgotten all the same.
TEST_F(BypassTest, FlushFailsAGatheredRequestThatSurvivesIt) {
    const Request survivor = partOfCapture(7, 1, 2);
    survivor->requestKind = IAlgoEntrance::AlgoRequestData::SURVIVES_FLUSH;
    submit(RAWPROC_NODE, survivor);
    entrance(RAWPROC_NODE)->flush(-1);

    EXPECT_THAT(waitForCompletions(1), ElementsAre(Failed(1)));
    submit(RAWPROC_NODE, partOfCapture(7, 1, 2));
    submit(RAWPROC_NODE, partOfCapture(7, 1, 2));
    // The count runs from the first answer of the test, so the failure of request 1 is listed
    // again.
    EXPECT_THAT(waitForCompletions(3), ElementsAre(Failed(1), Succeeded(2), Succeeded(3)));
}

TEST_F(BypassTest, RawNodeSelectsFramesInTheAlgorithmsPlace) {
    using Names = std::vector<std::string>;
    const struct {
        GRAPH_NODE_ID node;
        uint32_t scene;
        Names raw;
        Names yuv;
        int32_t total;
        std::vector<size_t> notices;  // For each input.
        // Concerns the last notice of the first input. With dualBokeh that input gets two, and the
        // last is not echo's.
        bool lastIsForEcho;
    } rows[] = {
        {RAWPROC_NODE, 0, {"echo"}, {}, 1, {1, 0}, true},
        {RAWPROC_NODE, 0, {"sportbokeh"}, {}, 1, {1, 0}, false},
        {RAWPROC_NODE, 0, {"echo"}, {"dualBokeh"}, 1, {2, 0}, false},
        {RAWPROC_NODE, 0xe00, {"echo"}, {}, 1, {1, 1}, true},
        {RAWPROC_NODE, 0xe00, {"echo"}, {}, 2, {1, 0}, true},
        {RAWPROC_NODE, 0xe00, {"echo"}, {}, -1, {1, 0}, true},
        {RAWPROC_NODE, 0, {"nice"}, {}, 1, {0, 0}, false},
        {YUVPROC_NODE, 0, {"echo"}, {"dualBokeh"}, 1, {0, 0}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "row " << &row - rows);
        restart(row.node, row.scene);
        // Two inputs reach each total in the table, so no row is held back. In scene 0xe00 a total
        // of 1 gives both inputs a notice, while 2 and -1 give it to the first alone.
        const Request request = partOfCapture(7, 2, row.total);
        request->rawAlgoNames = row.raw;
        request->yuvAlgoNames = row.yuv;

        EXPECT_TRUE(isBypassed(row.node, request));

        EXPECT_THAT(row.notices, ElementsAre(request.inputs[0]->history().noticeCount,
                                             request.inputs[1]->history().noticeCount));
        EXPECT_EQ(request.inputs[0]->history().notice.value_or(Notice{}).flag, row.lastIsForEcho);
    }
}

TEST_F(BypassTest, OnlyASnapshotWithoutAnInputOfItsOwnGetsACopy) {
    const auto filledOutputs = [&](size_t inputCount, const StreamIds& outputs) {
        const Request request = nextRequest(StreamIds(inputCount, kPlain), outputs);
        EXPECT_TRUE(isBypassed(YUVPROC_NODE, request));
        std::vector<size_t> filled;
        for (size_t i = 0; i < outputs.size(); ++i) {
            if (!isBlank(request.outputs[i])) {
                EXPECT_EQ(pixelsOf(request.outputs[i]), pixelsOf(request.inputs.at(0)));
                filled.push_back(i);
            }
        }
        return filled;
    };

    // Stream 9 gets the copy as the second of three outputs beside two inputs. It gets none as the
    // first output, with as many inputs as outputs, or without inputs.
    EXPECT_THAT(filledOutputs(2, {1, 9, 5}), ElementsAre(1));
    EXPECT_THAT(filledOutputs(1, {9, 1}), IsEmpty());
    EXPECT_THAT(filledOutputs(2, {1, 9}), IsEmpty());
    EXPECT_THAT(filledOutputs(0, {1, 9}), IsEmpty());
}

TEST_F(BypassTest, MapsComeFromTheDebugImages) {
    namespace fs = std::filesystem;
    entrance(YUVPROC_NODE);  // The adapter is found under the usual root.
    const fs::path usualRoot = host::deviceRoot();
    const fs::path root = testing::TempDir() + "qim-debug-images-" + std::to_string(getpid());
    fs::create_directories(root / "data/vendor/camera");
    // Each temporary stream is closed at the end of its statement, so the files are complete
    // before the request. One letter each is enough, as only the first pixel is compared.
    std::ofstream(root / "data/vendor/camera/outStreamDEPTH.Y8") << 'd';
    std::ofstream(root / "data/vendor/camera/outStreamSKIN.Y8") << 'k';
    std::ofstream(root / "data/vendor/camera/outStreamSEGMENT.Y8") << 's';
    // The outputs are in another order than the files above, so a match by position instead of by
    // stream id would show.
    const Request request = nextRequest({kPlain}, {kSegment, kDepth, kSkin});

    host::setDeviceRoot(root);
    EXPECT_TRUE(isBypassed(YUVPROC_NODE, request));
    host::setDeviceRoot(usualRoot);
    fs::remove_all(root);

    EXPECT_EQ(pixelsOf(request.outputs[0]).front(), 's');
    EXPECT_EQ(pixelsOf(request.outputs[1]).front(), 'd');
    EXPECT_EQ(pixelsOf(request.outputs[2]).front(), 'k');
}

TEST_F(BypassTest, MissingImageFailsTheRequestOnlyWhereItIsNeeded) {
    // Images are taken away where they are needed: a map output, the target of a copy, its source,
    // and the input that echo selects. The fifth request lacks both of its images but needs
    // neither, so it succeeds.
    const Request requests[] = {nextRequest({kPlain}, {kDepth}), nextRequest({kPlain}, {1, 9}),
                                nextRequest({kPlain}, {1, 9}), nextRequest(), nextRequest()};
    requests[0].outputs[0]->setImageBuffer(nullptr);
    requests[1].outputs[1]->setImageBuffer(nullptr);
    requests[2].inputs[0]->setImageBuffer(nullptr);
    requests[3].inputs[0]->setImageBuffer(nullptr);
    requests[3]->rawAlgoNames = {"echo"};
    requests[4].inputs[0]->setImageBuffer(nullptr);
    requests[4].outputs[0]->setImageBuffer(nullptr);

    for (const Request& request : requests) {
        EXPECT_EQ(submit(RAWPROC_NODE, request), request->requestId == 5);
    }

    EXPECT_THAT(waitForCompletions(5), ElementsAre(Failed(1), Failed(2), Failed(3), Failed(4), Succeeded(5)));
}

}  // namespace
}  // namespace qim::test
