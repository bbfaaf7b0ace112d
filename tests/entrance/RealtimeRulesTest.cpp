// What the realtime road sends, by node and scene.
#include "tests/entrance/RoadTest.h"

namespace qim::test {
namespace {

using RealtimeRulesTest = RoadTest;

// kInPlace is kPlain with bit 42 set, so a different outcome for the two can only come from that
// bit.
constexpr uint64_t kPlain = 0x2504020;
constexpr uint64_t kInPlace = 0x40002504020;

TEST_F(RealtimeRulesTest, RequestType) {
    const struct {
        GRAPH_NODE_ID node;
        Scenes scenes;
        uint32_t type;
        // Most rows leave the last two members out. They matter for scene 0x307 on RTYP_NODE,
        // where type 5 needs both the video builder and the last node; with either one missing the
        // type is 1, and so it is in scene 0x306 with both.
        uint32_t builderType = 0;
        bool isLastNode = false;
    } rows[] = {
        {RTYP_NODE, {0x704}, 5},
        {RTYP_NODE, {0x307}, 5, kVideoBuilder, true},
        {RTYP_NODE, {0x307}, 1, kVideoBuilder, false},
        {RTYP_NODE, {0x307}, 1, 0, true},
        {RTYP_NODE, {0x306}, 1, kVideoBuilder, true},
        {RTYP_NODE, {0x81a, 0x81b, 0x81c}, 15},
        {RTYP_NODE, {5, 0x206, 0x819}, 1},
        {RTYP2_NODE, {0x307, 5}, 5},
        {RTYP2_NODE, {0x704, 0x81a}, 1},
        {RTYP3_NODE, {0x807, 0x80c, 0x80e, 0x810, 0x1703, 0x1800}, 1},
        {RTYP3_NODE, {0x1900, 0x1901, 0x1902, 0x1903, 0x1904, 0x1905}, 1},
        {RTYP3_NODE, {0, 0x809, 0x1801}, 5},
        {RTRP_NODE, {0x81a, 0x81b, 0x81c}, 28},
        {RTRP_NODE, {0x206}, 2},
        {RTRP_NODE, {0x704, 0x1000}, 1},
    };
    for (const auto& row : rows) {
        for (const uint32_t scene : row.scenes) {
            restart(row.node, scene);
            const Request request = nextRequest();
            // Both values belong to the request and not to the configuration, so the type can
            // change from one request to the next within a scene.
            request->builderType = row.builderType;
            request->isLastNode = row.isLastNode;

            EXPECT_EQ(sent(row.node, request).request.requestType, row.type) << rowName(row.node, scene);
        }
    }
}

TEST_F(RealtimeRulesTest, OutputFrames) {
    // These scenes send their outputs whatever the inputs are, even when there are none. In other
    // scenes, a request without inputs sends no outputs either.
    const Scenes always = {0x1700, 0x1701, 0x1705, 0x1600, 0x1900, 0x1901, 0x1902, 0x1903};
    // Here an in-place input holds the outputs back. A plain stream in front of it is enough to
    // have them sent again, and so is 0xc in place of the 4 in the stream id: the whole field is
    // compared, not just the one bit.
    const Scenes inPlace = {0x307, 0x809, 0x80a, 0x80d, 0x80e, 0xc00, 0xc01, 0xc02, 0xc07, 0x6300};
    const struct {
        Scenes scenes;
        StreamIds inputs;
        bool areSent;
    } rows[] = {
        {always, {}, true},
        {always, {kInPlace}, true},
        {inPlace, {kInPlace}, false},
        {{0x809}, {kPlain, kInPlace}, true},
        {{0x809}, {0xc0002504020}, true},  // Another value of the in-place bit's field.
        {{0x804, 0xc03}, {kInPlace}, true},
        {{0x804, 0x809}, {}, false},
    };
    for (const auto& row : rows) {
        for (const uint32_t scene : row.scenes) {
            restart(RTYP_NODE, scene);

            // The request has outputs in each row, so an empty list means that the road held them
            // back. Even then the request itself must reach the adapter.
            EXPECT_EQ(sent(RTYP_NODE, nextRequest(row.inputs)).request.outputFrame.empty(), !row.areSent)
                << rowName(RTYP_NODE, scene) << ", inputs " << testing::PrintToString(row.inputs);
        }
    }
}

TEST_F(RealtimeRulesTest, PhysicalMetadata) {
    constexpr uint32_t kLivePhotoScene = 0x1301;
    // The scene is registered together with the ui mode that the test runs in. It then counts
    // among those that send the metadata under the video builder too, unlike 0x202 and 0xc03,
    // which stop sending it there.
    ConfigLoader::addSportLivePhotoScene(kLivePhotoScene, config.uiMode);
    const struct {
        GRAPH_NODE_ID node;
        Scenes scenes;
        uint32_t builderType;
        bool isSent;
    } rows[] = {
        {RTYP_NODE, {0x202, 0xc03}, 0, true},
        {RTYP_NODE, {0x202, 0xc03}, kVideoBuilder, false},
        {RTYP_NODE, {0x306, 0x804, 0x809, kLivePhotoScene}, kVideoBuilder, true},
        {RTYP_NODE, {0x1300}, 0, false},
        {RTYP2_NODE, {0xc03, 0xc04, 0xc05, 0x502, 0x1800}, 0, true},
        {RTYP2_NODE, {0x202, 0x804, kLivePhotoScene}, 0, false},
        {RTRP_NODE, {0x81a, 0x81b, 0x81c}, 0, true},
        {RTRP_NODE, {0x202}, 0, false},
        {RTYP3_NODE, {0x202, 0xc03, 0x81a}, 0, false},
    };
    for (const auto& row : rows) {
        for (const uint32_t scene : row.scenes) {
            restart(row.node, scene);
            const Request request = nextRequest();
            request->builderType = row.builderType;
            request->physicalMetas = {host::makeMetadata()};
            // Status 1 keeps the metadata from passing for a dummy, which could make the road drop
            // buffers.
            host::setTag(request->physicalMetas[0], TAMO_FEEDBACK_MCSS_BUFFERSTATUS, 1);

            EXPECT_EQ(sent(row.node, request).adapterMetadata.physicalMetadataList.empty(), !row.isSent)
                << rowName(row.node, scene);
        }
    }
}

TEST_F(RealtimeRulesTest, BufferTypeOfInputs) {
    constexpr uint64_t kSat = 0x1002504020;
    // This id and the next have bit 36 in common with kSat and differ from it lower down. Both
    // must get type 0, so the bit alone does not decide.
    constexpr uint64_t kRawSat = 0x1001504020;
    constexpr uint64_t kSatOfAnotherNode = 0x1002510020;
    const auto typesOn = [&](GRAPH_NODE_ID node) {
        const Request request = nextRequest({kSat, kRawSat, kSatOfAnotherNode, kPlain, 2}, {kSat});
        const DAKRequestParams params = sent(node, request).request;
        // The output has the same stream id as the first input, which gets 15 on RTYP_NODE. The
        // type is a matter for inputs only.
        EXPECT_EQ(params.outputFrame.at(0).bufferType, 0U);
        std::vector<uint32_t> types;
        for (const DAKFrameBuffer& frame : params.inputFrame) {
            types.push_back(frame.bufferType);
        }
        return types;
    };

    EXPECT_THAT(typesOn(RTYP_NODE), ElementsAre(15, 0, 0, 0, 0));
    EXPECT_THAT(typesOn(RTYP2_NODE), ElementsAre(0, 0, 0, 0, 0));

    // Both entrances exist by now, so each must be configured again to learn of the switch. It
    // changes one value only: stream 2 on RTYP2_NODE goes from 0 to 17.
    config.satProEnable = 1;
    configure(RTYP_NODE);
    configure(RTYP2_NODE);
    EXPECT_THAT(typesOn(RTYP_NODE), ElementsAre(15, 0, 0, 0, 0));
    EXPECT_THAT(typesOn(RTYP2_NODE), ElementsAre(0, 0, 0, 0, 17));
}

TEST_F(RealtimeRulesTest, LogVideoAndSuperResolutionLeaveTheSnapshotToTheAlgorithm) {
    const auto isCopied = [&](uint32_t scene, uint8_t videoSrState) {
        restart(RTYP_NODE, scene);
        const Request request = nextRequest({kPlain}, {EXT_VIDEO_YUV_OUT, EXT_VSS_YUV_OUT});
        host::setTag(request->settings, TAMO_CONTROL_VIDEOSR_STATE, videoSrState);
        sent(RTYP_NODE, request);
        // The second output starts blank and the adapter writes no pixels, so any content in it
        // comes from the road's own copy.
        return !isBlank(request.outputs[1]);
    };
    config.uiMode = 69;

    // This is the control: the same scene copies with the state at 0 and stops at 1. The scenes in
    // the loop do without the copy even at 0.
    EXPECT_TRUE(isCopied(0x130d, 0));
    EXPECT_FALSE(isCopied(0x130d, 1));
    for (const uint32_t scene :
         {0x813, 0x814, 0x815, 0x816, 0x817, 0x818, 0x130a, 0x130b, 0x130c, 0x130e, 0xc08, 0xc09, 0xc0a}) {
        EXPECT_FALSE(isCopied(scene, 0)) << rowName(RTYP_NODE, scene);
    }
}

}  // namespace
}  // namespace qim::test
