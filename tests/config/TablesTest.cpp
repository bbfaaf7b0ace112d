/*
 * Compares the lookup tables reached through BaseConfigInfoDefine.h with literal sizes, sample
 * rows and rules on their form. The tests share no state and can run in any order. One counts
 * rows, the rest look inside a few tables. tagStringMap is a plain sequence read by position, so a
 * text inserted in the middle shifts those behind it. A deliberate change to a table needs its
 * numbers changed here too.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <string>

#include "config/BaseConfigInfoDefine.h"

namespace qim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using VendorTagUtils::tagStringMap;

// A row whose key repeats is dropped without a word, and a table that is not exported does not link.
TEST(TablesTest, EveryTableIsExportedWithAllItsRows) {
    EXPECT_EQ(GraphNodeIdMap.size(), 22U);
    EXPECT_EQ(StreamIdMap.size(), 536U);
    EXPECT_EQ(tagStringMap.size(), 681U);
    EXPECT_EQ(SceneIdMap.size(), 157U);
    EXPECT_EQ(platform::CameraScenarioStringMap.size(), 33U);
    EXPECT_EQ(uiModeMap.size(), 46U);
    EXPECT_EQ(scenerySubFunctionMap.size(), 7U);
    EXPECT_EQ(SATModeMap.size(), 11U);
    EXPECT_EQ(BokehModeMap.size(), 13U);
    EXPECT_EQ(CameraConfigTypeMap.size(), 21U);
    EXPECT_EQ(ReprocessTypeMap.size(), 6U);
    EXPECT_EQ(BuilderIdTable.size(), 23U);
    EXPECT_EQ(HBMStrategyTable.size(), 4U);
    EXPECT_EQ(CTSWhiteList.size(), 11U);
    EXPECT_EQ(PureByPassAppList.size(), 3U);
    EXPECT_EQ(BackSatP1SizeUpAppList.size(), 5U);
    EXPECT_EQ(AppFormatMap.size(), 35U);
    EXPECT_EQ(StreamFormatMap.size(), 64U);
    EXPECT_EQ(StreamRotationMap.size(), 4U);
    EXPECT_EQ(StreamSizeMap.size(), 23U);
    EXPECT_EQ(CameraTypeMap.size(), 13U);
    EXPECT_EQ(SatCameraIndexMap.size(), 9U);
    EXPECT_EQ(CAMERA_TO_STREAM_MASK.size(), 9U);
    EXPECT_EQ(rt_delete_tags.size(), 8U);
    EXPECT_EQ(fwk_delete_tags.size(), 1U);
    EXPECT_EQ(rt_delete_android_tags.size(), 1U);
    EXPECT_EQ(fwk_delete_android_tags.size(), 1U);
    EXPECT_EQ(qim_session_keys.size(), 13U);
    EXPECT_EQ(whiteTamoPartialLists.size(), 3U);
    EXPECT_EQ(qim_repeating_ignore_tags.size(), 3U);
    EXPECT_EQ(gSatButtonAnimationConfigs.size(), 10U);
    EXPECT_EQ(livePhotoButtonAnimationConfigs_500ms.size(), 6U);
    EXPECT_EQ(livePhotoButtonAnimationConfigs_800ms.size(), 2U);
    EXPECT_EQ(Const_TonemapCurveByLux.size(), 12U);
    EXPECT_EQ(Const_DefinitionTagValue.size(), 4U);
}

TEST(TablesTest, NodesHaveAnEnumeratorNameAndADisplayName) {
    EXPECT_STREQ(GraphNodeIdMap.at(RT_MAX_NODE), "RTSRC_NODE");

    // The ids are cast from plain numbers. 20 and 31 share one display name, and 21, 32 and
    // UINT32_MAX come out as UnknownNode instead of failing.
    const std::pair<uint32_t, const char*> displayNames[] = {
        {0, "RtNode"},       {5, "RtYp2Node"},    {12, "RtSrcNode"},   {20, "JpgPackNode"},
        {21, "UnknownNode"}, {31, "JpgPackNode"}, {32, "UnknownNode"}, {UINT32_MAX, "UnknownNode"},
    };
    for (const auto& [id, name] : displayNames) {
        EXPECT_EQ(getGraphNodeString(static_cast<GRAPH_NODE_ID>(id)), name) << id;
    }
}

TEST(TablesTest, TagTextsAreSectionHyphenNameUnderTheFrameworksNumbers) {
    EXPECT_EQ(tagStringMap[41], "qim.parameter-packType");
    EXPECT_EQ(tagStringMap[421], "tamo.control-hitchcock.enable");
    EXPECT_EQ(tagStringMap[680], "tamo.refocus-fnumber");
    // Texts are not unique: positions 14 and 81 hold the same one, so a search by text alone
    // cannot tell the two apart.
    EXPECT_EQ(tagStringMap[14], tagStringMap[81]);
    for (const std::string& text : tagStringMap) {
        // One hyphen leaves one place to cut: qim.parameter-packType gives qim.parameter and
        // packType, while a second hyphen would make the split ambiguous.
        EXPECT_EQ(std::count(text.begin(), text.end(), '-'), 1) << text;
    }
}

TEST(TablesTest, IgnoredTagTextsNameRealTags) {
    for (const auto& [chip, texts] : qim_repeating_ignore_tags) {
        // IsSubsetOf pairs each text with an element of its own, so a misspelt text finds no
        // partner and fails.
        EXPECT_THAT(texts, testing::AllOf(SizeIs(4), testing::IsSubsetOf(tagStringMap))) << chip;
    }
}

TEST(TablesTest, ChipsDifferInAFewRealtimeDeleteTags) {
    const struct {
        const char* chip;
        size_t count;
        uint32_t sixteenth;
        uint32_t last;
    } cases[] = {
        {"SM8750", 38, 531, 259},  {"SM8850", 40, 546, 346},  {"SM8845", 39, 546, 259},
        {"SM8975", 40, 546, 346},  {"MTK6991", 34, 533, 561}, {"MTK6993", 34, 546, 346},
        {"MTK6995", 34, 546, 346},
    };
    for (const auto& each : cases) {
        const auto& tags = rt_delete_tags.at(each.chip);
        // Has to stop the test on a mismatch, because tags[15] and back() below need at least
        // sixteen elements.
        ASSERT_THAT(tags, SizeIs(each.count)) << each.chip;
        EXPECT_THAT((std::array{tags[15], tags.back()}), ElementsAre(each.sixteenth, each.last)) << each.chip;
    }
}

TEST(TablesTest, ToneCurvesPairEvenInputsWithTheirOutputs) {
    const std::vector<float>& curve = Const_TonemapCurveByLux[0].curve;
    // A curve is a flat list of input and output by turns, so 64 floats are 32 points. The inputs
    // are i / 31: point 1 is at 0.032258064 and point 30 at 0.9677419.
    ASSERT_THAT(curve, SizeIs(64));
    EXPECT_THAT(std::vector(curve.begin(), curve.begin() + 4), ElementsAre(0, 0, 0.032258064f, 0.004205035f));
    EXPECT_THAT(std::vector(curve.end() - 4, curve.end()),
                ElementsAre(0.9677419f, 0.97112334f, 1, 0.9971559f));
    // A row may carry no curve, so its size has to be looked at before its points.
    EXPECT_THAT(Const_TonemapCurveByLux[1].curve, IsEmpty());
}

}  // namespace
}  // namespace qim
