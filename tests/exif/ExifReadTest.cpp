// What the model holds after reading sound and damaged segments.
#include <functional>

#include "tests/exif/ExifModel.h"
#include "tests/support/LogCapture.h"

namespace qim::test::fixture {
namespace {

using namespace tiff;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

// The log check in SkipsABadEntryAndReadsTheRest spells this number out, so the two must change
// together.
constexpr uint16_t kSomeTag = 0x7000;

// Runs each test once per byte order. Tests that loop over cases on one fixture replace the
// builder when offsets must start afresh, and clear the log when they count its lines.
class ExifRead : public testing::TestWithParam<ByteOrder> {
protected:
    // The value fits into the entry, so this appends nothing to the builder and does not shift
    // offsets worked out by hand.
    TiffBuilder::Entry orientation() { return b.entry(kOrientation, SHORT, b.numbers<uint16_t>({6})); }

    TiffBuilder b{GetParam()};
    LogCapture log{QIM_LOG_LEVEL_WARN};
};

INSTANTIATE_TEST_SUITE_P(, ExifRead, kByteOrders, byteOrderName);

TEST_P(ExifRead, ReadsAllDirectoriesAndTheThumbnail) {
    const Bytes app1 = cameraSegment(GetParam());
    const OpenedFile file(app1);

    EXPECT_EQ(file.exif.getByteAlignInfo(), GetParam() == ByteOrder::BigEndian ? 'M' : 'I');
    // The length field leaves out the two bytes of the marker.
    EXPECT_EQ(file.exif.app1Length, app1.size() - 2);
    EXPECT_THAT(file.tags(IFD0), ElementsAre(kOrientation, kMake, EXIF_POINTER, GPS_POINTER));
    // Comparing as a C string relies on the terminating zero being part of the stored value.
    EXPECT_STREQ(file.value<char>(IFD0, kMake).data(), "Acme Optics");
    EXPECT_THAT(file.value<uint16_t>(IFD1, kCompression), ElementsAre(6));
    EXPECT_THAT(file.value<uint32_t>(EXIF_IFD, kExposureTime), ElementsAre(1, 250));
    EXPECT_STREQ(file.value<char>(INTEROP_IFD, kInteropIndex).data(), "R98");
    EXPECT_THAT(file.value<uint32_t>(GPS_IFD, kGpsAltitude), ElementsAre(1234, 10));
    EXPECT_EQ(file.exif.thumbnail, cameraThumbnail());
    // A sound segment must not cause a single warning, or the log counts in the tests of damaged
    // input would mean little.
    EXPECT_THAT(log.lines(), IsEmpty());

    IFDEntry entry;
    // A tag that the directory lacks, then directory numbers just past either end of the valid 0
    // to 4.
    for (const ExifTag missing : {ExifTag{IFD1, kMake}, ExifTag{5, kMake}, ExifTag{-1, kMake}}) {
        EXPECT_FALSE(file.exif.readExif(missing, entry));
    }
}

TEST_P(ExifRead, BringsEveryTypeIntoHostOrderAndBack) {
    // Eight bytes divide evenly by every element size tested, and exceed the value field, so the
    // value is read through an offset.
    const Bytes inFile{1, 2, 3, 4, 5, 6, 7, 8};
    // What a little-endian host holds after reading big-endian data. Swapping goes by element, and
    // a RATIONAL counts as two 32-bit numbers, not as one of 64 bits.
    const std::pair<std::vector<uint16_t>, Bytes> swapped[] = {
        {{BYTE, ASCII, SBYTE, UNDEFINED}, inFile},
        {{SHORT, SSHORT}, {2, 1, 4, 3, 6, 5, 8, 7}},
        {{LONG, SLONG, FLOAT, RATIONAL, SRATIONAL}, {4, 3, 2, 1, 8, 7, 6, 5}},
        {{DOUBLE}, {8, 7, 6, 5, 4, 3, 2, 1}},
    };
    for (const auto& [types, value] : swapped) {
        for (const uint16_t type : types) {
            SCOPED_TRACE(type);
            const Bytes expected = GetParam() == ByteOrder::BigEndian ? value : inFile;
            // The builder is reused on purpose: each pass appends another value and directory, and
            // app1() points the header at the newest.
            OpenedFile file(b.app1(b.addDirectory({b.entry(kSomeTag, type, inFile)})));
            EXPECT_EQ(file.value<uint8_t>(IFD0, kSomeTag), expected);
            // Writing must undo the swap in whatever order it stores the value, so a second read
            // has to give the same host bytes.
            EXPECT_EQ(OpenedFile(file.exif.write()).value<uint8_t>(IFD0, kSomeTag), expected);
        }
    }
}

TEST_P(ExifRead, SkipsABadEntryAndReadsTheRest) {
    struct Case {
        uint16_t type;
        uint32_t count;
        uint32_t field;
    };
    // Header, entry count, three entries and the next offset: 50 bytes. Eight bytes from offset 43
    // end at 51, one too far, yet the scan that OpenedFile puts behind the segment means the file
    // itself does have that byte.
    constexpr uint32_t kTiffSize = 8 + 2 + 3 * 12 + 4;
    // Three unknown types, then sizes and offsets that only wide arithmetic rejects: 0x40000001
    // LONGs wrap to 4 bytes, and 0xFFFFFFFC + 8 wraps to 4.
    for (const Case c : {Case{0, 1, 0}, Case{13, 1, 8}, Case{0xFFFF, 1, 0},
                         Case{LONG, 0x40000001, 8},  // Four bytes, in 32-bit arithmetic.
                         Case{BYTE, 0x80000000, 8}, Case{BYTE, 8, 0xFFFFFFFC},
                         Case{BYTE, 8, kTiffSize - 7}}) {  // Inside the file, but not the segment.
        SCOPED_TRACE(testing::Message() << c.type << " " << c.count << " " << c.field);
        b = TiffBuilder(GetParam());
        log.clear();
        const OpenedFile file(
            b.app1(b.addDirectory({b.rawEntry(kMake, ASCII, 0, 0xFFFFFFFF),
                                   b.rawEntry(kSomeTag, c.type, c.count, c.field), orientation()})));
        EXPECT_THAT(file.tags(IFD0), ElementsAre(kMake, kOrientation));
        EXPECT_EQ(log.count("0x7000 skipped"), 1) << log;
    }
}

TEST_P(ExifRead, SkipsADirectoryThatIsOutsideOrAnothers) {
    // The GPS directory with its one entry takes 18 bytes behind the 8 of the header, so IFD0
    // starts at 26.
    constexpr uint32_t kIfd0 = 8 + 18;
    // Inside the header, IFD0 itself, the exact end of the data (IFD0 takes 2 + 3 * 12 + 4 = 42
    // bytes), and far outside.
    for (const uint32_t offset : {4U, kIfd0, kIfd0 + 42, 0xFFFFFFFFU}) {
        SCOPED_TRACE(offset);
        b = TiffBuilder(GetParam());
        log.clear();
        const uint32_t gps = b.addDirectory({b.longEntry(kSomeTag, 1)});
        // The same bad offset serves as EXIF pointer and as the link to IFD1, hence two log lines
        // below. The pointer entry itself stays in IFD0; what is skipped is the directory it
        // names.
        const OpenedFile file(b.app1(b.addDirectory(
            {b.longEntry(EXIF_POINTER, offset), b.longEntry(GPS_POINTER, gps), orientation()}, offset)));
        EXPECT_THAT(file.tags(IFD0), SizeIs(3));
        EXPECT_THAT(file.tags(IFD1), IsEmpty());
        EXPECT_THAT(file.tags(EXIF_IFD), IsEmpty());
        EXPECT_THAT(file.tags(GPS_IFD), ElementsAre(kSomeTag));
        EXPECT_EQ(log.count("skipped"), 2) << log;
    }
}

// Writing gives a new place to the first entry of such a tag in a directory; a second would keep its old
// offset, which names unrelated bytes of the new segment.
TEST_P(ExifRead, KeepsOneEntryForEachPlaceThatWritingMoves) {
    struct Case {
        Directory where;
        LocationTag stray;
    };
    for (const Case c : {Case{IFD0, EXIF_POINTER}, Case{IFD0, GPS_POINTER}, Case{EXIF_IFD, INTEROP_POINTER},
                         Case{IFD1, THUMBNAIL_OFFSET}}) {
        SCOPED_TRACE(testing::Message() << c.where << " " << c.stray);
        b = TiffBuilder(GetParam());
        log.clear();
        // Fills a directory and, in the one under test, adds a second entry of the tag behind the
        // genuine one. Orientation goes into each directory so that the final check can tell that
        // none was lost.
        const auto with = [&](Directory ifd, std::vector<TiffBuilder::Entry> entries) {
            entries.push_back(orientation());
            if (ifd == c.where) {
                entries.push_back(b.longEntry(c.stray, kHeaderSize));  // The first directory.
            }
            return entries;
        };
        // Must be the first thing appended: the stray entries name kHeaderSize and count on a real
        // directory being there, so that they are refused for being duplicates and not for a bad
        // offset.
        const uint32_t gps = b.addDirectory(with(GPS_IFD, {}));
        const uint32_t interop = b.addDirectory(with(INTEROP_IFD, {}));
        const uint32_t exif = b.addDirectory(with(EXIF_IFD, {b.longEntry(INTEROP_POINTER, interop)}));
        const Bytes jpeg = cameraThumbnail();
        const uint32_t ifd1 = b.addDirectory(with(
            IFD1, {b.longEntry(THUMBNAIL_OFFSET, b.add(jpeg)), b.longEntry(THUMBNAIL_LENGTH, jpeg.size())}));
        OpenedFile file(b.app1(b.addDirectory(
            with(IFD0, {b.longEntry(EXIF_POINTER, exif), b.longEntry(GPS_POINTER, gps)}), ifd1)));
        EXPECT_EQ(log.count("skipped"), 1) << log;

        // Reading the written segment back also shows that the surviving entry was the genuine
        // one: following the stray would lose a directory's contents or the thumbnail.
        const OpenedFile written(file.exif.write());
        EXPECT_EQ(std::ranges::count(written.tags(c.where), c.stray), 1);
        for (int32_t ifd = IFD0; ifd < DIRECTORY_COUNT; ++ifd) {
            EXPECT_THAT(written.tags(ifd), testing::Contains(kOrientation)) << ifd;
        }
        EXPECT_EQ(written.exif.thumbnail, jpeg);
    }
}

// Writing gives them new places, and the thumbnail none of their bytes: they are only kept from edits in
// place. Here IFD1 names as its thumbnail the whole segment behind the header, which is no JPEG.
TEST_P(ExifRead, KeepsThePlaceNamingEntriesThatLieOverTheThumbnail) {
    const uint32_t gps = b.addDirectory({orientation()});
    const uint32_t interop = b.addDirectory({orientation()});
    const uint32_t exif = b.addDirectory({b.longEntry(INTEROP_POINTER, interop)});
    constexpr uint32_t kTwoEntryTable = entryOffset(0, 2) + kNextOffsetSize;
    // The length has to be known before the two tables that it covers are appended. With 62 bytes
    // so far and two tables of 30, it is 62 + 60 - 8 = 114; the assertion below checks this
    // forecast.
    const uint32_t thumbnailSize = b.end() + 2 * kTwoEntryTable - kHeaderSize;
    const uint32_t ifd1 = b.addDirectory(
        {b.longEntry(THUMBNAIL_OFFSET, kHeaderSize), b.longEntry(THUMBNAIL_LENGTH, thumbnailSize)});
    const uint32_t ifd0 =
        b.addDirectory({b.longEntry(EXIF_POINTER, exif), b.longEntry(GPS_POINTER, gps)}, ifd1);
    ASSERT_EQ(b.end(), kHeaderSize + thumbnailSize);
    OpenedFile file(b.app1(ifd0));

    // Indexed by directory number, so the rows must keep the order of the Directory values.
    const std::vector<std::vector<uint16_t>> expected{{EXIF_POINTER, GPS_POINTER},
                                                      {THUMBNAIL_OFFSET, THUMBNAIL_LENGTH},
                                                      {INTEROP_POINTER},
                                                      {kOrientation},
                                                      {kOrientation}};
    for (int32_t ifd = IFD0; ifd < DIRECTORY_COUNT; ++ifd) {
        EXPECT_EQ(file.tags(ifd), expected[ifd]) << ifd;
    }
    const OpenedFile written(file.exif.write());
    for (int32_t ifd = IFD0; ifd < DIRECTORY_COUNT; ++ifd) {
        EXPECT_EQ(written.tags(ifd), file.tags(ifd)) << ifd;
    }
}

TEST_P(ExifRead, FollowsPointersOfOddTypes) {
    const uint32_t exif = b.addDirectory({orientation()});
    // A pointer is followed even with type 13, for which SkipsABadEntryAndReadsTheRest expects an
    // ordinary entry to be dropped. The LONG pair does not fit into the entry, so its first
    // number, the one that counts, is reached through an offset.
    for (const auto& pointer :
         {b.rawEntry(EXIF_POINTER, 13, 1, exif), b.rawEntry(EXIF_POINTER, SLONG, 1, exif),
          b.rawEntry(EXIF_POINTER, UNDEFINED, 4, exif), b.entry(EXIF_POINTER, LONG, b.numbers({exif, 0U})),
          b.entry(EXIF_POINTER, SHORT, b.numbers({static_cast<uint16_t>(exif)}))}) {
        OpenedFile file(b.app1(b.addDirectory({pointer})));
        EXPECT_THAT(file.tags(EXIF_IFD), ElementsAre(kOrientation));
        // Writing adds an INTEROP_POINTER to the EXIF directory although the source had none.
        EXPECT_THAT(OpenedFile(file.exif.write()).tags(EXIF_IFD), ElementsAre(kOrientation, INTEROP_POINTER));
    }
}

TEST_P(ExifRead, KeepsTheWholeEntriesOfASegmentCutAnywhere) {
    const Bytes app1 = b.app1(b.addDirectory({orientation(), b.longEntry(kSomeTag, 1)}));
    // The first entry starts 20 bytes into the segment: 10 up to the TIFF header, 8 for the header
    // and 2 for the entry count.
    constexpr size_t kFirstEntry = kHeaderInSegment + entryOffset(kHeaderSize, 0);
    for (size_t size = kHeaderInSegment; size < app1.size(); ++size) {
        // The segment is framed anew, so its length field is right for the cut and only the TIFF
        // data ends early. OpenedFile also checks that readFrom still accepts it, down to no TIFF
        // data at all.
        const OpenedFile file(segment(jpeg::APP1, Bytes(app1.begin() + 4, app1.begin() + size)));
        // std::max keeps the unsigned subtraction from wrapping for cuts in front of the first
        // entry. Sizes up to 31 give no entry, 32 gives one and 44 gives both.
        EXPECT_THAT(file.tags(IFD0), SizeIs((std::max(size, kFirstEntry) - kFirstEntry) / kEntrySize))
            << size;
    }
}

TEST_P(ExifRead, SkipsAThumbnailThatIsOutsideOrNoJpegAndWritesNoPlaceForIt) {
    const uint32_t jpeg = b.add(cameraThumbnail());
    // In turn: a place inside the data that does not start with a JPEG marker, a length beyond the
    // segment, and two sums that wrap in 32 bits, 8 + 0xFFFFFFFF to 7 and 0xFFFFFFFF + 4 to 3.
    for (const auto& [offset, length] :
         {std::pair{jpeg + 1, 4U}, {jpeg, 5000U}, {jpeg, 0xFFFFFFFFU}, {0xFFFFFFFFU, 4U}}) {
        log.clear();
        const uint32_t ifd1 =
            b.addDirectory({b.longEntry(THUMBNAIL_OFFSET, offset), b.longEntry(THUMBNAIL_LENGTH, length)});
        OpenedFile file(b.app1(b.addDirectory({orientation()}, ifd1)));
        EXPECT_THAT(file.exif.thumbnail, IsEmpty());
        // Reading leaves the entry as found; it is writing that sets place and length to zero,
        // since the old numbers would mean nothing in the new segment.
        EXPECT_THAT(file.value<uint32_t>(IFD1, THUMBNAIL_OFFSET), ElementsAre(offset));
        EXPECT_TRUE(log.contains("thumbnail skipped")) << log;

        const OpenedFile written(file.exif.write());
        EXPECT_THAT(written.value<uint32_t>(IFD1, THUMBNAIL_OFFSET), ElementsAre(0));
        EXPECT_THAT(written.value<uint32_t>(IFD1, THUMBNAIL_LENGTH), ElementsAre(0));
    }
}

TEST_P(ExifRead, StaysSmallWhenThousandsOfEntriesNameOneValue) {
    constexpr uint32_t kLarge = 30000;
    // The value is appended once and named 2500 times. A copy for each entry would take 75 MB,
    // from a file of about 60 KB.
    std::vector<TiffBuilder::Entry> entries(2500, b.rawEntry(kSomeTag, BYTE, kLarge, b.add(Bytes(kLarge))));
    entries.push_back(b.entry(kMake, ASCII, Bytes(100, 'x')));
    const OpenedFile file(b.app1(b.addDirectory(entries)));

    size_t held = 0;
    for (const IFDEntry& entry : file.exif.ifds[IFD0].entries) {
        held += sizeof(entry) + entry.value.size();
    }
    // The bound must not cost real data: the first entry of the tag still has its whole value, and
    // so has Make, which comes after the thousands.
    EXPECT_LE(held, 6 * file.bytes.size());
    EXPECT_THAT(file.value<uint8_t>(IFD0, kSomeTag), SizeIs(kLarge));
    EXPECT_THAT(file.value<uint8_t>(IFD0, kMake), SizeIs(100));
}

TEST_P(ExifRead, ReadsEveryEntryOfTheFullestSegment) {
    // A segment's length field allows 65535 bytes. Less 2 for itself, 6 for the signature and 14
    // for header, entry count and next offset, that leaves 65513, or 5459 entries of 12 bytes.
    // Repeated ordinary tags all stay.
    const std::vector<TiffBuilder::Entry> entries(5459, orientation());
    EXPECT_THAT(OpenedFile(b.app1(b.addDirectory(entries))).tags(IFD0), SizeIs(entries.size()));
}

// The fullest table, of pointers that name thousands of places, tens of them tables that overlap it: the most
// that a segment can ask of the reader, and of its log.
// Tables that overlap could make the walk read the segment's bytes many times over: it gives up at twice
// them.
TEST_P(ExifRead, GivesUpWalkingTablesThatOverlapOnceItHasReadTwiceTheSegment) {
    const OpenedFile file(overlappingTablesSegment(GetParam()));
    EXPECT_TRUE(log.contains("exif segment's directories overlap: no value is to be changed in place"))
        << log;
}

TEST_P(ExifRead, LogsEachKindOfFaultOfADirectoryOnce) {
    const OpenedFile file(overlappingTablesSegment(GetParam()));
    // A limit for the whole log, far below the thousands of pointers, so a line per bad pointer
    // would fail at once.
    constexpr size_t kMostLines = 16;
    EXPECT_LE(log.lines().size(), kMostLines) << log;
}

TEST(ByteAlignUtils, SwapsOnlyWholeNumbers) {
    // Hands each swap a fresh buffer of eight bytes, so that the expectations also show which
    // bytes behind the number were left alone.
    const auto after = [](const std::function<void(uint8_t*)>& swap) {
        Bytes bytes{1, 2, 3, 4, 5, 6, 7, 8};
        swap(bytes.data());
        return bytes;
    };
    ByteAlignUtils utils;
    const auto afterSwapping = [&](size_t size) {
        return after([&](uint8_t* bytes) { utils.swapBytes(bytes, size); });
    };
    EXPECT_THAT(afterSwapping(2), ElementsAre(2, 1, 3, 4, 5, 6, 7, 8));
    // Three bytes are no number of any type, so nothing moves.
    EXPECT_THAT(afterSwapping(3), ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    EXPECT_THAT(afterSwapping(8), ElementsAre(8, 7, 6, 5, 4, 3, 2, 1));
    EXPECT_THAT(after([&](uint8_t* bytes) { utils.swapRationalBytes(bytes); }),
                ElementsAre(4, 3, 2, 1, 8, 7, 6, 5));
}

}  // namespace
}  // namespace qim::test::fixture
