// Which segment readFrom takes.
#include "tests/exif/ExifModel.h"

namespace qim::test::fixture {
namespace {

using namespace jpeg;
using namespace tiff;
using testing::Each;
using testing::Field;
using testing::IsEmpty;
using testing::SizeIs;

// Big-endian, so a byte order of 'I' after reading shows that this segment was not taken. Tests
// copy it before they change a byte.
const Bytes kCamera = cameraSegment(ByteOrder::BigEndian);

int32_t readFrom(ExifHelper& exif, Bytes& file) {
    return exif.readFrom(file.data(), static_cast<int32_t>(file.size()));
}

TEST(ExifScan, StartsAFreshModelWithoutDataOrAtALeadingApp1OrAtApp0) {
    struct Case {
        Bytes file;
        int32_t size;
        int32_t offset;
    };
    // Without data, or with an APP1 where the start of the image should be, the result is a fixed
    // 2040 at offset 0. With APP0 first it is the 18 bytes of the JFIF segment at offset 2, behind
    // the start marker, and the EXIF segment that follows is left unread.
    for (Case c :
         {Case{{}, 2040, 0}, Case{kCamera, 2040, 0}, Case{jpegWith({jfifSegment(), kCamera}), 18, 2}}) {
        ExifHelper exif;
        EXPECT_EQ(readFrom(exif, c.file), c.size);
        EXPECT_EQ(exif.getExifDataOffset(), c.offset);
        EXPECT_EQ(exif.getByteAlignInfo(), 'I');
        EXPECT_THAT(exif.ifds, AllOf(SizeIs(5), Each(Field(&ImageFileDirectory::entries, IsEmpty()))));
    }
}

TEST(ExifScan, FindsExifBehindWhateverComesFirst) {
    // Each lead is something the scan has to get past. The table must be stepped over by its
    // length, or the marker bytes inside it would be taken for APP0 and the end of the image. The
    // last lead claims 9 bytes but has 2, so following its length would land 7 bytes inside
    // kCamera and miss its marker.
    const std::pair<const char*, Bytes> leads[] = {
        {"nothing", {}},
        {"XMP", xmpSegment()},
        {"a signature that ends behind its segment", join({segment(APP1, text("Exif")), {0}})},
        {"an APP1 that embeds a picture", segment(APP1, cameraThumbnail())},
        {"an APP2 that embeds a picture", segment(APP2, cameraThumbnail())},
        {"a table that reads like markers", segment(kQuantisationTable, {0, 0xFF, APP0, 0, 4, 0xFF, EOI})},
        {"padding", {0, 0, 0xFF, 0xFF}},
        {"a length that leads nowhere", {0xFF, kComment, 0, 9}},
    };
    for (const auto& [name, lead] : leads) {
        SCOPED_TRACE(name);
        Bytes file = jpegWith({lead, kCamera, xmpSegment()});
        ExifHelper exif;
        EXPECT_EQ(readFrom(exif, file), std::ssize(kCamera));
        // The embedded pictures hold the same thumbnail, so the offset is what tells that the
        // right segment was taken.
        EXPECT_EQ(exif.getExifDataOffset(), 2 + std::ssize(lead));
        EXPECT_EQ(exif.thumbnail, cameraThumbnail());
    }
}

TEST(ExifScan, RefusesAndKeepsTheModel) {
    // The first two sit on the limit of what is scanned: 2 + 4 + 13 bytes are 19 in all, and in 9
    // + 4 + 15 the marker has just 19 bytes from its start to the end. The last APP0 claims 4096
    // bytes.
    const std::pair<const char*, Bytes> files[] = {
        {"19 bytes", join({marker(SOI), segment(APP0, {}), Bytes(13)})},
        {"a marker in the last 19 bytes", join({Bytes(9), segment(APP0, {}), Bytes(15)})},
        {"the end of the image first", jpegWith({marker(EOI), kCamera})},
        {"only XMP", jpegWith({xmpSegment()})},
        {"EXIF up to the last byte", join({marker(SOI), kCamera})},
        {"APP0 beyond the end", jpegWith({{0xFF, APP0, 0x10, 0}})},
    };
    for (auto [name, file] : files) {
        SCOPED_TRACE(name);
        OpenedFile opened(kCamera);
        EXPECT_EQ(readFrom(opened.exif, file), -1);
        EXPECT_EQ(opened.exif.getExifDataOffset(), 2);
        // Comparing written segments covers the whole model at once; the reference is a fresh read
        // of kCamera.
        EXPECT_EQ(opened.exif.write(), OpenedFile(kCamera).exif.write());
    }
    EXPECT_EQ(ExifHelper().readFrom(nullptr, 100), -1);
}

TEST(ExifScan, ForgetsTheFileReadBefore) {
    TiffBuilder b(ByteOrder::LittleEndian);
    const Bytes orientation = b.app1(b.addDirectory({b.entry(kOrientation, tiff::SHORT, {1, 0})}));
    const std::pair<const char*, Bytes> files[] = {
        {"EXIF without GPS or a thumbnail", jpegWith({orientation})},
        {"JFIF", jpegWith({jfifSegment()})},
        {"nothing", {}},
        {"a leading APP1", join({orientation, scan()})},
    };
    // Two kinds of thumbnail to forget: a JPEG, and pixels in strips.
    for (const Bytes& first : {kCamera, stripSegment(ByteOrder::BigEndian)}) {
        for (auto [name, file] : files) {
            SCOPED_TRACE(name);
            OpenedFile opened(first);
            // A refused file would keep the old model, as RefusesAndKeepsTheModel shows, so
            // acceptance has to be certain before the checks below mean anything.
            ASSERT_GT(readFrom(opened.exif, file), 0);
            EXPECT_THAT(opened.exif.ifds[GPS_IFD].entries, IsEmpty());
            EXPECT_THAT(opened.exif.thumbnail, IsEmpty());
            // A helper that has read nothing else is the measure: any remnant of the first file
            // that reaches the output makes the two differ.
            ExifHelper alone;
            readFrom(alone, file);
            EXPECT_EQ(opened.exif.write(), alone.write());
        }
    }
}

TEST(ExifScan, InitForgetsTheSegmentReadBefore) {
    TiffBuilder b(ByteOrder::LittleEndian);
    Bytes orientation = b.app1(b.addDirectory({b.entry(kOrientation, SHORT, {1, 0})}));
    ExifHelper alone;
    alone.init(orientation.data());
    const Bytes expected = alone.write();
    for (const Bytes& first : {kCamera, stripSegment(ByteOrder::BigEndian)}) {
        OpenedFile byAddress(first);
        // init() takes a bare address or a span; both have to clear the model in the same way.
        byAddress.exif.init(orientation.data());
        EXPECT_THAT(byAddress.exif.thumbnail, IsEmpty());
        EXPECT_EQ(byAddress.exif.write(), expected);
        OpenedFile bySpan(first);
        bySpan.exif.init(orientation);
        EXPECT_EQ(bySpan.exif.write(), expected);
    }
}

TEST(ExifScan, InitReadsASegmentWithoutPlacingIt) {
    Bytes app1 = kCamera;
    // Index 9 is the second zero behind "Exif", after 2 bytes of marker and 2 of length.
    app1[9] = 0xFF;  // The header's padding, as some cameras write it.
    ExifHelper exif;
    exif.init(app1);
    // init() sees a segment but no file around it, so there is no offset to report.
    EXPECT_EQ(exif.getExifDataOffset(), -1);
    EXPECT_EQ(exif.write(), OpenedFile(kCamera).exif.write());
}

TEST(ExifScan, SegmentGivenByItsAddressEndsWhereItsLengthSays) {
    Bytes app1 = kCamera;
    const Bytes expected = OpenedFile(kCamera).exif.write();
    app1.insert(app1.end(), 64, 0xFF);  // What follows is not read.

    ExifHelper exif;
    exif.init(app1.data());

    EXPECT_EQ(exif.write(), expected);
    EXPECT_EQ(exif.needSwapBytes(app1.data()), exif.needSwapBytes(std::span(kCamera)));
    ExifHelper nothing;
    nothing.init(static_cast<uint8_t*>(nullptr));
    EXPECT_FALSE(nothing.needSwapBytes(static_cast<uint8_t*>(nullptr)));
}

// kCamera with a length field that gives it `size` bytes.
Bytes cameraOfSize(size_t size) {
    // Only the length field changes. The buffer keeps its full size, so bytes beyond the claimed
    // end are there to be read by mistake.
    Bytes app1 = kCamera;
    const auto length = toBytes(static_cast<uint16_t>(size - kMarkerSize));
    std::copy(length.begin(), length.end(), app1.begin() + kMarkerSize);
    return app1;
}

TEST(ExifScan, PartsGivenByTheirAddressEndWhereTheSegmentsLengthSays) {
    const ByteReader header{std::span(kCamera).subspan(kHeaderInSegment), ByteOrder::BigEndian};
    // IFD0's place is read from the header, so the test does not depend on how long the parts in
    // front of it are.
    const uint32_t ifd0 = *header.read<uint32_t>(kIfd0OffsetInHeader);
    // Make is IFD0's second entry, and IFD0 comes last: its value lies in front of it.
    const size_t makeField = entryOffset(ifd0, 1) + kValueFieldInEntry;
    // The entry can be read once both its value of 12 bytes and its value field lie inside; the
    // later end decides.
    const size_t makeEnd =
        std::max<size_t>(*header.read<uint32_t>(makeField) + 12, makeField + kValueFieldSize);
    // From a bare header up to the full segment, reading by address has to agree with a reference
    // that was given exactly `size` bytes as a span.
    for (size_t size = kHeaderInSegment + kHeaderSize; size <= kCamera.size(); ++size) {
        SCOPED_TRACE(size);
        Bytes app1 = cameraOfSize(size);
        ExifHelper cut;
        cut.init(std::span(app1).first(size));
        // The comparison is about directories, so the thumbnail that init() may have read is taken
        // out of the reference.
        cut.thumbnail.clear();

        uint8_t* tiff = app1.data() + kHeaderInSegment;
        ImageFileDirectory directory(tiff, tiff + ifd0, true);
        EXPECT_EQ(directory.entries.size(), cut.ifds[IFD0].entries.size());
        ExifHelper exif;
        // initIFDs() is called here without init(), so the test sets the byte order itself.
        exif.bigEndian = true;
        exif.initIFDs(tiff, tiff + ifd0);
        EXPECT_EQ(exif.write(), cut.write());

        IFDEntry make;
        make.type = ASCII;
        make.count = 12;
        // makeEnd counts from the TIFF header and size from the marker, hence the 10 bytes between
        // them.
        EXPECT_EQ(directory.readEntryValue(tiff, tiff + makeField, make), kHeaderInSegment + makeEnd <= size);
    }
}

TEST(ExifScan, PartsGivenByTheirAddressReadNothingForALengthFieldTooShortForAHeader) {
    // Length fields from 0 to 8: too small for themselves, for the signature, or with nothing left
    // behind it.
    for (size_t size = kMarkerSize; size <= kHeaderInSegment; ++size) {
        SCOPED_TRACE(size);
        Bytes app1 = cameraOfSize(size);
        app1.resize(
            kHeaderInSegment);  // Whatever is read behind this is an error that the sanitizer reports.
        // One past the end of the buffer: the address may be formed, but the byte there may not be
        // read.
        uint8_t* tiff = app1.data() + kHeaderInSegment;
        ExifHelper exif;
        exif.initIFDs(tiff, tiff);
        EXPECT_THAT(exif.ifds, AllOf(SizeIs(5), Each(Field(&ImageFileDirectory::entries, IsEmpty()))));
        EXPECT_THAT(ImageFileDirectory(tiff, tiff, true).entries, IsEmpty());
        IFDEntry entry;
        entry.type = BYTE;
        entry.count = 1;
        EXPECT_FALSE(ImageFileDirectory(true).readEntryValue(tiff, tiff, entry));
    }
}

TEST(ExifScan, PartsGivenByTheirAddressOutsideTheSegmentAreNotRead) {
    Bytes app1 = kCamera;
    uint8_t* tiff = app1.data() + kHeaderInSegment;
    Bytes elsewhere = kCamera;
    ExifHelper exif;
    exif.bigEndian = true;
    // A directory address in another buffer, though at an offset that would be valid in this one.
    // Below, one byte in front of the TIFF header is refused as well.
    exif.initIFDs(tiff, elsewhere.data() + kHeaderInSegment + kHeaderSize);
    EXPECT_THAT(exif.ifds, Each(Field(&ImageFileDirectory::entries, IsEmpty())));
    EXPECT_THAT(ImageFileDirectory(tiff, tiff - 1, true).entries, IsEmpty());

    // A null for either address must leave the five directories in place, since other code indexes
    // them by number.
    exif.initIFDs(nullptr, tiff);
    exif.initIFDs(tiff, nullptr);
    EXPECT_THAT(exif.ifds, SizeIs(5));
}

}  // namespace
}  // namespace qim::test::fixture
