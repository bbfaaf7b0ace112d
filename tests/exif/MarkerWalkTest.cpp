/*
 * Runs two walks over JPEG files built in memory: a strict one that fails on bytes it does not
 * know as a marker, and a repair that closes up the gaps between segments in place. Both return 0
 * or -1 and log the reason, and the helper object then holds the profile's offset, so the tests
 * compare the result, the log and the bytes. A repaired buffer keeps its size, which is why some
 * tests also look at what is left at its end.
 */
#include "tests/exif/ExifModel.h"
#include "tests/support/LogCapture.h"

namespace qim::test::fixture {
namespace {

using namespace jpeg;
using testing::ElementsAre;

class MarkerWalkTest : public testing::Test {
protected:
    int walk(const Bytes& file) {
        return exif.readHeaderInfo(file.data(), static_cast<int32_t>(file.size()));
    }
    int repair(Bytes& file) { return exif.readAndRepairJPGA(file.data(), static_cast<int32_t>(file.size())); }

    static Bytes withoutLast(size_t count, const Bytes& file) { return {file.begin(), file.end() - count}; }

    const Bytes icc = segment(APP2, text("ICC"));
    // The payload looks like an end-of-image marker. A walk has to step over it by the segment's
    // length, or it would end inside the table.
    const Bytes table = segment(kQuantisationTable, {0xFF, EOI});
    ExifHelper exif;
    LogCapture log;
};

TEST_F(MarkerWalkTest, NamesEachMarkerAndNotesTheProfile) {
    EXPECT_EQ(walk(jpegWith({jfifSegment(), icc, table, segment(0xC9, {})})), 0);

    EXPECT_EQ(exif.getICCDataOffset(), 20);
    // A segment's successor starts at its offset plus its length plus 2, because the length leaves
    // out the marker: 0x2 + 16 + 2 = 0x14.
    EXPECT_THAT(
        log.messages(QIM_LOG_LEVEL_DEBUG),
        ElementsAre("0xffd8 offset: 0x0 length: 0 File Start", "0xffe0 offset: 0x2 length: 16 Application",
                    "0xffe2 offset: 0x14 length: 5 Application",
                    "0xffdb offset: 0x1b length: 4 Define Quantitative Table",
                    "0xffc9 offset: 0x21 length: 2 Frame Start（Non-Hierarchical Arithmetic Encoding）",
                    "0xffda offset: 0x25 length: 0 Scanline Start", "0xffd9 offset: 0x47 length: 0 File End",
                    "reach 0xFFD9, parse successfully"));
}

TEST_F(MarkerWalkTest, ReportsDataBehindTheImage) {
    // The picture takes 38 bytes and the text 10, which makes the 48 of the message. Data behind
    // the end is reported but is no failure.
    EXPECT_EQ(walk(join({jpegWith({}), text("streamdata")})), 0);
    EXPECT_EQ(log.messages().back(), "Parse end, 0xFFD9 offset: 36, jpeg size: 38, total file size: 48");
    EXPECT_EQ(exif.getICCDataOffset(), -1);
}

TEST_F(MarkerWalkTest, BothWalksSayWhyTheyFail) {
    const std::pair<Bytes, const char*> cases[] = {
        {{0xFF, SOI, 0xFF, EOI}, "Error, data size too small!"},
        {join({{0}, jpegWith({})}), "Error, data[0] is not 0xFF!"},
        {{0xFF, SOI, 0xFF, APP0, 0}, "Error, offset >= data size while compute length!"},
        {join({marker(SOI), icc}), "Error, offset >= data size!"},
        {join({marker(SOI), icc, {0xFF}}), "Error, offset >= data size!"},
        {jpegWith({{0xFF, APP0, 0x10, 0}}), "Error, offset >= data size!"},
    };
    // Copies the case, since the table is const and the repair takes a buffer that it may change.
    for (auto [file, reason] : cases) {
        EXPECT_EQ(walk(file), -1) << reason;
        EXPECT_EQ(log.messages().back(), reason);
        // Otherwise the strict walk's message would satisfy the check on the repair.
        log.clear();
        EXPECT_EQ(repair(file), -1) << reason;
        EXPECT_THAT(log.messages(), testing::Contains(reason));
    }
}

TEST_F(MarkerWalkTest, TheFullWalkRefusesStraysAndAMissingEnd) {
    EXPECT_EQ(walk(jpegWith({{7, APP0}})), -1);
    EXPECT_EQ(log.messages().back(), "Error, is not marker! 7 224 ");
    EXPECT_EQ(walk(jpegWith({segment(0xDC, {})})), -1);
    EXPECT_EQ(log.messages().back(), "Error, is not marker! 255 220 ");
    // Leaves a lone 0xFF at offset 36, so the end marker is never complete.
    EXPECT_EQ(walk(withoutLast(1, jpegWith({}))), -1);
    EXPECT_EQ(log.messages().back(), "Error, offset >= data size!");
}

TEST_F(MarkerWalkTest, RepairClosesTheGapsAndLeavesTheLastBytes) {
    Bytes file = jpegWith({jfifSegment(), {0, 0}, icc, {0xFF, 0x01, 0xFF}, table, {9, 9}});

    EXPECT_EQ(repair(file), 0);

    // The two and the three stray bytes between segments go, while the 9 9 right in front of the
    // scan stay. The picture is then five bytes shorter and the buffer is not, so five bytes
    // remain behind the new end.
    EXPECT_EQ(file, join({jpegWith({jfifSegment(), icc, table, {9, 9}}), {0xFF, EOI}, {EOI, 0xFF, EOI}}));
    // The profile stood at 22 before the two zeros in front of it went.
    EXPECT_EQ(exif.getICCDataOffset(), 20);
}

// A length field counts itself, so one of 0 or 1 makes a file that no decoder reads. Both walks refuse it,
// and the repair moves nothing, not even strays that it has passed.
TEST_F(MarkerWalkTest, BothWalksRefuseALengthShorterThanItsField) {
    for (const Bytes& shortSegment :
         {Bytes{0xFF, APP0, 0, 0}, Bytes{0xFF, APP0, 0, 1}, Bytes{0xFF, kComment, 0, 0}}) {
        for (const Bytes& original :
             {jpegWith({shortSegment, table}), jpegWith({shortSegment, {0, 0}, table}),
              jpegWith({icc, {0, 0}, shortSegment, table})}) {
            Bytes file = original;
            EXPECT_EQ(walk(file), -1);
            EXPECT_EQ(repair(file), -1);
            EXPECT_EQ(file, original);
            EXPECT_THAT(log.messages().back(), testing::EndsWith("is shorter than its field!"));
        }
    }
}

TEST_F(MarkerWalkTest, RepairGivesUpOnStraysDeepInTheFile) {
    // The limit counts in the repaired file: the first stray byte is gone by then.
    const auto withStraysUpTo = [&](size_t position) {
        // Needs a position of at least 4. For 601778 the profile moves to exactly that offset once
        // the first stray is gone, and the repair succeeds; one byte further it fails.
        return jpegWith({{0}, marker(RST0), Bytes(position - 4), icc});
    };
    Bytes file = withStraysUpTo(601778);
    EXPECT_EQ(repair(file), 0);
    file = withStraysUpTo(601779);
    EXPECT_EQ(repair(file), -1);
}

TEST_F(MarkerWalkTest, RepairWalksTwiceHoweverManyStraysThereAre) {
    constexpr size_t kStrays = 3000;
    Bytes damaged;
    Bytes sound;
    for (size_t i = 0; i < kStrays; ++i) {
        damaged.insert(damaged.end(), {0, 0xFF, RST0});
        sound.insert(sound.end(), {0xFF, RST0});
    }
    Bytes file = jpegWith({damaged});

    EXPECT_EQ(repair(file), 0);

    EXPECT_EQ(withoutLast(kStrays, file), jpegWith({sound}));
    // Each of the 3000 strays is logged once per pass, 6000 times in all. A walk that began again
    // after every removal would log far more.
    EXPECT_EQ(log.count("Skip"), 2 * kStrays);
}

}  // namespace
}  // namespace qim::test::fixture
