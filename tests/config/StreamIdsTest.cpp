/*
 * Checks how stream ids are matched against masks, turned into names, and derived from camera ids.
 * An id packs several fields into 64 bits, so most tests are tables of combined masks with the
 * result expected for each. One test calls StreamIdToString from several threads, because the
 * texts it returns are shared between callers.
 */
#include "config/StreamIds.h"

#include <gmock/gmock.h>

#include <array>
#include <latch>
#include <thread>
#include <vector>

#include "tests/support/LogCapture.h"

namespace qim {
namespace {

using testing::Each;

// Each field present in the mask must be equal in the id. Testing for common bits wouldn't do: the
// camera masks 0x20 and 0x60 share one. In these rows an empty mask matches nothing, and neither
// does a mask with an EXT id, even against itself.
TEST(StreamIdsTest, MaskComparesWholeFields) {
    const struct {
        uint64_t id;
        uint64_t mask;
        bool matches;
    } cases[] = {
        {REAL_YUV_WIDE_OUT, WIDE_MASK, true},
        {REAL_YUV_WIDE_OUT | EXT_JPEG_OUT, WIDE_MASK | YUV_MASK, true},
        {REAL_YUV_WIDE_OUT, WIDE_MASK | RAW_MASK, false},
        {REAL_YUV_TELE_OUT, WIDE_MASK, false},
        {REAL_YUV_WIDE_OUT, 0, false},
        {REAL_YUV_WIDE_OUT | EXT_JPEG_OUT, EXT_JPEG_OUT, false},
        {REAL_YUV_WIDE_OUT | EXT_JPEG_OUT, WIDE_MASK | EXT_JPEG_OUT, false},
        {EXT_JPEG_OUT, EXT_JPEG_OUT, false},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(isInternalMaskEn(each.id, each.mask), each.matches)
            << std::hex << each.id << " " << each.mask;
    }
}

TEST(StreamIdsTest, EveryFieldTakesPartInTheComparison) {
    // The five bits below hold the EXT ids, 0 to 31. The bits from 53 up are used further down to
    // make ids that are new but have the same name.
    for (int bit = 5; bit <= 52; ++bit) {
        const uint64_t value = uint64_t{1} << bit;
        EXPECT_TRUE(isInternalMaskEn(value, value)) << bit;
        // No field is one bit wide, so all ones is always another value.
        EXPECT_FALSE(isInternalMaskEn(UINT64_MAX, value)) << bit;
    }
}

TEST(StreamIdsTest, NamesIdsByTableOrElseByTheirFields) {
    // Ids without an entry of their own, such as 19, get a name put together from their fields.
    // The doubled underscores are part of the expected text.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "STREAM_NON"},
        {5, "EXT_VIDEO_YUV_OUT"},
        {19, "OFF_OUT"},
        {31, "EXT_MAX_STREAM_ID"},
        {0x2504023, "REAL_YUV_WIDE_OUT"},
        {0x80102511020, "REAL_Y2Y_WIDE_VIDEO_WPE_EXTINP_OUT"},
        {0x1002504020, "REAL_RT_WIDE_YUV_SAT_OUT"},
        {0x4200002908020, "OFF_R2Y_WIDE_YUV_GAINMAP_OUT2"},
        {0x8028001a08020, "OFF_R2Y_WIDE_RAW_SENSOR_FUSION_SELFIE_IN"},
        {REALTIME_MASK | Y2Y3_MASK | DFP_MASK | LEGENCY_MASK | P012_MASK | SENSOR_SIZE_MASK |
             JPGPACK_SUB_MASK | SKIN_MASK | HWME_MASK | BRELL_MASK | SELFIE_MASK | INPUT_MASK | ORDER1_MASK,
         "REAL_Y2Y3_DFP_LEGENCY_P012_SENSOR__JPGPACK_SUBJPG_SKIN__HWME_BRELL_SELFIE_IN1"},
        // Fields that compete for one word.
        {POSTEDIT_MASK | TELE_MASK, "OFF_TELE_OUT"},
        {POSTEDIT_MASK | MAX_DEVICE_MASK, "OFF_POSTEDIT_OUT"},
        {YUV10BIT | BIT12_MASK, "OFF_10B_OUT"},
        {RAW16BIT | RGB_MASK, "OFF_RAW_OUT"},
        {RAW12BIT | LATE_MASK, "OFF_12B_LATE_OUT"},
        {LATE_MASK | VSS_MASK, "OFF_VSS_OUT"},
        {LATE_MASK | SENSOR_FUSION_MASK, "OFF_LATE_OUT"},
        {LATE_MASK | SHORTEXRAW_MASK | SHDR_MASK, "OFF_LATE_SHDR_SHORT_OUT"},
        // No field's highest value has a word.
        {UINT64_MAX, "OFF_OUT"},
    };
    for (const auto& [id, name] : cases) {
        EXPECT_STREQ(StreamIdToString(id), name) << std::hex << id;
    }
}

TEST(StreamIdsTest, ThreadsNamingTheSameNewIdsShareTextsThatNeverMove) {
    constexpr uint64_t kIdCount = 2000;
    // The largest factor is 2000, which fits the 11 bits above bit 52, so the ids all differ while
    // their fields name only the wide camera.
    const auto newId = [](uint64_t n) { return (n + 1) << 53 | WIDE_MASK; };
    std::array<std::vector<const char*>, 4> texts;
    std::latch start(texts.size());
    {
        std::vector<std::jthread> threads;
        for (std::vector<const char*>& own : texts) {
            threads.emplace_back([&] {
                // Holds the threads until all four are there, so that they ask for the same new
                // ids at the same time.
                start.arrive_and_wait();
                for (uint64_t n = 0; n < kIdCount; ++n) {
                    own.push_back(StreamIdToString(newId(n)));
                }
            });
        }
    }

    // Compares addresses, not texts: each thread must have got the same pointer for the same id.
    // The next check reads the texts after all insertions, when a moved one would no longer be
    // found at its old address.
    EXPECT_THAT(texts, Each(texts[0]));
    EXPECT_THAT(texts[0], Each(testing::StrEq("OFF_WIDE_OUT")));
    // The EXT bits don't matter for a name built from fields, so the same pointer comes back.
    EXPECT_EQ(StreamIdToString(newId(0) | EXT_RAW_OUT), texts[0][0]);
}

TEST(StreamIdsTest, CameraWithoutAMaskIsReported) {
    const test::LogCapture log;
    std::vector<uint64_t> masks;
    for (const uint32_t cameraId : {0U, 1U, 2U, 3U, 4U, 5U, 6U, 7U, 8U, UINT32_MAX}) {
        masks.push_back(transCamidToMask(cameraId));
    }

    // Cameras 3, 5, 8 and UINT32_MAX have no mask. Each gives 0 and one message, hence the count
    // of four.
    EXPECT_THAT(masks, testing::ElementsAre(0x40, 0x20, 0x60, 0, 0xc0, 0, 0x80, 0xa0, 0, 0));
    EXPECT_EQ(log.count("transCamidToMask res can't be STREAM_NON"), 4U);
}

}  // namespace
}  // namespace qim
