// What the first request of a capture takes over from the later ones.
#include "tests/entrance/RoadTest.h"

namespace qim::test {
namespace {

using host::getTag;
using host::setTag;
using Tag = VendorTagUtils::tagId;

constexpr uint32_t kFrame = 9;
constexpr Tag kOwnerCamera{672};
constexpr Tag kAwbDebugData{390};
constexpr Tag kOrdinaryTag{431};

constexpr uint64_t kMoon = 1ULL << 35;
constexpr uint64_t kNight = 1ULL << 51;
constexpr uint64_t kHdr = 1ULL << 62;

// Empty metadata that nothing may change.
class UntouchableMetadata final : public Metadata, MetadataEntryView {
public:
    bool update(uint32_t, const int32_t*, size_t, int) override { return refuse(); }
    bool update(uint32_t, const uint32_t*, size_t, int) override { return refuse(); }
    bool update(uint32_t, const MetadataEntry&, EntryForm, int) override { return refuse(); }
    bool eraseEntry(uint32_t, int) override { return refuse(); }
    MetadataEntry find(uint32_t, int) const override { return {}; }
    MetadataEntry findByTagId(Tag) const override { return {}; }
    void merge(const MetadataPtr&) override { refuse(); }
    const MetadataEntryView& getEntryView() const override { return *this; }

private:
    MetadataEntry primary(uint32_t) const override { return {}; }
    MetadataEntry secondary(uint32_t) const override { return {}; }

    static bool refuse() {
        ADD_FAILURE() << "the metadata was written to";
        return false;
    }
};

class MetadataMergeTest : public RoadTest {
protected:
    // The adapter gives no answers of its own here, so select and finish decide what is reported
    // and in which order.
    MetadataMergeTest() { adapter.treatRequests(Fate::FORGET); }

    // Both of its tags hold its id, which is the next from 1 on.
    Request makeFrame(uint32_t frameNumber = kFrame) {
        // No images are needed. Because the tags carry the id, a value found later in other
        // metadata tells which request it came from: the second frame of a test writes 2.
        Request request = nextRequest({}, {});
        request->frameNumber = frameNumber;
        setTag(request->halMeta, kOrdinaryTag, request->requestId);
        setTag(request->halMeta, kAwbDebugData, request->requestId);
        return request;
    }

    void submitAll(const std::vector<Request>& requests, GRAPH_NODE_ID node = RAWPROC_NODE) {
        for (const Request& request : requests) {
            EXPECT_TRUE(submit(node, request));
        }
    }

    void select(uint64_t id, DAK_PARTIAL_RESULT_TYPE type = DAK_PARTIAL_RESULT_FRAME_SELECT) const {
        adapter.sendPartial(id, type, {});
    }

    // The ids go into one result and the wait is for the last of them, so the list must not be
    // empty.
    void finish(const std::vector<uint64_t>& ids, DAK_RESULT_TYPE type = DAK_RESULT_TYPE_FINAL) const {
        adapter.sendFinal(ids, type);
        waitForAnswer(ids.back());
    }

    // The request whose value of this tag `request` has now.
    static uint32_t originOf(const Request& request, Tag tag = kOrdinaryTag) {
        return getTag<uint32_t>(request->halMeta, tag).at(0);
    }
};

TEST_F(MetadataMergeTest, BaseFrameTakesAllButItsOwnTagsFromTheSelectedFrameBeforeItsCallback) {
    const std::vector<uint32_t> ownTags = {477, 378, 380, 11, 555, 556, 220};
    const Request base = makeFrame();
    const Request selected = makeFrame();
    // The two frames differ in type, count and content. For tag 477 the base frame has the 64-bit
    // numbers 477 << 32 and 1; the first has a zero low half, so a value cut to 32 bits would
    // show.
    for (const uint32_t tag : ownTags) {
        setTag(base->halMeta, Tag{tag}, int64_t{tag} << 32, int64_t{1});
        setTag(selected->halMeta, Tag{tag}, 2);
    }
    // The check sits in the callback, so the merge has to be done by the time the framework hears
    // of the result, not just by the end of the test.
    base->callback = [meta = base->halMeta](const Completion&) {
        EXPECT_THAT(getTag<uint32_t>(meta, kOrdinaryTag), ElementsAre(2));
    };
    submitAll({base, selected, makeFrame()});

    select(2);
    finish({1});

    for (const uint32_t tag : ownTags) {
        EXPECT_THAT(getTag<int64_t>(base->halMeta, Tag{tag}), ElementsAre(int64_t{tag} << 32, 1)) << tag;
        EXPECT_THAT(getTag<int32_t>(selected->halMeta, Tag{tag}), ElementsAre(2)) << tag;
    }
}

TEST_F(MetadataMergeTest, OwnTagThatTheBaseFrameLacksIsTakenOver) {
    const Request base = makeFrame();
    const Request selected = makeFrame();
    // The base frame has no value to preserve here, so the selected frame's 2 is taken like that
    // of an ordinary tag.
    setTag(selected->halMeta, TAMO_CONTROL_SHAKING, 2);
    submitAll({base, selected}, YUVPROC_NODE);

    select(2);
    finish({1});

    EXPECT_EQ(originOf(base, TAMO_CONTROL_SHAKING), 2U);
}

// The requests get the ids 1 to 8, and 5 belongs to the next capture. The image echo for 2 is no
// selection, which leaves 6, 4, 3 in the order they were made, not by id. Request 6 ends in an
// error and merges nothing. The successes of 7 and 8 then bring 4 and 3 into request 1, although
// that one is not finished itself.
TEST_F(MetadataMergeTest, EachSuccessUsesUpTheOldestSelectionOfTheBaseFramesCapture) {
    const Request base = makeFrame();
    submitAll({base, makeFrame(), makeFrame(), makeFrame(), makeFrame(kFrame + 1), makeFrame(), makeFrame(),
               makeFrame()});
    select(2, DAK_PARTIAL_RESULT_IMAGE_ECHO);
    for (const uint64_t id : {5, 6, 4, 3}) {
        select(id);
    }

    finish({6}, DAK_RESULT_TYPE_ERROR);
    EXPECT_EQ(originOf(base), 1U);
    finish({7});
    EXPECT_EQ(originOf(base), 4U);
    finish({8});
    EXPECT_EQ(originOf(base), 3U);
}

TEST_F(MetadataMergeTest, SelectionOfAnotherCameraIsUsedUpWithoutAMerge) {
    const Request base = makeFrame();
    const Request selected = makeFrame();
    // The selected frame lacks this tag, which is read as camera -1 and does not match 0.
    setTag(base->halMeta, kOwnerCamera, 0);
    submitAll({base, selected, makeFrame()});
    const LogCapture log;
    select(2);

    finish({3});
    // The cameras match from here on, so a selection that had been kept would now be merged and
    // change the origin to 2.
    setTag(selected->halMeta, kOwnerCamera, 0);
    finish({1});

    EXPECT_EQ(originOf(base), 1U);
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_DEBUG, "dst camera id:0   src camera id:-1")) << log;
}

TEST_F(MetadataMergeTest, FlushForgetsTheSelections) {
    const Request base = makeFrame();
    const Request later = makeFrame();
    // Both requests outlive the flush, so the base frame can still succeed and its source still
    // exists. That its value stays 1 is then down to the selection being gone.
    base->requestKind = later->requestKind = IAlgoEntrance::AlgoRequestData::SURVIVES_FLUSH;
    submitAll({base, later, makeFrame()});
    select(2);
    finish({3}, DAK_RESULT_TYPE_ERROR);

    entrance(RAWPROC_NODE)->flush(-1);
    finish({1});

    EXPECT_EQ(originOf(base), 1U);
}

TEST_F(MetadataMergeTest, MetadataIsNotMergedIntoItself) {
    const Request base = makeFrame();
    const Request twin = makeFrame();
    // One selection names the base frame itself, the other a different request with the same
    // metadata object. Either would merge the object into itself, and a write to it fails the
    // test.
    base->halMeta = twin->halMeta = std::make_shared<UntouchableMetadata>();
    submitAll({base, twin, makeFrame()});

    select(1);
    select(2);

    finish({3});
    finish({1});
}

TEST_F(MetadataMergeTest, RequestWithoutMetadataNeitherTakesNorGives) {
    const Request without = makeFrame();
    without->halMeta = nullptr;
    const Request base = makeFrame();
    base->halMeta = std::make_shared<UntouchableMetadata>();
    const Request selected = makeFrame();
    selected->halMeta = nullptr;
    // This runs on a realtime node because the raw and YUV nodes fail a request without metadata
    // at the submit. Request 1 is the first of the capture and has nowhere to put the metadata of
    // 2. Once it is gone, 2 is the first, and the selected 3 has nothing to give.
    submitAll({without, base, selected}, RTYP2_NODE);

    select(2);
    select(3);
    finish({1});
    finish({2});

    EXPECT_THAT(completions(), ElementsAre(Succeeded(1), Succeeded(2)));
}

class AwbDataTest : public MetadataMergeTest {
protected:
    Request makeBase(uint64_t mode, int32_t scene) {
        Request base = makeFrame();
        setTag(base->halMeta, Tag{134}, mode);
        setTag(base->halMeta, Tag{184}, scene);
        return base;
    }

    // As the log names it; empty when the base frame keeps its AWB data.
    std::string awbCaseOf(uint64_t mode, int32_t scene, GRAPH_NODE_ID node = RAWPROC_NODE) {
        // Both requests are finished together below, so the capture is over and the next call can
        // use the same frame number again.
        const Request base = makeBase(mode, scene);
        const Request last = makeFrame();
        submitAll({base, last}, node);
        const LogCapture log(QIM_LOG_LEVEL_INFO);

        finish({base->requestId, last->requestId});

        std::ostringstream head;
        head << std::hex << "currentMode = " << mode << ", sceneMode = " << scene << ", now is ";
        std::string name;
        for (const std::string& message : log.messages(QIM_LOG_LEVEL_INFO)) {
            if (message.starts_with(head.str())) {
                name = message.substr(head.str().size());
            }
        }
        // Log and data have to agree: a logged case goes with data from the last frame, no case
        // with the base frame's own.
        EXPECT_EQ(originOf(base, kAwbDebugData), (name.empty() ? base : last)->requestId);
        return name;
    }
};

TEST_F(AwbDataTest, SomeSnapshotsTakeItFromTheirLastFrame) {
    using Modes = std::vector<std::pair<int32_t, uint32_t>>;  // The UI mode and its sub-mode.
    // UI mode 74 is in each of the four lists, so the sub-mode has to be read with it: 1 makes it
    // star, 3 moon, 0 scenery and 2 none of these.
    const Modes star = {{40, 3}, {80, 1}, {74, 1}};
    const Modes moon = {{32, 1}, {74, 3}};
    const Modes scenery = {{74, 0}};
    const Modes others = {{0, 1}, {74, 2}, {80, 0}, {80, 3}};
    const std::vector<int32_t> nightScenes = {0x80000, 0x100000, 0x200000, 0x700000};
    const std::vector<int32_t> hdrScenes = {0xc00000, 0xc80000, 0xd00000, 0xd80000, 0x1200000};
    // An empty name marks a near miss. Star matches even with mode 0 but leaves out scene
    // 0x200000. For scenery kMoon wins over kNight. Scene 0xc00000 is taken with kHdr alone, but
    // not when kNight is set as well.
    const struct {
        Modes uiModes;
        uint64_t mode;
        std::vector<int32_t> scenes;
        const char* name;
    } cases[] = {
        {star,
         0,
         {0x10000, 0x80000, 0x100000, 0x380000, 0x700000, 0x1100000},
         "SuperStar mode snapshot AWB case"},
        {star, kMoon | kNight, {0x200000}, ""},
        {moon, kMoon, {0}, "SuperMoon mode snapshot AWB case"},
        {moon, kNight, {0}, "SuperMoon mode snapshot AWB case"},
        {moon, kHdr, {0xc00000}, ""},
        {scenery, kMoon | kNight, {0, 0x10000}, "Scenery SupperMoon snapshot AWB case"},
        {scenery, kNight, {0x10000, 0x380000, 0x1100000}, "Scenery StarrySky snapshot AWB case"},
        {scenery, kNight, nightScenes, "Scenery snapshot AWB case"},
        {scenery, kHdr, hdrScenes, "snapshot AWB case"},
        {scenery, kNight | kHdr, {0xc00000}, ""},
        {scenery, kHdr, {0x80000}, ""},
        {others, kNight, nightScenes, "snapshot AWB case"},
        {others, kHdr, hdrScenes, "snapshot AWB case"},
        {others, kNight | kHdr, {0x10000, 0xc00000}, ""},
        {others, kMoon, {0x80000, 0xc00000}, ""},
    };
    for (const auto& row : cases) {
        for (const auto& uiMode : row.uiModes) {
            std::tie(config.uiMode, config.uiSubMode) = uiMode;
            configure(RAWPROC_NODE);
            for (const int32_t scene : row.scenes) {
                EXPECT_EQ(awbCaseOf(row.mode, scene), row.name)
                    << "UI mode " << testing::PrintToString(uiMode) << std::hex << ", mode 0x" << row.mode
                    << ", scene 0x" << scene;
            }
        }
    }
}

TEST_F(AwbDataTest, OnlyTheRawNodeDoesSo) {
    EXPECT_EQ(awbCaseOf(kNight, 0x80000, YUVPROC_NODE), "");
}

TEST_F(AwbDataTest, BothFormsComeFromTheLastRequestOfTheSameFrameAndCameraAfterTheMerge) {
    // The base frame has neither mode nor scene of its own. It gets them from request 2, so the
    // AWB data can come over only if the merge is done first.
    const Request base = makeFrame();
    const Request selected = makeBase(kNight, 0x80000);
    const Request last = makeFrame();
    const Request ofOtherCamera = makeFrame();
    // kCameraId is in this list but not in first place, and the request does not count as one of
    // the base frame's camera. Request 5 drops out for having no camera and 6 for its frame
    // number, which leaves 3 as the last.
    ofOtherCamera->physicalCameraIds = {1, kCameraId};
    const Request ofNoCamera = makeFrame();
    ofNoCamera->physicalCameraIds = {};
    const uint32_t location = host::locationOf(kAwbDebugData);
    const uint8_t secondForm[] = {7, 8, 9};
    last->halMeta->update(location, host::entryOf<uint8_t>(secondForm), EntryForm::SECONDARY, 0);
    submitAll({base, selected, last, ofOtherCamera, ofNoCamera, makeFrame(kFrame + 1)});

    select(2);
    finish({1});

    EXPECT_EQ(originOf(base), 2U);
    EXPECT_EQ(originOf(base, kAwbDebugData), 3U);
    EXPECT_EQ(valueOf<uint8_t>(base->halMeta->getEntryView().secondary(location), 2), 9);
}

TEST_F(AwbDataTest, RequestsWithoutACameraBelongTogether) {
    const Request base = makeBase(kNight, 0x80000);
    const Request last = makeFrame();
    // Two empty lists count as the same camera. Request 3 is later but has a camera, so the data
    // comes from 2.
    base->physicalCameraIds = last->physicalCameraIds = {};
    submitAll({base, last, makeFrame()});

    finish({1});

    EXPECT_EQ(originOf(base, kAwbDebugData), 2U);
}

TEST_F(AwbDataTest, LastFrameWithoutAnyLeavesTheBaseFramesOwn) {
    const Request base = makeBase(kNight, 0x80000);
    const Request last = makeFrame();
    last->halMeta = host::makeMetadata();
    submitAll({base, last});

    finish({1});

    EXPECT_EQ(originOf(base, kAwbDebugData), 1U);
}

TEST_F(AwbDataTest, NarrowModeEntryHasNoneOfTheHighBits) {
    config.uiMode = 32;
    const Request base = makeFrame();
    // This fills bits 0 to 31 of an entry that is four bytes wide. It has to be widened with
    // zeros: sign extension would also set bits 35 and 51, which stand for a match in the moon
    // rows above.
    setTag(base->halMeta, Tag{134}, UINT32_MAX);
    submitAll({base, makeFrame()});

    finish({1});

    EXPECT_EQ(originOf(base, kAwbDebugData), 1U);
}

}  // namespace
}  // namespace qim::test
