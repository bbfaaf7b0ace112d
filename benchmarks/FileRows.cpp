// The rows about the bytes of a JPEG file.
#include <cstring>
#include <vector>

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
