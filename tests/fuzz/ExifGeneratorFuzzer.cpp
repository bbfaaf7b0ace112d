// Whatever the capture values are, their entries are well-formed, fit the encoder's buffer and read back.
#include <algorithm>
#include <bit>
#include <set>

#include "algo/utils/exifHelper.h"
#include "algo/utils/exif_info.h"
#include "tests/fuzz/Fuzzer.h"

namespace qim::test::fuzz {
namespace {

// Any bit pattern, infinities and NaNs among them.
template <typename T>
void fill(FuzzedDataProvider& choices, T& field) {
    // Copying arbitrary bits into a bool could give it a value that is neither true nor false, so
    // it is drawn as one.
    if constexpr (std::is_same_v<T, bool>) {
        field = choices.ConsumeBool();
    } else {
        using Bits = std::conditional_t<sizeof(T) == sizeof(uint64_t), uint64_t, uint32_t>;
        // std::bit_cast compiles only for equal sizes, so a field must be a bool or take four or
        // eight bytes.
        field = std::bit_cast<T>(choices.ConsumeIntegral<Bits>());
    }
}

GUBExifInfoForWrite anyCapture(FuzzedDataProvider& choices) {
    GUBExifInfoForWrite c;
    // The comma fold draws the fields from left to right. Reordering the list below changes which
    // input bytes feed which field, and so what a saved input means.
    const auto fillAll = [&](auto&... fields) { (fill(choices, fields), ...); };
    fillAll(c.jpegRotation, c.exposureTime, c.feedbackISOGain, c.gotFeedbackISOGain, c.aperture,
            c.sensorSensitivity, c.digitalZoomRatio, c.focalLengthIn35mm, c.gotFocalLengthIn35mm,
            c.focalLength, c.flashMode, c.gotFlashState, c.awbMode, c.sceneMode, c.aeMode,
            c.aeExposureCompensation, c.filter, c.filterIntensity, c.filterMask, c.timestamp, c.gpsLatitude,
            c.gpsLongitude, c.gpsAltitude, c.gpsTimestamp, c.hasGpsAltitude, c.hasGps, c.flashState,
            c.exposureCompensationStep.numerator, c.exposureCompensationStep.denominator, c.spanHaloEnable);
    return c;
}

}  // namespace

// One byte repeated gives whole classes of values: as a float, 0x7F7F7F7F is finite but close to
// the largest, and 0xFFFFFFFF is a NaN.
std::vector<Bytes> seeds() {
    constexpr size_t kSize = sizeof(GUBExifInfoForWrite);
    return {Bytes(kSize, 0x00), Bytes(kSize, 0x41), Bytes(kSize, 0x7F), Bytes(kSize, 0xFF)};
}

void run(Bytes, FuzzedDataProvider& choices) {
    const GUBExifInfoForWrite capture = anyCapture(choices);
    const auto width = choices.ConsumeIntegral<uint32_t>();
    const auto height = choices.ConsumeIntegral<uint32_t>();
    const std::vector<ExifInfo> entries = ExifDataGenerator::generateExifData(capture, width, height);

    Bytes buffer(kJpegRExifBufferSize);
    // The buffer is exactly as large as the limit passed, so a write past the limit also leaves
    // the allocation.
    QIM_CHECK(writeJpegExif(buffer.data(), 0, kJpegRExifBufferSize, entries, 0) == 0);
    ExifHelper exif;
    exif.init(buffer);

    // Of two entries with the same tag, the later one is written.
    std::set<std::pair<int32_t, uint16_t>> seen;
    // Walking backwards meets the last entry of a directory and tag first. With values x and then
    // y for one tag, y must be read back, while x needs only its tag to be found.
    std::for_each(entries.rbegin(), entries.rend(), [&](const ExifInfo& entry) {
        QIM_CHECK(entry.count > 0 && entry.value.size() == tiff::valueSize(entry.type, entry.count));
        // back() needs a value that is not empty, which the check before ensures.
        QIM_CHECK(entry.type != tiff::ASCII || entry.value.back() == 0);
        IFDEntry read;
        QIM_CHECK(exif.readExif({entry.ifd, entry.tag}, read));
        const bool isLast = seen.emplace(entry.ifd, entry.tag).second;
        QIM_CHECK(!isLast || (read.type == entry.type && read.value == entry.value));
    });
}

}  // namespace qim::test::fuzz
