// Which images are locked while the algorithm works on them.
#include "common/ImageAccess.h"
#include "tests/entrance/RoadTest.h"

namespace qim::test {
namespace {

// The ids share the low part 0x2504020, and the other four each add one higher bit to it. The
// rules go by such bits, so ids can be combined: kVideo | kSat is 0x1102504020 and carries both
// marks.
constexpr uint64_t kPlain = 0x2504020;
constexpr uint64_t kSat = 0x1002504020;
constexpr uint64_t kEis = 0x2002504020;
constexpr uint64_t kVideo = 0x102504020;
constexpr uint64_t kInPlace = 0x40002504020;

class LockRulesTest : public RoadTest {
protected:
    // The holds on each input and each output while the adapter has the request, such as "10>1".
    std::string holds(GRAPH_NODE_ID node, const Request& request) {
        sent(node, request);
        return holdsOn(request.inputs) + ">" + holdsOn(request.outputs);
    }

private:
    // Writes the number of holds per buffer in list order, so "01" means none on the first image
    // and one on the second. An image that sits in two buffers is counted in both places.
    static std::string holdsOn(const Buffers& buffers) {
        std::string counts;
        for (const host::HostStreamBufferPtr& buffer : buffers) {
            counts += std::to_string(imageIn(buffer)->lockHolders().size());
        }
        return counts;
    }
};

// Each row runs once per scene with one input and one output, so the expected text has one digit
// on either side. Rows that differ in a single column show what it decides: scene 0x809 on
// RTYP_NODE is locked with builder type 0 but not with kVideoBuilder.
TEST_F(LockRulesTest, SceneTable) {
    const Scenes cpuScenes = {0x805, 0x808, 0x80a, 0x81d, 0x81f, 0x815, 0x816, 0x817};
    const struct {
        Scenes scenes;
        GRAPH_NODE_ID node;
        uint32_t builderType;
        bool isLocked;
        QimConfigInfo config{};
    } rows[] = {
        {{0xc00, 0xc07}, RTYP_NODE, 0, false},
        {{0xc00, 0xc07}, RTYP3_NODE, 0, false},
        {{0x802, 0xc02}, RTYP_NODE, 0, false},
        {{0x802, 0xc02}, RTYP2_NODE, kVideoBuilder, true},
        {cpuScenes, RTYP2_NODE, kVideoBuilder, true},
        {cpuScenes, RTYP_NODE, kVideoBuilder, false},
        {{0xc03}, RTYP2_NODE, kVideoBuilder, true, {.featureMask = 1U << 14, .lockRuleWord = 1}},
        {{0x804}, RTYP2_NODE, kVideoBuilder, true, {.uiMode = 69}},
        {{0x804}, RTYP_NODE, kVideoBuilder, false, {.uiMode = 69}},
        {{0xc04, 0xc05}, RTYP3_NODE, 0, false},
        {{0xc04, 0xc05, 0x1800}, RTYP2_NODE, 0, false, {.lockRuleWord = 1}},
        {{0xc04, 0xc05, 0x1800}, RTYP2_NODE, 0, true},
        {{0xc04, 0xc05, 0x1800}, RTYP_NODE, 0, true, {.lockRuleWord = 1}},
        {{0x1800}, RTYP3_NODE, 0, true, {.lockRuleWord = 1}},
        // With inline stabilisation the video is not locked on the first two nodes.
        {{0x804, 0x809, 0x1904}, RTYP_NODE, kVideoBuilder, false},
        {{0x804, 0x809, 0x1904}, RTYP2_NODE, kVideoBuilder, false},
        {{0x809}, RTYP3_NODE, kVideoBuilder, true},
        {{0x809}, RTRP_NODE, kVideoBuilder, true},
        {{0x809}, RTYP_NODE, 0, true},
        {{0x307, 0x1900, 0x1901, 0x1902, 0x1903, 0x1300}, RTYP_NODE, kVideoBuilder, true},
    };
    for (const auto& row : rows) {
        for (const uint32_t scene : row.scenes) {
            // The whole config is replaced, so that a value from an earlier row, such as uiMode
            // 69, does not carry over into this one.
            config = row.config;
            restart(row.node, scene);
            const Request request = nextRequest({kPlain}, {EXT_VIDEO_YUV_OUT});
            request->builderType = row.builderType;

            EXPECT_EQ(holds(row.node, request), row.isLocked ? "1>1" : "0>0") << rowName(row.node, scene);
        }
    }
}

// Scene change 2 locks while 0 and -1 do not, so being non-zero is not enough. Watermarks 0x10 and
// 0x80 lock while 0x10f does not, which rules out bits 0 to 3 and bit 8. The last two rows carry
// both marks and stay unlocked, one because the node is not the last, the other because the
// builder type is 0.
TEST_F(LockRulesTest, LastNodeOfAVideoLocksForASceneChangeOrAWatermark) {
    config.sceneMode = 0xc00;  // Locks nothing by itself.
    const struct {
        std::vector<int32_t> sceneChange;
        std::vector<int32_t> watermark;
        bool isLocked;
        bool isLastNode = true;
        uint32_t builderType = kVideoBuilder;
    } rows[] = {
        {{}, {}, false},
        {{2}, {}, true},
        {{0}, {}, false},
        {{-1}, {0x10f}, false},
        {{0}, {0x10}, true},
        {{}, {0x80}, true},
        {{2}, {0x10}, false, false},
        {{2}, {0x10}, false, true, 0},
    };
    for (const auto& row : rows) {
        const Request request = nextRequest();
        request->isLastNode = row.isLastNode;
        request->builderType = row.builderType;
        host::setTag(request->settings, TAMO_CAPABILITY_DETECT_SCENE_CHANGE, row.sceneChange);
        host::setTag(request->settings, TAMO_CONTROL_WATERMARK, row.watermark);

        // The subtraction gives the row's index, which works because row is a reference into the
        // array and not a copy.
        EXPECT_EQ(holds(RTYP_NODE, request), row.isLocked ? "1>1" : "0>0") << "row " << &row - rows;
    }
}

TEST_F(LockRulesTest, WatermarkMayBeASingleByte) {
    config.sceneMode = 0xc00;
    const Request request = nextRequest();
    request->isLastNode = true;
    request->builderType = kVideoBuilder;
    // The entry holds one uint8_t here instead of int32_t values, so its reader has to go by the
    // entry's own type; four bytes would run past its end.
    host::setTag(request->settings, TAMO_CONTROL_WATERMARK, uint8_t{0x20});

    EXPECT_EQ(holds(RTYP_NODE, request), "1>1");
}

TEST_F(LockRulesTest, RequestWithoutSettingsIsNotLockedWhateverMarksItBrings) {
    const Request request = nextRequest();
    request->settings = nullptr;
    // These marks are set before the submit, and the expected 0>0 shows that they are not taken at
    // their word.
    request->inputNeedLock = request->outputNeedLock = {true};

    EXPECT_EQ(holds(RTYP_NODE, request), "0>0");
}

TEST_F(LockRulesTest, ImagesThatAreNeverLockedAreToldSo) {
    const struct {
        Scenes scenes;
        GRAPH_NODE_ID node;
        int32_t dynamicAfbc;
        bool isTold;
    } rows[] = {
        {{0x813, 0x818, 0x130a, 0x130e, 0xc08, 0xc0a}, RTRP_NODE, 0, true},
        {{0x813}, RTYP_NODE, 0, false},
        {{0x1700, 0x1701}, RTYP2_NODE, 1, true},
        {{0x1700, 0x1701}, RTYP2_NODE, 0, false},
        {{0x1705}, RTYP2_NODE, 1, false},
    };
    for (const auto& row : rows) {
        for (const uint32_t scene : row.scenes) {
            SCOPED_TRACE(rowName(row.node, scene));
            ConfigLoader::setInt("SUPPORT_DYNAMIC_AFBC", row.dynamicAfbc);
            restart(row.node, scene);
            const Request request = nextRequest();
            // This output has no image and is not in request.outputs, so it adds no digit below.
            // It makes the entrance pass a buffer without an image while it tells the others.
            request->outputBuffers.push_back(host::makeStreamBuffer(streamOf(EXT_VIDEO_YUV_OUT)));

            EXPECT_EQ(holds(row.node, request), row.isTold ? "0>0" : "1>1");
            EXPECT_EQ(imageIn(request.inputs[0])->notifyNoLockCount(), row.isTold ? 1U : 0U);
            EXPECT_EQ(imageIn(request.outputs[0])->notifyNoLockCount(), row.isTold ? 1U : 0U);
        }
    }
}

TEST_F(LockRulesTest, ZoomLocksOnlyTheStreamThatItWorksOn) {
    EXPECT_EQ(holds(RTYP_NODE, nextRequest({kPlain, kSat}, {1, kEis})), "11>11");

    ConfigLoader::setInt("ENABLE_SAT3_FEATURE", 1);
    // From here on an input with the kSat or the kEis bit is locked and the plain one beside it is
    // spared. Inputs of both kinds together bring back the lock on everything, as 1111>1 shows,
    // and RTYP2_NODE does not follow the rule.
    restart(RTYP_NODE, SCENE_SAT_VIDEO);
    EXPECT_EQ(holds(RTYP_NODE, nextRequest({kPlain, kSat}, {1, kEis})), "01>01");
    EXPECT_EQ(holds(RTYP_NODE, nextRequest({kEis, kPlain})), "10>0");
    EXPECT_EQ(holds(RTYP_NODE, nextRequest({kSat, kEis, kPlain, kVideo})), "1111>1");
    EXPECT_EQ(holds(RTYP2_NODE, nextRequest({kPlain, kSat})), "11>1");

    enableCompression();
    restart(RTYP_NODE, SCENE_SAT_VIDEO);
    // With compression kVideo alone is spared too, but kVideo | kSat keeps its lock for the kSat
    // bit.
    EXPECT_EQ(holds(RTYP_NODE, nextRequest({kPlain, kVideo, kVideo | kSat}, {1})), "001>0");
    EXPECT_EQ(holds(RTYP_NODE, nextRequest({kPlain, kVideo}, {1, kVideo})), "10>10");
}

TEST_F(LockRulesTest, MoviePortraitSparesItsDolbyStreamsAndThePreview) {
    // The first four ids differ in their last byte alone, yet the one that ends in 40 is locked
    // and the other three are not, so the shared high bits cannot decide. Id 1 is spared as an
    // output but locked as an input.
    const StreamIds ids = {0xe40002504020, 0xe40002504060, 0xe40002504080, 0xe40002504040, 1};

    restart(RTYP_NODE, 0x1903);
    EXPECT_EQ(holds(RTYP_NODE, nextRequest(ids, ids)), "00011>00010");

    restart(RTYP_NODE, 0x1904);
    EXPECT_EQ(holds(RTYP_NODE, nextRequest(ids, ids)), "11111>11111");

    isNeedLockProp = 1;
    restart(RTYP_NODE, 0x1903);
    EXPECT_EQ(holds(RTYP_NODE, nextRequest(ids, ids)), "11111>11111");
}

TEST_F(LockRulesTest, ImageThatIsWorkedOnInPlaceIsLockedOnce) {
    isNeedLockProp = 1;
    const auto holdsWithInput = [&](uint64_t streamId) {
        const Request request = nextRequest({streamId}, {1, 5});
        // The second output now has the input's image. It is held once if the ids are equal or the
        // input has the kInPlace bit; otherwise input and output each lock it, which gives 2>12.
        request.outputs[1]->setImageBuffer(request.inputs[0]->getImageBuffer());
        const std::string held = holds(RTYP_NODE, request);
        adapter.sendFinal({request->requestId});
        waitForAnswer(request->requestId);
        return held;
    };

    EXPECT_EQ(holdsWithInput(5), "1>11");
    EXPECT_EQ(holdsWithInput(kInPlace), "1>11");
    EXPECT_EQ(holdsWithInput(kPlain), "2>12");
}

TEST_F(LockRulesTest, ResultAndFlushUnlockOnlyWhatIsMarked) {
    config.sceneMode = SCENE_MOVIE_PORTRAIT;
    for (const bool isFlushed : {false, true}) {
        // The first image on each side is not marked in this scene, so its single hold is the
        // framework's; the second is held by the algorithm. An unlock that ignored the marks would
        // show up as a lost framework hold.
        Request request = nextRequest({REAL_YUV_WIDE_INPLACE_DOLBY_OUT, kPlain}, {1, 5});
        request.imagesAreShared = true;
        const ScopedImageLock inputHold(imageIn(request.inputs[0]), "framework");
        const ScopedImageLock outputHold(imageIn(request.outputs[0]), "framework");
        EXPECT_EQ(holds(RTYP_NODE, request), "11>11");

        isFlushed ? entrance(RTYP_NODE)->flush(-1) : adapter.sendFinal({request->requestId});
        waitForAnswer(request->requestId);

        EXPECT_THAT(lockedImages(), ElementsAre(testing::EndsWith("input 0: framework"),
                                                testing::EndsWith("output 0: framework")));
    }
}

}  // namespace
}  // namespace qim::test
