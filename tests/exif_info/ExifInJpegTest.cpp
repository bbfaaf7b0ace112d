/*
 * Tests the functions that put an Exif segment, and if asked a colour profile, into a JPEG held in
 * a buffer, and that find both again. Most cases build a file from segments, let writeJpegExif
 * edit a copy in place and compare the whole result byte by byte, so that a change in the wrong
 * place shows. The written helper also checks that a refusal leaves the buffer as it was. Pictures
 * made by libjpeg then go through libjpeg, libexif and exiftool, to show that other programs
 * accept the result.
 */
#include <gmock/gmock.h>

#include <cstdio>
#include <optional>
#include <string>

#include <jpeglib.h>  // Needs FILE.
#include <sys/mman.h>
#include <unistd.h>

#include "algo/utils/exif_info.h"
#include "common/Log.h"
#include "config/AndroidTags.h"
#include "host/Host.h"
#include "tests/exif/ExifFixtures.h"
#include "tests/exif/OtherReaders.h"
#include "tests/support/LogCapture.h"

namespace qim::test {
namespace {

using namespace fixture;
using namespace std::string_literals;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Optional;

// Entry values are stored little-endian, so the bytes 1, 0 are the orientation 1.
const std::vector<ExifInfo> kEntries = {{tiff::IFD0, kOrientation, tiff::SHORT, 1, {1, 0}}};
const Bytes kProfile(EXIF_ICC_INFO.begin(), EXIF_ICC_INFO.end());

// The segment that these entries make in an empty buffer.
Bytes freshSegment(const std::vector<ExifInfo>& entries = kEntries) {
    Bytes buffer(kJpegRExifBufferSize);
    // With no data to begin with, success is 0 and not a length, so the size has to come from the
    // segment itself.
    EXPECT_EQ(writeJpegExif(buffer.data(), 0, asInt(buffer.size()), entries, 0), 0);
    // The length field at offset 2 leaves out the two bytes of the marker.
    buffer.resize(2 + *ByteReader(buffer).read<uint16_t>(2));
    return buffer;
}

// The data after writing in a buffer of `bufferSize`; nothing when that is refused.
std::optional<Bytes> written(const Bytes& data, size_t bufferSize, bool withProfile = false,
                             const std::vector<ExifInfo>& entries = kEntries) {
    // Needs a bufferSize of at least the data's size. The spare room behind the data is zero.
    Bytes buffer(bufferSize);
    std::copy(data.begin(), data.end(), buffer.begin());
    const Bytes before = buffer;
    const int length =
        writeJpegExif(buffer.data(), asInt(data.size()), asInt(bufferSize), entries, withProfile);
    if (length == -1) {
        // A refusal must come before the first byte is moved.
        EXPECT_EQ(buffer, before);
        return std::nullopt;
    }
    buffer.resize(length);
    return buffer;
}

Bytes iccChunk(char number) {
    // Chunk `number` of 2. The text ends in bytes that look like an APP0 segment, to catch a
    // search that does not go from segment to segment.
    return segment(jpeg::APP2, text("ICC_PROFILE\0"s + number + "\2 of another colour space \xFF\xE0\0\2"s));
}

Bytes pictureIndex() {
    // Such an index holds offsets that count from its own header, so it may move as a whole, but
    // what lies behind it must keep its distance. A file may therefore change in front of the
    // index, and is refused when the change would come after it.
    return segment(jpeg::APP2, text("MPF\0II*\0"s));
}

TEST(WriteJpegExif, StartsAnEmptyBufferAndStaysInsideIt) {
    const Bytes expected = join({freshSegment(), kProfile});
    // Exactly as large as the result, 96 bytes of Exif and 566 of profile, which is the 662 in the
    // log.
    Bytes buffer(expected.size());
    LogCapture log;

    EXPECT_EQ(writeJpegExif(buffer.data(), 0, asInt(buffer.size()), kEntries, 1), 0);

    EXPECT_EQ(buffer, expected);
    EXPECT_TRUE(log.contains(
        "write exif initSize 2040 exifOffset 0 afterSize 662 currentByteAlign 0 tiffByteAlign I"));
    EXPECT_TRUE(log.contains("write exif X, initSize 2040 exifOffset 0 afterSize 662"));
    EXPECT_EQ(written({}, expected.size() - 1, true), std::nullopt);
}

TEST(WriteJpegExif, ChangesNothingButTheSegmentsThatItReplaces) {
    const Bytes exif = freshSegment();
    const Bytes longApp0 = segment(jpeg::APP0, Bytes(3000, 'x'));
    const Bytes oldExif = cameraSegment(ByteOrder::BigEndian);
    // A comment that contains the beginning of an Exif segment, marker and length included. It has
    // to survive unchanged.
    const Bytes note = segment(kComment, text("\xFF\xE1\0\x08"s + "Exif\0\0"s));
    // The new segment takes the place of the first APP0 segment or of a bare Exif segment, and the
    // profile goes right behind it. All old profile chunks go when a new one is written, even
    // those in front of the APP0 segment, and stay otherwise. Data that starts with a segment and
    // not with the start of an image is edited too. A second picture behind the first keeps its
    // own profile.
    const struct {
        const char* name;
        Bytes before;
        bool withProfile;
        Bytes after;
    } cases[] = {
        {"grows", jpegWith({jfifSegment()}), false, jpegWith({exif})},
        {"shrinks", jpegWith({longApp0}), false, jpegWith({exif})},
        {"XMP first", jpegWith({xmpSegment(), jfifSegment()}), false, jpegWith({xmpSegment(), exif})},
        {"marker in a comment", jpegWith({note, jfifSegment()}), false, jpegWith({note, exif})},
        {"bare segment", oldExif, false, exif},
        {"bare segment and more", join({oldExif, scan()}), true, join({exif, kProfile, scan()})},
        {"bare XMP", join({xmpSegment(), scan()}), false, join({exif, xmpSegment(), scan()})},
        {"profile kept", jpegWith({jfifSegment(), iccChunk(1)}), false, jpegWith({exif, iccChunk(1)})},
        {"profile replaced", jpegWith({iccChunk(1), jfifSegment(), note, iccChunk(2), pictureIndex()}), true,
         jpegWith({exif, kProfile, note, pictureIndex()})},
        {"second picture", join({jpegWith({jfifSegment()}), jpegWith({iccChunk(1)})}), true,
         join({jpegWith({exif, kProfile}), jpegWith({iccChunk(1)})})},
    };
    for (const auto& [name, before, withProfile, after] : cases) {
        SCOPED_TRACE(name);
        // The buffer has no byte to spare: it holds the larger of the file before and the file
        // after.
        EXPECT_EQ(written(before, std::max(before.size(), after.size()), withProfile), after);
        if (after.size() > before.size()) {
            // One byte less than the result needs must be refused. A file that shrinks has no such
            // limit to test, as it has to fit before the edit.
            EXPECT_EQ(written(before, after.size() - 1, withProfile), std::nullopt);
        }
    }
}

Bytes segmentAt(const Bytes& file, size_t offset) {
    const ByteReader reader(file);
    // The slice covers marker, length field and payload. When it would leave the file, the result
    // is empty.
    const auto found = reader.slice(offset, 2 + reader.read<uint16_t>(offset + 2).value_or(0));
    return found ? Bytes(found->begin(), found->end()) : Bytes();
}

// Behind JFIF, the new segment takes the APP0 segment's place, and the old one goes.
TEST(WriteJpegExif, AddsToTheEntriesOfAnExistingSegment) {
    const Bytes note = segment(kComment, text("note"s));
    for (const ByteOrder order : {ByteOrder::BigEndian, ByteOrder::LittleEndian}) {
        const Bytes camera = cameraSegment(order);
        const struct {
            Bytes before;
            Bytes inFront;  // Of the new segment.
            Bytes behind;
        } cases[] = {
            {jpegWith({xmpSegment(), camera}), xmpSegment(), {}},
            {jpegWith({jfifSegment(), camera}), {}, {}},
            {jpegWith({jfifSegment(), note, camera}), {}, note},
        };
        for (const auto& [before, inFront, behind] : cases) {
            const std::optional<Bytes> file = written(before, 4096);
            ASSERT_TRUE(file);

            const Bytes exif = segmentAt(*file, 2 + inFront.size());
            // Comparing the whole file also shows that the old segment is gone and that its
            // neighbours kept their order.
            EXPECT_EQ(file, jpegWith({inFront, exif, behind}));
            LibExifView view = readWithLibExif(exif);
            // The orientation comes from the new entries, while the make and the thumbnail must
            // come through from the camera's segment, whichever byte order that has.
            EXPECT_EQ(view.values["Orientation"], "Top-left");
            EXPECT_EQ(view.values["Make"], "Acme Optics");
            EXPECT_EQ(view.thumbnail, cameraThumbnail());
        }
    }
}

TEST(WriteJpegExif, RefusesWhatItWouldDamage) {
    const Bytes exif = cameraSegment(ByteOrder::BigEndian);
    Bytes cutShort = exif;
    cutShort.pop_back();
    // Each case would leave a file that readers misunderstand: one with no place for the segment,
    // a length that runs past the data or is shorter than its own field, a picture index with
    // wrong offsets, or a second Exif segment.
    const std::pair<Bytes, const char*> cases[] = {
        {Bytes(19), "write exif failed, initSize -1 exifOffset -1"},
        {jpegWith({xmpSegment()}), "write exif failed, initSize -1 exifOffset -1"},
        {cutShort, "no whole segment begins at offset 0"},
        {jpegWith({text("\xFF\xE0\0\1"s), xmpSegment()}), "no whole segment begins at offset 2"},
        {jpegWith({pictureIndex(), jfifSegment()}), "multi-picture index"},
        {jpegWith({jfifSegment(), pictureIndex(), iccChunk(1)}), "multi-picture index"},
        {jpegWith({jfifSegment(), xmpSegment(), exif, exif}), "would keep the Exif segment"},
        {jpegWith({exif, jfifSegment(), exif}), "would keep the Exif segment"},
        // Without the segment that goes, the stray 0xFF in front of it and the byte behind it make a marker:
        // another Exif segment, the end of the image, or a table that hides the frame.
        {jpegWith({jfifSegment(), text("\xFF\xFF"s), iccChunk(1),
                   text("\xE1\0\x08"
                        "Exif\0\0"s)}),
         "would make a marker of the bytes at"},
        {jpegWith({jfifSegment(), text("\xFF"s), iccChunk(1), iccChunk(2), text("\xD9"s)}),
         "would make a marker of the bytes at"},
        {jpegWith({jfifSegment(), text("\xFF"s), exif, text("\xDB\0\x20"s)}),
         "would make a marker of the bytes at"},
    };
    for (const auto& [data, reason] : cases) {
        LogCapture log;
        // The profile is requested so that the old chunks have to go, which is what brings the
        // stray bytes together.
        EXPECT_EQ(written(data, 4096, true), std::nullopt) << reason;
        EXPECT_TRUE(log.contains(reason)) << log;
    }

    // The buffer is large enough, but a segment's 16-bit length cannot count 70000 bytes.
    const ExifInfo huge{tiff::EXIF_IFD, 0x927C, tiff::UNDEFINED, 70000, Bytes(70000)};
    EXPECT_EQ(written(jpegWith({jfifSegment()}), 100000, true, {huge}), std::nullopt);

    Bytes file = jpegWith({jfifSegment()});
    // The claimed length is larger than the buffer, so it has to be refused before anything is
    // read.
    EXPECT_EQ(writeJpegExif(file.data(), 4096, asInt(file.size()), kEntries, 0), -1);
    EXPECT_EQ(writeJpegExif(nullptr, 0, 4096, kEntries, 0), -1);
}

// A file of `size` bytes that begins with `readable`; the pages behind those fault when they are touched.
class GuardedFile {
public:
    GuardedFile(const Bytes& readable, size_t size) : m_size(size) {
        const size_t page = sysconf(_SC_PAGESIZE);
        // Protection works on whole pages, so the guard starts at the next page boundary: with
        // pages of 4096 bytes, 5000 readable bytes put it at 8192. The zeros in between can still
        // be read.
        const size_t guardBegin = (readable.size() + page - 1) / page * page;
        // A smaller file would have no guarded page, and the test would prove nothing.
        EXPECT_LT(guardBegin, size);
        m_bytes = static_cast<uint8_t*>(
            mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        std::copy(readable.begin(), readable.end(), m_bytes);
        // Has to follow the copy, which needs the pages to be writable.
        EXPECT_EQ(mprotect(m_bytes + guardBegin, m_size - guardBegin, PROT_NONE), 0);
    }
    ~GuardedFile() { munmap(m_bytes, m_size); }

    uint8_t* data() const { return m_bytes; }
    int size() const { return asInt(m_size); }
    Bytes first(size_t count) const { return {m_bytes, m_bytes + count}; }

private:
    size_t m_size;
    uint8_t* m_bytes;
};

// The image data of a large file is neither read nor moved when the new segment has the old one's size.
TEST(WriteJpegExif, ReadsNoImageDataForASegmentOfTheSameSize) {
    constexpr size_t kFileSize = 1 << 20;
    // The next edit keeps the size of a segment as an edit leaves it.
    const std::optional<Bytes> once = written(jpegWith({cameraSegment(ByteOrder::LittleEndian)}), 4096);
    ASSERT_TRUE(once);
    // Takes the whole scan off the edited file and puts only its header back, so that the image
    // data would begin right behind `front`.
    const Bytes front =
        join({Bytes(once->begin(), once->end() - asInt(scan().size())), segmentAt(scan(), 0)});
    // The expected bytes come from the same edit in an ordinary buffer, where 100 zeros stand in
    // for the image data.
    const std::optional<Bytes> twice = written(join({front, Bytes(100)}), front.size() + 100);
    ASSERT_TRUE(twice);

    const GuardedFile file(front, kFileSize);
    // The data fills the buffer, so there is no room to grow. A read or a move behind the scan
    // header would reach the guarded pages and crash the test.
    EXPECT_EQ(writeJpegExif(file.data(), file.size(), file.size(), kEntries, 0), file.size());
    EXPECT_EQ(file.first(front.size()), Bytes(twice->begin(), twice->begin() + asInt(front.size())));
}

TEST(WriteJpegExif, LeavesOutAMalformedEntry) {
    LogCapture log(QIM_LOG_LEVEL_ERROR);
    // The first entry promises 100 bytes and has one, and the second names a directory that does
    // not exist. Both are dropped and logged, and the sound third entry still makes the usual
    // segment.
    EXPECT_EQ(
        freshSegment(
            {{tiff::IFD0, kMake, tiff::ASCII, 100, {'A'}}, {5, kMake, tiff::ASCII, 1, {0}}, kEntries[0]}),
        freshSegment());
    EXPECT_EQ(log.count("exif entry 0x010f left out"), 2u);
}

Bytes greyJpeg() {
    jpeg_error_mgr errors;
    jpeg_compress_struct encoder;
    // libjpeg reports through this object from the first call on, so it has to be set before the
    // encoder is created.
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    Bytes file(4096);
    unsigned char* destination = file.data();
    unsigned long size = file.size();
    // libjpeg writes into the given buffer as long as it is large enough, and would otherwise
    // switch to one of its own. Eight pixels stay far below 4096 bytes.
    jpeg_mem_dest(&encoder, &destination, &size);
    encoder.image_width = 8;
    encoder.image_height = 1;
    encoder.input_components = 1;
    encoder.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&encoder);
    jpeg_start_compress(&encoder, TRUE);
    // An even grey comes through the lossy coding unchanged, so the decoded row can be compared
    // exactly.
    Bytes pixels(8, 200);
    JSAMPROW row = pixels.data();
    jpeg_write_scanlines(&encoder, &row, 1);
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    // `size` holds the real length only after jpeg_finish_compress.
    file.resize(size);
    return file;
}

Bytes decodedRow(const Bytes& file) {
    jpeg_error_mgr errors;
    jpeg_decompress_struct decoder;
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, file.data(), file.size());
    jpeg_read_header(&decoder, TRUE);
    jpeg_start_decompress(&decoder);
    // Has room for one grey row, so this suits only the pictures that greyJpeg makes.
    Bytes pixels(decoder.output_width);
    JSAMPROW row = pixels.data();
    jpeg_read_scanlines(&decoder, &row, 1);
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    // libjpeg repairs small damage, such as stray bytes between segments, and merely counts a
    // warning. An edit that left such damage would otherwise go unnoticed.
    EXPECT_EQ(errors.num_warnings, 0);
    return pixels;
}

// The EXIF payload's offset and size, then the profile's; 7 for what was left alone.
using Payloads = std::optional<std::array<uint32_t, 4>>;

Payloads payloadsOf(const Bytes& file) {
    std::array<uint32_t, 4> found{7, 7, 7, 7};
    // The function takes each size before its offset, so the indexes cross over to put the offset
    // first.
    return ReadExifJpegR(file.data(), file.size(), found[1], found[0], found[3], found[2]) ? Payloads(found)
                                                                                           : Payloads();
}

TEST(WriteJpegExif, MakesAFileThatOtherProgramsRead) {
    GUBExifInfoForWrite capture = updateJpegEncode(nullptr);
    capture.exposureTime = 10'000'000;
    capture.aperture = 1.8f;
    capture.hasGps = true;
    capture.gpsLatitude = 48.125;
    capture.gpsLongitude = -11.5;
    const std::vector<ExifInfo> entries = ExifDataGenerator::generateExifData(capture, 8, 1);

    const std::optional<Bytes> once = written(greyJpeg(), 4096, true, entries);
    ASSERT_TRUE(once);
    // A second edit of the same file has to replace the first one's segments. With -a, exiftool
    // lists duplicates too, so a segment left over would add lines to its output.
    const std::optional<Bytes> twice = written(*once, 4096, true, entries);
    ASSERT_TRUE(twice);

    EXPECT_EQ(decodedRow(*twice), Bytes(8, 200));
    // The exposure time of 10,000,000 ns is 1/100 s, and the western longitude gets its minus sign
    // back from the hemisphere entry.
    EXPECT_EQ(
        runExifTool("-a -s3 -ExposureTime -FNumber -GPSPosition# -InteropIndex# -ProfileDescription", *twice),
        "1/100\n1.8\n48.125 -11.5\nR98\nDisplay P3\n");
}

// libjpeg writes JFIF first; a camera's Exif segment is put behind it.
TEST(WriteJpegExif, WritesBehindJfifWhatOtherProgramsRead) {
    const Bytes grey = greyJpeg();
    ASSERT_TRUE(ByteReader(grey).matches(2, "\xFF\xE0"));
    // The offset of the first byte behind the JFIF segment, which starts at 2.
    const auto behindJfif = static_cast<std::ptrdiff_t>(2 + segmentAt(grey, 2).size());
    const Bytes file = join({{grey.begin(), grey.begin() + behindJfif},
                             cameraSegment(ByteOrder::BigEndian),
                             {grey.begin() + behindJfif, grey.end()}});

    const std::optional<Bytes> edited = written(file, file.size() + 4096, true);
    ASSERT_TRUE(edited);

    const size_t exifSize = segmentAt(*edited, 2).size();
    // The Exif payload starts behind the image's start, the marker and the length, 2 bytes each.
    // The profile's segment begins at 2 + exifSize, so its payload is at exifSize + 6, and 562 is
    // the array's 566 bytes less marker and length.
    EXPECT_THAT(payloadsOf(*edited), Optional(ElementsAre(6, exifSize - 4, exifSize + 6, 562)));
    EXPECT_EQ(decodedRow(*edited), Bytes(8, 200));
    // The JFIF version is asked for but has no line in the output, because the new segment took
    // that segment's place.
    EXPECT_EQ(
        runExifTool("-a -s3 -JFIFVersion -Orientation# -Make -ExposureTime -ProfileDescription", *edited),
        "1\nAcme Optics\n1/250\nDisplay P3\n");
}

TEST(PackageJpegR, FitsItsBufferAndTurnsTheSizeWithThePicture) {
    // The longest value a property can hold, as one byte goes to the terminator. Used for both
    // model and make, it makes the segment as large as these names can.
    const std::string longestName(PROPERTY_VALUE_MAX - 1, 'n');
    property_set("ro.tamo.internet.name", longestName.c_str());
    property_set("ro.product.manufacturer", longestName.c_str());

    // A quarter turn swaps width and height, so 90 and 270 degrees give 3000. The orientation
    // stays "Top-left" at every angle.
    for (const auto& [rotation, width] : {std::pair{0, "4000"}, {90, "3000"}, {180, "4000"}, {270, "3000"}}) {
        const MetadataPtr settings = host::makeMetadata();
        host::setTag(settings, ANDROID_JPEG_ORIENTATION, rotation);
        Bytes buffer(kJpegRExifBufferSize);

        ASSERT_EQ(packageJpegR(buffer.data(), 4000, 3000, settings), 0);

        LibExifView view = readWithLibExif(buffer);
        EXPECT_EQ(view.values["ImageWidth"], width);
        EXPECT_EQ(view.values["Orientation"], "Top-left");
        EXPECT_EQ(view.values["Model"], longestName);
        // The entries contain two maker notes under one tag, and four bytes is the size of the
        // later one.
        EXPECT_EQ(view.values["MakerNote"], "4 bytes undefined data");
        EXPECT_THAT(std::string(buffer.begin(), buffer.end()), testing::Not(HasSubstr("ICC_PROFILE")));
    }
}

TEST(ReadExifJpegR, LocatesThePayloads) {
    const Bytes exif = freshSegment();
    // The Exif segment has 96 bytes, so its payload has 92. It ends at 98, and 4 bytes further the
    // profile's payload begins.
    EXPECT_THAT(payloadsOf(jpegWith({exif, kProfile})), Optional(ElementsAre(6, 92, 102, 562)));
    // A profile counts only directly behind the Exif segment. With XMP in between, its two values
    // are left untouched.
    EXPECT_THAT(payloadsOf(jpegWith({exif, xmpSegment(), kProfile})), Optional(ElementsAre(6, 92, 7, 7)));
    // Without the start of an image in front, the payload begins at 4 and not at 6.
    EXPECT_THAT(payloadsOf(join({exif, Bytes(3)})), Optional(ElementsAre(4, 92, 7, 7)));
    EXPECT_EQ(payloadsOf(jpegWith({jfifSegment(), exif})), std::nullopt);
}

// Large enough for the marker behind the start of the image to pass for a length.
TEST(ReadExifJpegR, FindsNothingInAFileWithoutExif) {
    // The marker bytes 0xFF 0xDB would read as a length of 65499, which still fits into this file.
    EXPECT_EQ(payloadsOf(jpegWith({segment(kQuantisationTable, Bytes(65)), Bytes(70000)})), std::nullopt);
}

TEST(ReadExifJpegR, ReportsNoPayloadThatLeavesTheBuffer) {
    const Bytes exif = freshSegment();
    const Bytes whole = join({exif, kProfile});
    for (size_t length = 0; length < whole.size(); ++length) {
        // Every proper prefix is tried, so the profile always lacks at least its last byte and is
        // never reported. The Exif payload is reported only when more than two bytes follow its
        // segment: nothing at 98 bytes, found at 99.
        const Payloads expected = length > exif.size() + 2 ? Payloads({4, 92, 7, 7}) : Payloads();
        ASSERT_EQ(payloadsOf(Bytes(whole.begin(), whole.begin() + length)), expected) << length << " bytes";
    }
    // A length of 1 does not even cover its own field, and taking 2 off it would wrap around to a
    // huge size. The second case has the same length in the profile's segment, and there the Exif
    // payload must still be found.
    EXPECT_EQ(payloadsOf(join({text("\xFF\xE1\0\1"s), Bytes(30)})), std::nullopt);
    EXPECT_THAT(payloadsOf(join({exif, text("\xFF\xE2\0\1"s), Bytes(30)})),
                Optional(ElementsAre(4, 92, 7, 7)));
}

}  // namespace
}  // namespace qim::test
