// The rows about the bytes of a JPEG file.
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "algo/utils/JpegSegments.h"
#include "algo/utils/StandardMediaInterface.h"
#include "algo/utils/exif/ExifEntryList.h"
#include "algo/utils/exifHelper.h"
#include "algo/utils/exif_info.h"
#include "algo/utils/records/StreamRecordLayout.h"
#include "benchmarks/BareLibexif.h"
#include "benchmarks/Measure.h"
#include "benchmarks/Rows.h"

namespace qim::bench {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPhotoWidth = 4000;
constexpr uint32_t kPhotoHeight = 3000;
constexpr size_t kThumbnailSize = 20'000;
constexpr size_t kMakerNoteSize = 2000;
constexpr uint16_t kTurnedRight = 6;
constexpr int kEditsPerRound = 200;

constexpr uint32_t kMegabyte = 1 << 20;
constexpr uint32_t kJpegSize = 20 * kMegabyte;
constexpr uint32_t kStreamKey = 1;
constexpr char kStreamType = 1;
constexpr int kAppendsPerRound = 20;

constexpr uint8_t kFiller = 0x55;

constexpr size_t kPhotoSize = 3 * kMegabyte;
constexpr size_t kPhotoExifOffset = jpeg::kMarkerSize;
constexpr int kPhotoEditsPerRound = 10;
constexpr uint16_t kImageDescription = 0x010E;
constexpr std::string_view kCaption = "The harbour at dusk, from the lighthouse";

// Neither row decodes a picture, so between its first and last marker a JPEG may hold anything.
Bytes jpegAround(const Bytes& body) {
    Bytes file(body.size() + 2 * jpeg::kMarkerSize, jpeg::kMarkerPrefix);
    file[1] = jpeg::SOI;
    std::copy(body.begin(), body.end(), file.begin() + jpeg::kMarkerSize);
    file.back() = jpeg::EOI;
    return file;
}

// Every entry that the library writes for a photo with a position, a maker note and a thumbnail.
Bytes cameraSegment() {
    ExifHelper helper;
    helper.init();
    GUBExifInfoForWrite capture;
    capture.hasGps = true;
    for (const ExifInfo& entry : ExifDataGenerator::generateExifData(capture, kPhotoWidth, kPhotoHeight)) {
        helper.writeExif(entry.ifd, entry.tag, entry.type, entry.count, entry.value.data());
    }
    helper.writeExif(exif::kMakerNote.ifd, exif::kMakerNote.tag, tiff::UNDEFINED, kMakerNoteSize,
                     Bytes(kMakerNoteSize, kFiller).data());
    helper.thumbnail = jpegAround(Bytes(kThumbnailSize, kFiller));
    return helper.write();
}

Bytes segment(uint8_t code, size_t payloadSize) {
    const auto length = toBytes(static_cast<uint16_t>(jpeg::kLengthSize + payloadSize));
    Bytes bytes(jpeg::kSegmentHeaderSize + payloadSize, kFiller);
    bytes[0] = jpeg::kMarkerPrefix;
    bytes[1] = code;
    std::copy(length.begin(), length.end(), bytes.begin() + jpeg::kMarkerSize);
    return bytes;
}

// The same edit on both sides: the orientation, and with `growing` a new description.
std::vector<ExifInfo> photoEdit(bool growing) {
    std::vector<ExifInfo> entries{
        {exif::kOrientation.ifd, exif::kOrientation.tag, tiff::SHORT, 1, {kTurnedRight, 0}}};
    if (growing) {
        Bytes text(kCaption.begin(), kCaption.end());
        text.push_back(0);
        entries.push_back(
            {tiff::IFD0, kImageDescription, tiff::ASCII, static_cast<uint32_t>(text.size()), text});
    }
    return entries;
}

// A photo as a camera writes it: EXIF first, then the tables, the frame and the scan. Nothing decodes it, so
// the scan's data need only look like entropy-coded data, in which a 0xFF byte is followed by a zero. Its
// segment is as an edit leaves it, so that the next edit keeps its size: a first one lays the directories out
// with room for the pointers to the others.
Bytes cameraPhoto() {
    constexpr uint8_t kQuantisationTables = 0xDB;
    constexpr uint8_t kHuffmanTables = 0xC4;
    constexpr size_t kTablesSize = 130;
    constexpr size_t kHuffmanSize = 416;
    constexpr size_t kFrameSize = 15;
    constexpr size_t kScanHeaderSize = 10;

    Bytes photo{jpeg::kMarkerPrefix, jpeg::SOI};
    for (const Bytes& part :
         {cameraSegment(), segment(kQuantisationTables, kTablesSize), segment(jpeg::SOF0, kFrameSize),
          segment(kHuffmanTables, kHuffmanSize), segment(jpeg::SOS, kScanHeaderSize)}) {
        photo.insert(photo.end(), part.begin(), part.end());
    }
    std::minstd_rand random;
    std::uniform_int_distribution<unsigned> byte(0, UINT8_MAX);
    while (photo.size() < kPhotoSize - jpeg::kMarkerSize) {
        photo.push_back(static_cast<uint8_t>(byte(random)));
        if (photo.back() == jpeg::kMarkerPrefix) {
            photo.push_back(0);
        }
    }
    photo.insert(photo.end(), {jpeg::kMarkerPrefix, jpeg::EOI});

    Bytes edited(photo.size() + kMegabyte);
    std::copy(photo.begin(), photo.end(), edited.begin());
    const int length = writeJpegExif(edited.data(), static_cast<int>(photo.size()),
                                     static_cast<int>(edited.size()), photoEdit(false), 0);
    require(length > 0, "the photo can be edited");
    edited.resize(length);
    return edited;
}

// The mean time of so many edits, each of the photo as it was; the copying back is not timed.
double timeOfPhotoEdits(const Bytes& photo, Bytes& buffer, bool growing) {
    const std::vector<ExifInfo> entries = photoEdit(growing);
    Clock::duration spent{};
    for (int call = 0; call < kPhotoEditsPerRound; ++call) {
        if (growing) {
            std::memcpy(buffer.data(), photo.data(), photo.size());
        }
        const Clock::time_point start = Clock::now();
        const int length = writeJpegExif(buffer.data(), static_cast<int>(photo.size()),
                                         static_cast<int>(buffer.size()), entries, 0);
        benchmark::ClobberMemory();
        spent += Clock::now() - start;
        require(growing ? length > std::ssize(photo) : length == std::ssize(photo),
                "the edit keeps or grows the segment");
    }
    return nanosecondsOf(spent) / kPhotoEditsPerRound;
}

void comparePhotoEdits(benchmark::State& state, bool growing) {
    const Bytes photo = cameraPhoto();
    Bytes buffer = photo;
    buffer.resize(photo.size() + kMegabyte);
    Bytes file;
    const auto edit = [&] {
        editWithLibexif(photo, kPhotoExifOffset, kTurnedRight, growing ? kCaption : std::string_view(), file);
        require(file.size() > kPhotoSize / 2, "libexif's edit makes a photo");
    };
    compare(
        state, [&] { return timeOfPhotoEdits(photo, buffer, growing); },
        [&] { return timeOf(kPhotoEditsPerRound, edit); });
}

size_t reorient(Bytes& file, uint16_t orientation) {
    ExifHelper helper;
    helper.readFrom(file.data(), static_cast<int32_t>(file.size()));
    require(
        helper.writeExif(exif::kOrientation.ifd, exif::kOrientation.tag, tiff::SHORT, 1, &orientation) == 0,
        "a tag is set");
    return helper.write().size();
}

}  // namespace

void exifEdit(benchmark::State& state) {
    Bytes file = jpegAround(cameraSegment());
    const auto timeEdits = [&](const auto& edit) {
        return timeOf(kEditsPerRound, [&] {
            require(edit(file, kTurnedRight) > kThumbnailSize + kMakerNoteSize, "an edit keeps the segment");
        });
    };
    compare(
        state, [&] { return timeEdits(reorient); }, [&] { return timeEdits(reorientWithLibexif); });
}

void exifInPhoto(benchmark::State& state) {
    comparePhotoEdits(state, /*growing=*/false);
}

void exifGrowingInPhoto(benchmark::State& state) {
    comparePhotoEdits(state, /*growing=*/true);
}

void records(benchmark::State& state) {
    constexpr int32_t kGrowth = kMegabyte + stream_record::kStreamOverhead + stream_record::kTrailerSize;
    const Bytes stream(kMegabyte, kFiller);
    Bytes file = jpegAround(Bytes(kJpegSize - 2 * jpeg::kMarkerSize, kFiller));
    file.resize(kJpegSize + kGrowth);

    const auto append = [&] {
        require(onWriteJpegStreamOne(file.data(), kJpegSize, kStreamKey, kStreamType, kMegabyte,
                                     stream.data()) == kGrowth,
                "the stream is appended");
    };
    const auto copy = [&] { std::memcpy(&file[kJpegSize], stream.data(), stream.size()); };
    compare(
        state, [&] { return timeOf(kAppendsPerRound, append); },
        [&] { return timeOf(kAppendsPerRound, copy); });
}

}  // namespace qim::bench
