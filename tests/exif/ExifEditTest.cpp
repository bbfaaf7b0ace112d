// Editing the model, writing it, and editing the original bytes.
#include <functional>
#include <map>

#include "tests/exif/ExifModel.h"
#include "tests/exif/OtherReaders.h"
#include "tests/support/LogCapture.h"

namespace qim::test::fixture {
namespace {

using namespace std::string_view_literals;
using namespace tiff;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;
using testing::SizeIs;
using testing::UnorderedElementsAre;

constexpr uint16_t kUpright = 1;
constexpr uint16_t kSoftware = 0x0131;

ExifHelper freshModel() {
    ExifHelper exif;
    exif.init();
    return exif;
}

TEST(ExifWrite, LaysOutAFreshSegment) {
    ExifHelper exif = freshModel();
    ASSERT_EQ(exif.writeExif(IFD0, kOrientation, SHORT, 1, &kUpright), 0);

    const Bytes emptyDirectory(6);
    const Bytes expected = join({
        {0xFF, 0xE1, 0, 94, 'E', 'x', 'i', 'f', 0, 0},
        {'I', 'I', 42, 0, 8, 0, 0, 0},
        {3, 0},
        {0x12, 0x01, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0},
        {0x69, 0x87, 4, 0, 1, 0, 0, 0, 56, 0, 0, 0},
        {0x25, 0x88, 4, 0, 1, 0, 0, 0, 80, 0, 0, 0},
        {50, 0, 0, 0},
        emptyDirectory,
        {1, 0},
        {0x05, 0xA0, 4, 0, 1, 0, 0, 0, 74, 0, 0, 0},
        {0, 0, 0, 0},
        emptyDirectory,
        emptyDirectory,
    });
    EXPECT_EQ(exif.write(), expected);
    // The three pointers are entries now, and get their room once more.
    EXPECT_THAT(exif.write(), SizeIs(expected.size() + 3 * kEntrySize));
}

TEST(ExifWrite, KeepsEntriesUnsortedAndValuesUnpaddedAndShortened) {
    ExifHelper exif = freshModel();
    exif.writeExif(IFD0, 3, ASCII, 12, "a long value");
    exif.writeExif(IFD0, 2, ASCII, 4, "four");
    exif.writeExif(IFD0, 1, ASCII, 5, "FIVE!");
    exif.writeExif(IFD0, 3, UNDEFINED, 5, "short");
    EXPECT_EQ(exif.ifds[IFD0].entries[0].value, text("shortg value"));

    const Bytes app1 = exif.write();
    constexpr size_t kValueArea = 96 + 2 * kEntrySize;
    EXPECT_EQ(Bytes(app1.begin() + kValueArea, app1.end()), text("shortFIVE!"));
    const OpenedFile file(app1);
    EXPECT_THAT(file.tags(IFD0), ElementsAre(3, 2, 1, EXIF_POINTER, GPS_POINTER));
    EXPECT_EQ(file.exif.ifds[IFD0].entries[0].type, UNDEFINED);
    EXPECT_EQ(file.value<uint8_t>(IFD0, 2), text("four"));
}

TEST(ExifWrite, RefusesUnknownDirectoriesAndValuesThatCannotExist) {
    ExifHelper exif;
    EXPECT_EQ(exif.writeExif(EXIF_IFD, kOrientation, SHORT, 1, &kUpright), 0);
    EXPECT_EQ(exif.writeExif(5, kOrientation, SHORT, 1, &kUpright), -1);
    EXPECT_EQ(exif.writeExif(-1, kOrientation, SHORT, 1, &kUpright), -1);
    EXPECT_EQ(exif.writeExif(EXIF_IFD, kOrientation, LONG, 0x40000000, &kUpright), -1);
    EXPECT_EQ(exif.writeExif(EXIF_IFD, kMake, ASCII, 1, nullptr), -1);

    ASSERT_THAT(exif.ifds, SizeIs(3));
    ASSERT_THAT(exif.ifds[EXIF_IFD].entries, SizeIs(1));
    EXPECT_EQ(exif.ifds[EXIF_IFD].entries[0].count, 1);
}

TEST(ExifWrite, WritesNothingBeyondTheLengthField) {
    const auto writeOfSize = [](uint32_t segmentSize) {
        const Bytes value(segmentSize - 96);
        ExifHelper exif = freshModel();
        exif.writeExif(IFD0, kMake, BYTE, value.size(), value.data());
        return exif.write();
    };
    const LogCapture log;
    EXPECT_EQ(OpenedFile(writeOfSize(65537)).exif.app1Length, 65535);
    EXPECT_THAT(writeOfSize(65538), IsEmpty());
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_ERROR, "65538 bytes")) << log;
}

TEST(ExifWrite, MakesRoomForTheEntriesOfANewThumbnail) {
    ExifHelper exif = freshModel();
    exif.thumbnail = cameraThumbnail();
    exif.writeExif(INTEROP_IFD, kInteropIndex, ASCII, 4, "R98");

    const LibExifView view = readWithLibExif(jpegWith({exif.write()}));
    EXPECT_EQ(view.thumbnail, cameraThumbnail());
    EXPECT_THAT(view.values, ElementsAre(Pair("InteroperabilityIndex", "R98")));
}

class ExifEdit : public testing::TestWithParam<ByteOrder> {
protected:
    OpenedFile file{cameraSegment(GetParam())};
};

INSTANTIATE_TEST_SUITE_P(, ExifEdit, kByteOrders, byteOrderName);

TEST_P(ExifEdit, OtherProgramsReadTheEditedSegment) {
    const uint32_t exposure[] = {1, 30};
    file.exif.writeExif(EXIF_IFD, kExposureTime, RATIONAL, 1, exposure);
    file.exif.writeExif(IFD0, kSoftware, ASCII, 7, "Editor");
    const Bytes edited = jpegWith({file.exif.write()});

    const LibExifView view = readWithLibExif(edited);
    EXPECT_THAT(view.values,
                UnorderedElementsAre(Pair("Orientation", "Right-top"), Pair("Make", "Acme Optics"),
                                     Pair("Software", "Editor"), Pair("Compression", "JPEG compression"),
                                     Pair("ExposureTime", "1/30 sec."), Pair("InteroperabilityIndex", "R98"),
                                     Pair("GPSAltitude", "123.4")));
    EXPECT_EQ(view.thumbnail, cameraThumbnail());
    EXPECT_EQ(
        runExifTool("-T -ExifByteOrder# -Software -ExposureTime -GPS:GPSAltitude -Warning", edited),
        (GetParam() == ByteOrder::BigEndian ? "MM" : "II") + std::string("\tEditor\t1/30\t123.4 m\t-\n"));
}

TEST_P(ExifEdit, KeepsAnUncompressedThumbnail) {
    OpenedFile strips(stripSegment(GetParam()));
    EXPECT_EQ(strips.exif.thumbnail, text("RGBrgb"));
    const Bytes app1 = strips.exif.write();

    const ByteReader tiff(std::span<const uint8_t>(app1).subspan(kHeaderInSegment));
    const OpenedFile written(app1);
    const auto offsets = written.value<uint32_t>(IFD1, STRIP_OFFSETS);
    ASSERT_THAT(offsets, SizeIs(2));
    EXPECT_TRUE(tiff.matches(offsets[0], "RGB"));
    EXPECT_TRUE(tiff.matches(offsets[1], "rgb"));
    EXPECT_EQ(written.exif.thumbnail, text("RGBrgb"));
    EXPECT_THAT(written.tags(IFD1), ElementsAre(STRIP_OFFSETS, STRIP_BYTE_COUNTS));
}

TEST_P(ExifEdit, PlacesAJpegThumbnailThatIsAlsoAStripForBoth) {
    TiffBuilder b(GetParam());
    const Bytes jpeg = cameraThumbnail();
    const uint32_t offset = b.add(jpeg);
    const auto length = static_cast<uint32_t>(jpeg.size());
    const uint32_t ifd1 =
        b.addDirectory({b.longEntry(THUMBNAIL_OFFSET, offset), b.longEntry(THUMBNAIL_LENGTH, length),
                        b.longEntry(STRIP_OFFSETS, offset), b.longEntry(STRIP_BYTE_COUNTS, length)});
    OpenedFile both(b.app1(b.addDirectory({}, ifd1)));

    const OpenedFile written(both.exif.write());
    EXPECT_EQ(written.exif.thumbnail, jpeg);
    EXPECT_EQ(written.value<uint32_t>(IFD1, STRIP_OFFSETS), written.value<uint32_t>(IFD1, THUMBNAIL_OFFSET));
    EXPECT_THAT(written.value<uint32_t>(IFD1, STRIP_BYTE_COUNTS), ElementsAre(length));
}

// The thumbnail keeps the JPEG; the strips' old offsets would name unrelated bytes of the new segment.
TEST_P(ExifEdit, DropsStripsBesideAJpegThumbnailThatTheyAreNot) {
    TiffBuilder b(GetParam());
    const Bytes jpeg = cameraThumbnail();
    const uint32_t offset = b.add(jpeg);
    constexpr uint32_t kStripSize = 64;
    const uint32_t strip = b.add(Bytes(kStripSize, 7));
    const uint32_t ifd1 =
        b.addDirectory({b.longEntry(THUMBNAIL_OFFSET, offset),
                        b.longEntry(THUMBNAIL_LENGTH, static_cast<uint32_t>(jpeg.size())),
                        b.longEntry(STRIP_OFFSETS, strip), b.longEntry(STRIP_BYTE_COUNTS, kStripSize)});
    OpenedFile both(b.app1(b.addDirectory({}, ifd1)));

    const OpenedFile written(both.exif.write());
    EXPECT_EQ(written.exif.thumbnail, jpeg);
    EXPECT_EQ(written.exif.ifds[IFD1].findEntry(STRIP_OFFSETS), nullptr);
    EXPECT_EQ(written.exif.ifds[IFD1].findEntry(STRIP_BYTE_COUNTS), nullptr);
}

// IFD1 names a thumbnail that is not held: its offset, however it was read, names nothing in the written
// segment.
TEST_P(ExifEdit, WritesNoOldPlaceOfAThumbnailThatIsNotHeld) {
    constexpr uint32_t kPieceSize = 40;
    constexpr int kManyDirectories = 70;
    std::vector<Bytes> segments;
    TiffBuilder alone(GetParam());
    const uint32_t jpegAt = alone.add(cameraThumbnail());
    segments.push_back(
        alone.app1(alone.addDirectory({}, alone.addDirectory({alone.longEntry(THUMBNAIL_OFFSET, jpegAt)}))));
    // Too many directories behind IFD1 to walk.
    TiffBuilder chained(GetParam());
    const uint32_t pieceAt = chained.add(Bytes(kPieceSize, 1));
    uint32_t next = 0;
    for (int ifd = 0; ifd < kManyDirectories; ++ifd) {
        next = chained.addDirectory({chained.longEntry(kOrientation, kUpright)}, next);
    }
    const uint32_t ifd1 = chained.addDirectory(
        {chained.longEntry(THUMBNAIL_OFFSET, pieceAt), chained.longEntry(THUMBNAIL_LENGTH, kPieceSize)},
        next);
    segments.push_back(chained.app1(chained.addDirectory({}, ifd1)));
    for (const Bytes& app1 : segments) {
        OpenedFile read(app1);
        ASSERT_THAT(read.exif.thumbnail, IsEmpty());
        EXPECT_THAT(OpenedFile(read.exif.write()).value<uint32_t>(IFD1, THUMBNAIL_OFFSET), ElementsAre(0));
    }
}

TEST_P(ExifEdit, DropsStripsThatNameTheSameBytes) {
    TiffBuilder b(GetParam());
    const uint32_t strip = b.add(Bytes(1000));
    const uint32_t ifd1 = b.addDirectory({b.entry(STRIP_OFFSETS, LONG, b.numbers({strip, strip})),
                                          b.entry(STRIP_BYTE_COUNTS, LONG, b.numbers({1000U, 1000U}))});
    EXPECT_LT(OpenedFile(b.app1(b.addDirectory({}, ifd1))).exif.write().size(), 1000);
}

TEST_P(ExifEdit, ChangesOnlyTheValuesInTheOriginal) {
    Bytes expected = file.bytes;
    const auto replace = [&](const Bytes& from, const Bytes& to) {
        std::copy(to.begin(), to.end(),
                  std::search(expected.begin(), expected.end(), from.begin(), from.end()));
    };
    const TiffBuilder b(GetParam());
    replace(b.rawEntry(kOrientation, SHORT, 1, GetParam() == ByteOrder::BigEndian ? 0x60000 : 6),
            join({b.numbers<uint16_t>({kOrientation, SHORT}), b.numbers({1U}), b.numbers({kUpright})}));
    replace(b.numbers({1U, 250U}), b.numbers({2U, 300U}));
    replace(text("Acme Optics"), text("Zenon\0"sv));

    const uint32_t exposure[] = {2, 300};
    EXPECT_TRUE(file.exif.updateExifOnOriginalJpeg({IFD0, kOrientation}, SHORT, 1, &kUpright));
    EXPECT_TRUE(file.exif.updateExifOnOriginalJpeg({EXIF_IFD, kExposureTime}, RATIONAL, 1, exposure));
    EXPECT_TRUE(file.exif.updateExifOnOriginalJpeg({IFD0, kMake}, UNDEFINED, 6, "Zenon"));

    EXPECT_EQ(file.bytes, expected);
    const IFDEntry& make = *file.exif.ifds[IFD0].findEntry(kMake);
    EXPECT_EQ(make.type, UNDEFINED);
    EXPECT_EQ(make.count, 6);
    EXPECT_EQ(make.value, text("Acme Optics\0"sv));
}

TEST_P(ExifEdit, RefusesWhatHasNoRoomInTheOriginal) {
    const Bytes original = file.bytes;
    const Bytes value(40, 'x');
    const auto update = [&](ExifTag tag, uint16_t type, uint32_t count) {
        return file.exif.updateExifOnOriginalJpeg(tag, type, count, value.data());
    };
    EXPECT_FALSE(update({5, kMake}, ASCII, 1));
    EXPECT_FALSE(update({IFD0, kSoftware}, ASCII, 1));
    EXPECT_FALSE(update({IFD0, kMake}, ASCII, 13));
    EXPECT_FALSE(update({IFD0, kMake}, LONG, 0x40000000));

    file.exif.writeExif(IFD0, kSoftware, ASCII, value.size(), value.data());
    file.exif.writeExif(IFD0, kMake, ASCII, value.size(), value.data());
    EXPECT_FALSE(update({IFD0, kSoftware}, ASCII, 1));
    EXPECT_FALSE(update({IFD0, kMake}, ASCII, 13));
    EXPECT_EQ(file.bytes, original);
}

// The Make of a segment whose value lies where the segment's structure does: it reads, but an edit in
// place is refused with its reason, and leaves every byte as it was.
void expectMakeKeptFromEdits(const Bytes& app1, uint32_t valueSize) {
    OpenedFile hostile(app1);
    EXPECT_THAT(hostile.value<uint8_t>(IFD0, kMake), SizeIs(valueSize));
    const Bytes original = hostile.bytes;

    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    EXPECT_FALSE(hostile.exif.updateExifOnOriginalJpeg({IFD0, kMake}, ASCII, 6, "Canon"));
    EXPECT_EQ(hostile.bytes, original);
    EXPECT_TRUE(log.contains("0x010f")) << log;
}

// An entry that names a place, edited in place, would move what it names for every reader.
TEST_P(ExifEdit, RefusesToChangeAPlaceInPlace) {
    const Bytes original = file.bytes;
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    for (const ExifTag tag :
         {ExifTag{IFD0, EXIF_POINTER}, ExifTag{IFD0, GPS_POINTER}, ExifTag{EXIF_IFD, INTEROP_POINTER},
          ExifTag{IFD1, THUMBNAIL_OFFSET}, ExifTag{IFD1, THUMBNAIL_LENGTH}}) {
        SCOPED_TRACE(testing::Message() << tag.ifd << " " << tag.tag);
        constexpr uint32_t kElsewhere = kHeaderSize;
        EXPECT_FALSE(file.exif.updateExifOnOriginalJpeg(tag, LONG, 1, &kElsewhere));
        EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_ERROR, "not changed in place")) << log;
    }
    EXPECT_EQ(file.bytes, original);
}

// A value's place comes from the segment, and may be where its header or a directory lies.
TEST_P(ExifEdit, RefusesToWriteOverTheHeaderOrADirectory) {
    constexpr uint32_t kExif = kHeaderSize;
    constexpr auto kIfd0 = static_cast<uint32_t>(entryOffset(kExif, 1) + kNextOffsetSize);
    constexpr uint32_t kIfd0Entries = entryOffset(kIfd0, 0);
    constexpr uint32_t kIfd0Next = entryOffset(kIfd0, 2);
    constexpr uint32_t kExifNext = entryOffset(kExif, 1);
    constexpr uint32_t kValueSize = 8;
    for (const uint32_t offset : {0U, kExifNext, kIfd0Entries + kValueSize, kIfd0Next}) {
        SCOPED_TRACE(offset);
        TiffBuilder b(GetParam());
        const uint32_t exif = b.addDirectory({b.entry(kOrientation, SHORT, b.numbers<uint16_t>({6}))});
        const uint32_t ifd0 =
            b.addDirectory({b.longEntry(EXIF_POINTER, exif), b.rawEntry(kMake, ASCII, kValueSize, offset)});
        ASSERT_EQ(ifd0, kIfd0);
        b.add(Bytes(kValueSize));
        expectMakeKeptFromEdits(b.app1(ifd0), kValueSize);
    }
}

// The strips' offsets say where the strips lie; a value written over them would move the strips.
TEST_P(ExifEdit, RefusesToWriteOverAnotherEntrysPlace) {
    constexpr uint32_t kValueSize = 8;
    TiffBuilder b(GetParam());
    const uint32_t places = b.add(Bytes(kValueSize));
    const uint32_t ifd0 = b.addDirectory(
        {b.rawEntry(STRIP_OFFSETS, LONG, 2, places), b.rawEntry(kMake, ASCII, kValueSize, places)});
    expectMakeKeptFromEdits(b.app1(ifd0), kValueSize);
}

// Other readers follow a second pointer, which this one leaves out, and the directory that IFD1's next offset
// names, which this one does not read: their tables are the segment's structure too.
TEST_P(ExifEdit, RefusesToWriteOverADirectoryThatOnlyOtherReadersFollow) {
    constexpr uint32_t kValueSize = 8;
    const auto exposure = [](TiffBuilder& b, uint32_t denominator) {
        return b.entry(kExposureTime, RATIONAL, b.numbers<uint32_t>({1, denominator}));
    };
    TiffBuilder second(GetParam());
    const uint32_t first = second.addDirectory({exposure(second, 250)});
    const uint32_t hidden = second.addDirectory({exposure(second, 30)});
    const uint32_t ifd0 =
        second.addDirectory({second.longEntry(EXIF_POINTER, first), second.longEntry(EXIF_POINTER, hidden),
                             second.rawEntry(kMake, ASCII, kValueSize, hidden)});
    expectMakeKeptFromEdits(second.app1(ifd0), kValueSize);

    TiffBuilder chained(GetParam());
    const uint32_t ifd2 =
        chained.addDirectory({chained.entry(kOrientation, SHORT, chained.numbers<uint16_t>({6}))});
    const uint32_t ifd1 =
        chained.addDirectory({chained.entry(kCompression, SHORT, chained.numbers<uint16_t>({6}))}, ifd2);
    expectMakeKeptFromEdits(
        chained.app1(chained.addDirectory({chained.rawEntry(kMake, ASCII, kValueSize, ifd2)}, ifd1)),
        kValueSize);
}

// Other readers follow SubIFDs, and every element of a pointer, whose value may lie outside its entry, in a
// directory that this reader leaves out or does not read.
TEST_P(ExifEdit, RefusesToWriteOverWhatOnlyOtherReadersFollow) {
    constexpr uint32_t kValueSize = 8;
    const auto exposure = [](TiffBuilder& b, uint32_t denominator) {
        return b.entry(kExposureTime, RATIONAL, b.numbers<uint32_t>({1, denominator}));
    };
    const auto make = [](TiffBuilder& b, uint32_t at) { return b.rawEntry(kMake, ASCII, kValueSize, at); };
    const std::function<Bytes(TiffBuilder&)> segments[] = {
        [&](TiffBuilder& b) {
            const uint32_t sub = b.addDirectory({exposure(b, 30)});
            return b.app1(b.addDirectory({b.longEntry(SUB_IFDS, sub), make(b, sub)}));
        },
        [&](TiffBuilder& b) {
            const uint32_t first = b.addDirectory({exposure(b, 250)});
            const uint32_t hidden = b.addDirectory({exposure(b, 30)});
            const uint32_t array = b.add(b.numbers({first, hidden}));
            return b.app1(b.addDirectory({b.longEntry(EXIF_POINTER, first),
                                          b.rawEntry(EXIF_POINTER, LONG, 2, array), make(b, array)}));
        },
        [&](TiffBuilder& b) {
            const uint32_t gps = b.addDirectory({exposure(b, 30)});
            const uint32_t array = b.add(b.numbers({gps, gps}));
            const uint32_t ifd2 = b.addDirectory({b.rawEntry(GPS_POINTER, LONG, 2, array)});
            const uint32_t ifd1 = b.addDirectory({exposure(b, 250)}, ifd2);
            return b.app1(b.addDirectory({make(b, array)}, ifd1));
        },
    };
    for (size_t index = 0; index < std::size(segments); ++index) {
        SCOPED_TRACE(index);
        TiffBuilder b(GetParam());
        expectMakeKeptFromEdits(segments[index](b), kValueSize);
    }
}

// The directories that SubIFDs names are not written.
TEST_P(ExifEdit, WritesNoSubIfds) {
    TiffBuilder b(GetParam());
    const uint32_t sub = b.addDirectory({b.entry(kOrientation, SHORT, b.numbers<uint16_t>({6}))});
    OpenedFile read(b.app1(b.addDirectory({b.longEntry(SUB_IFDS, sub)})));
    const LogCapture log(QIM_LOG_LEVEL_WARN);
    EXPECT_THAT(OpenedFile(read.exif.write()).tags(IFD0), ElementsAre(EXIF_POINTER, GPS_POINTER));
    EXPECT_TRUE(log.contains("0x014a of directory 0 dropped")) << log;
}

// A value written over the thumbnail that IFD1 names, a JPEG or strips, would change it; one over a preview
// that IFD0 names would change that.
TEST_P(ExifEdit, RefusesToWriteOverTheThumbnail) {
    const Bytes jpeg = cameraThumbnail();
    const auto size = static_cast<uint32_t>(jpeg.size());
    for (const Directory where : {IFD1, IFD0}) {
        for (const bool isStrips : {false, true}) {
            SCOPED_TRACE(testing::Message() << where << " " << isStrips);
            TiffBuilder b(GetParam());
            const uint32_t offset = b.add(jpeg);
            std::vector<TiffBuilder::Entry> places{
                b.longEntry(isStrips ? STRIP_OFFSETS : THUMBNAIL_OFFSET, offset),
                b.longEntry(isStrips ? STRIP_BYTE_COUNTS : THUMBNAIL_LENGTH, size)};
            const TiffBuilder::Entry make = b.rawEntry(kMake, ASCII, size / 2, offset + size / 4);
            if (where == IFD0) {
                places.push_back(make);
                expectMakeKeptFromEdits(b.app1(b.addDirectory(places)), size / 2);
            } else {
                expectMakeKeptFromEdits(b.app1(b.addDirectory({make}, b.addDirectory(places))), size / 2);
            }
        }
    }
}

// Writing moves a place-naming entry in the directory that holds it in a camera's segment. One that stands
// elsewhere names the same place in the written segment, and not what its old offset names there.
TEST_P(ExifEdit, GivesAPlaceNamingEntryOutsideItsDirectoryItsNewPlace) {
    struct Case {
        Directory where;
        LocationTag stray;
        ExifTag sameAs;
    };
    for (const Case c :
         {Case{IFD0, INTEROP_POINTER, {EXIF_IFD, INTEROP_POINTER}},
          Case{IFD1, EXIF_POINTER, {IFD0, EXIF_POINTER}}, Case{INTEROP_IFD, GPS_POINTER, {IFD0, GPS_POINTER}},
          Case{IFD0, THUMBNAIL_OFFSET, {IFD1, THUMBNAIL_OFFSET}},
          Case{GPS_IFD, THUMBNAIL_LENGTH, {IFD1, THUMBNAIL_LENGTH}},
          Case{EXIF_IFD, STRIP_OFFSETS, {IFD1, THUMBNAIL_OFFSET}},
          Case{IFD0, STRIP_BYTE_COUNTS, {IFD1, THUMBNAIL_LENGTH}}}) {
        SCOPED_TRACE(testing::Message() << c.where << " " << c.stray);
        TiffBuilder b(GetParam());
        const Bytes jpeg = cameraThumbnail();
        const uint32_t jpegAt = b.add(jpeg);
        // A stray thumbnail entry names a piece of the old segment that is not the thumbnail, a stray pointer
        // the directory that its tag names.
        constexpr uint32_t kPieceSize = 3;
        const uint32_t pieceAt = b.add(Bytes(kPieceSize));
        std::map<uint16_t, uint32_t> oldPlaces{{THUMBNAIL_OFFSET, pieceAt},
                                               {STRIP_OFFSETS, pieceAt},
                                               {THUMBNAIL_LENGTH, kPieceSize},
                                               {STRIP_BYTE_COUNTS, kPieceSize}};
        const auto with = [&](Directory ifd, std::vector<TiffBuilder::Entry> entries) {
            if (ifd == c.where) {
                entries.push_back(b.longEntry(c.stray, oldPlaces.at(c.stray)));
            }
            return entries;
        };
        oldPlaces[GPS_POINTER] = b.addDirectory(with(GPS_IFD, {}));
        oldPlaces[INTEROP_POINTER] = b.addDirectory(with(INTEROP_IFD, {}));
        oldPlaces[EXIF_POINTER] =
            b.addDirectory(with(EXIF_IFD, {b.longEntry(INTEROP_POINTER, oldPlaces[INTEROP_POINTER])}));
        const uint32_t ifd1 = b.addDirectory(
            with(IFD1, {b.longEntry(THUMBNAIL_OFFSET, jpegAt), b.longEntry(THUMBNAIL_LENGTH, jpeg.size())}));
        OpenedFile read(b.app1(b.addDirectory(with(IFD0, {b.longEntry(EXIF_POINTER, oldPlaces[EXIF_POINTER]),
                                                          b.longEntry(GPS_POINTER, oldPlaces[GPS_POINTER])}),
                                              ifd1)));
        const std::vector<uint32_t> oldValue = read.value<uint32_t>(c.where, c.stray);
        ASSERT_THAT(oldValue, SizeIs(1));

        const OpenedFile written(read.exif.write());
        const std::vector<uint32_t> place = written.value<uint32_t>(c.sameAs.ifd, c.sameAs.tag);
        EXPECT_NE(place, oldValue);
        EXPECT_EQ(written.value<uint32_t>(c.where, c.stray), place);
        EXPECT_EQ(written.exif.thumbnail, jpeg);
    }
}

// A pointer outside its parent that names its own directory, or one above it, would have readers go round in
// a circle: writing leaves it out.
TEST_P(ExifEdit, DropsAPointerThatWouldLeadBack) {
    struct Stray {
        Directory where;
        LocationTag pointer;
    };
    // Alone, each would name its own directory or one above it; each pair, two directories that name each
    // other.
    const std::vector<std::vector<Stray>> cases{
        {{EXIF_IFD, EXIF_POINTER}},
        {{INTEROP_IFD, INTEROP_POINTER}},
        {{GPS_IFD, GPS_POINTER}},
        {{INTEROP_IFD, EXIF_POINTER}},
        {{EXIF_IFD, GPS_POINTER}, {GPS_IFD, EXIF_POINTER}},
        {{GPS_IFD, INTEROP_POINTER}, {INTEROP_IFD, GPS_POINTER}},
    };
    for (const std::vector<Stray>& strays : cases) {
        SCOPED_TRACE(testing::Message() << strays.front().where << " " << strays.front().pointer << " and "
                                        << strays.size() - 1 << " more");
        OpenedFile read(cameraSegment(GetParam()));
        constexpr uint32_t kAnyPlace = kHeaderSize;
        for (const Stray& stray : strays) {
            ASSERT_EQ(read.exif.writeExif(stray.where, stray.pointer, LONG, 1, &kAnyPlace), 0);
        }
        const LogCapture log(QIM_LOG_LEVEL_WARN);
        const OpenedFile written(read.exif.write());
        const size_t kept = std::count_if(strays.begin(), strays.end(), [&](const Stray& stray) {
            return !written.value<uint32_t>(stray.where, stray.pointer).empty();
        });
        EXPECT_EQ(kept, strays.size() - 1);
        EXPECT_TRUE(log.contains("dropped")) << log;
        EXPECT_THAT(written.value<uint32_t>(EXIF_IFD, kExposureTime), ElementsAre(1, 250));
        EXPECT_STREQ(written.value<char>(INTEROP_IFD, kInteropIndex).data(), "R98");
        EXPECT_THAT(written.value<uint32_t>(GPS_IFD, kGpsAltitude), ElementsAre(1234, 10));
    }
}

}  // namespace
}  // namespace qim::test::fixture
