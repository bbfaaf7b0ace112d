/*
 * Checks the host's metadata and the list of vendor tags. The tests write with setTag() or an
 * update and read back with getTag() or through an entry that they looked up. Such an entry is a
 * snapshot, which neither a later write nor the end of the metadata changes. Hiding a tag changes
 * state outside the test, so it is undone in the same test.
 */
#include <gmock/gmock.h>

#include <thread>

#include "config/AndroidTags.h"
#include "config/VendorTags.h"
#include "host/HostMetadata.h"

namespace qim::host {
namespace {

using testing::ElementsAre;

constexpr VendorTagUtils::tagId kTag = QIM_PARAMETER_PACK_TYPE;
constexpr VendorTagUtils::tagId kOtherTag = QIM_PARAMETER_BUFFER_COUNT;

TEST(Metadata, AnEntryThatWasLookedUpNeverChanges) {
    MetadataPtr metadata = makeMetadata();
    setTag(metadata, kTag, 1, 2);
    const MetadataEntry before = metadata->findByTagId(kTag);

    // Writing equal values keeps the memory. Different values go to new memory, so `before` still
    // reads 2 after the metadata is gone.
    setTag(metadata, kTag, 1, 2);
    EXPECT_EQ(metadata->findByTagId(kTag).data, before.data);
    setTag(metadata, kTag, 1, 3);
    EXPECT_THAT(getTag<int32_t>(metadata, kTag), ElementsAre(1, 3));
    metadata.reset();

    EXPECT_EQ(valueOf<int32_t>(before, 1), 2);
}

TEST(Metadata, AMergeBringsBothFormsAndKeepsTheRest) {
    const MetadataPtr source = makeMetadata();
    const MetadataPtr target = makeMetadata();
    const int64_t secondary[] = {9};
    setTag(source, kTag, 1);
    source->update(locationOf(kTag), entryOf<int64_t>(secondary), EntryForm::SECONDARY, 0);
    setTag(target, kTag, 2, 2);
    setTag(target, kOtherTag, 0.5f);

    target->merge(source);
    // Erased after the merge, to show that the target does not depend on the source. The target's
    // two elements have given way to the single 1.
    EXPECT_TRUE(source->eraseEntry(locationOf(kTag), 0));

    EXPECT_THAT(getTag<int32_t>(target, kTag), ElementsAre(1));
    EXPECT_THAT(getTag<float>(target, kOtherTag), ElementsAre(0.5f));
    EXPECT_EQ(valueOf<int64_t>(target->getEntryView().secondary(locationOf(kTag))), 9);
    EXPECT_EQ(source->getEntryView().secondary(locationOf(kTag)).count, 0);
}

TEST(Metadata, AnUntypedUpdateCountsInTheTypeOfTheEntryOrElseOfTheTag) {
    const MetadataPtr metadata = makeMetadata();
    setTag(metadata, kOtherTag, int64_t{0});
    const int64_t data[] = {-1, -1};
    // The entry of kOtherTag was set as int64_t, so two elements take 16 bytes. kTag has no entry
    // yet and takes the four-byte type of the tag, which gives 8.
    const std::pair<TagLocation, size_t> bytesForTwoElements[] = {
        {kTag, 8},
        {kOtherTag, 16},
        {TAMO_CONTROL_CURRENT_MODE_EX, 16},
        {ANDROID_FLASH_MODE, 2},
        {ANDROID_SENSOR_EXPOSURE_TIME, 16},
    };
    for (const auto& [tag, size] : bytesForTwoElements) {
        EXPECT_TRUE(MetadataUtils::updateMetaData(metadata.get(), tag.value, data, 2));
        EXPECT_EQ(getTag<uint8_t>(metadata, tag).size(), size) << tag.value;
    }
    EXPECT_FALSE(MetadataUtils::updateMetaData(metadata.get(), locationOf(kTag), nullptr, 2));
    EXPECT_FALSE(MetadataUtils::updateMetaData(nullptr, locationOf(kTag), data, 2));
}

TEST(Metadata, ThreadsThatWriteAndMergeCrosswiseSeeOnlyWholeEntries) {
    const auto work = [](const MetadataPtr& own, const MetadataPtr& other) {
        for (int32_t round = 1; round <= 2000; ++round) {
            // An entry of n elements holds n in each: round 1 writes {2, 2}, round 16 writes {1}.
            // A mixture of two writes would not fit its own length.
            const int32_t count = round % 16 + 1;
            setTag(own, kTag, std::vector<int32_t>(count, count));
            other->merge(own);
            const std::vector<int32_t> seen = getTag<int32_t>(other, kTag);
            ASSERT_THAT(seen, testing::Each(std::ssize(seen)));
        }
    };
    const MetadataPtr first = makeMetadata();
    const MetadataPtr second = makeMetadata();

    // Declared after the metadata, so the thread is joined before they go. It merges in the
    // opposite direction, which could hang if a merge held one side's lock while waiting for the
    // other's.
    const std::jthread rival(work, second, first);
    work(first, second);
}

TEST(TagManager, ListsEveryTagButTheHiddenOnesWhereItLocatesThem) {
    const TagAccess tags(VendorTagUtils::VendorTagDecideInfo{});
    hideTag(kTag);
    const uint32_t hiddenLocation = tags.locate(kTag);
    std::map<uint32_t, std::string> listed;
    for (const auto& section : VendorTagUtils::VendorTagMgr::getInstance().getAllVendorTags()) {
        for (const auto& tag : section.tags) {
            listed[tag.location] = section.name + "-" + tag.name;
        }
    }
    // Shown again before the comparison, so that locate() gives the real location of kTag, which
    // the list must not contain.
    hideTag(kTag, false);

    EXPECT_EQ(hiddenLocation, 0u);
    EXPECT_EQ(listed.size(), VendorTagUtils::kTagCount - 1);
    for (uint32_t number = 0; number < VendorTagUtils::kTagCount; ++number) {
        const auto tag = static_cast<VendorTagUtils::tagId>(number);
        // operator[] gives an empty string for a location that was not listed, as kTag expects. It
        // also grows the map, so the size is checked first.
        EXPECT_EQ(listed[tags.locate(tag)], tag == kTag ? "" : VendorTagUtils::tagStringMap[tag]);
    }
}

}  // namespace
}  // namespace qim::host
