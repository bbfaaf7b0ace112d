// EXIF for a still image, from the capture's settings to an APP1 segment. Usable from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Export.h"
#include "platform/Metadata.h"

namespace qim {

// What EXIF says about one capture. The modes and states are those of the standard metadata tags.
struct GUBExifInfoForWrite {
    struct Fraction {
        uint32_t numerator = 0;
        uint32_t denominator = 0;
    };

    int32_t jpegRotation = 0;  // Degrees.
    int64_t exposureTime = 0;  // Nanoseconds.
    int32_t feedbackISOGain = 0;
    bool gotFeedbackISOGain = false;
    float aperture = 0;  // The f-number.
    int32_t sensorSensitivity = 0;
    float digitalZoomRatio = 0;
    float focalLengthIn35mm = 0;
    bool gotFocalLengthIn35mm = false;
    float focalLength = 0;  // Millimetres.
    int32_t flashMode = 0;
    bool gotFlashState = false;
    int32_t awbMode = 0;
    int32_t sceneMode = 0;
    int32_t aeMode = 0;
    int32_t aeExposureCompensation = 0;  // In steps of `exposureCompensationStep`.
    int32_t filter = 0;
    float filterIntensity = 0;
    int32_t filterMask = 0;
    int64_t timestamp = 0;     // The sensor's; not written to EXIF.
    double gpsLatitude = 0;    // Degrees, negative in the south.
    double gpsLongitude = 0;   // Degrees, negative in the west.
    double gpsAltitude = 0;    // Metres, negative below sea level.
    int64_t gpsTimestamp = 0;  // Milliseconds since 1970-01-01 UTC.
    bool hasGpsAltitude = false;
    bool hasGps = false;
    int32_t flashState = 0;
    Fraction exposureCompensationStep;
    int32_t spanHaloEnable = 0;
};

// One entry to write.
struct ExifInfo {
    int32_t ifd = 0;  // The directory's index in ExifHelper.
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    std::vector<uint8_t> value;  // `count` elements, little-endian; a rational's numerator comes first.
};

// The size of the buffer that packageJpegR fills.
inline constexpr int kJpegRExifBufferSize = 2048;

// A maker note in the layout of Apple's, with its two HDR entries at zero.
QIM_EXPORT extern const std::array<uint8_t, 60> apple_markernote;

// A complete APP2 segment that holds an ICC version 4 profile of Display P3.
QIM_EXPORT extern const std::array<uint8_t, 566> EXIF_ICC_INFO;

// What the settings lack stays zero, and so do the filter, halo and GPS fields.
QIM_EXPORT GUBExifInfoForWrite updateJpegEncode(MetadataPtr settings);

namespace ExifDataGenerator {

// Adds the current time and the device's names. A value that its entry cannot hold saturates.
QIM_EXPORT std::vector<ExifInfo> generateExifData(const GUBExifInfoForWrite& capture, uint32_t width,
                                                  uint32_t height);

}  // namespace ExifDataGenerator

// The magnitude of a coordinate as three rationals: degrees, 1, minutes, 1, hundredths of seconds, 100.
QIM_EXPORT std::vector<uint32_t> toExifLatLong(double coordinate);

// Writes the entries as an APP1 segment into a buffer of `bufferSize` bytes, of which `length` are in use.
//
// With a length of 0 the segment starts the buffer, and the result is 0. Otherwise it takes the place of the
// EXIF segment, or else of the first APP0 segment; the rest of the data moves, and the result is the new
// length. The entries of a replaced EXIF segment are kept, unless the data starts with that segment. In place
// of an APP0 segment, the new one also carries the entries of the EXIF segment behind it, which is removed.
//
// With `isSupportP3`, EXIF_ICC_INFO follows the new segment and replaces any profile that the image had.
//
// Returns -1 and changes nothing when there is no such segment, when the result would not fit, when the data
// holds a second EXIF segment, when the move would invalidate the offsets of a multi-picture index, and when
// a removed segment would leave stray bytes that read as a marker.
QIM_EXPORT int writeJpegExif(uint8_t* buffer, int length, int bufferSize,
                             const std::vector<ExifInfo>& entries, int isSupportP3);

// Starts `buffer`, of kJpegRExifBufferSize bytes, with the capture's APP1 segment. Returns 0, or -1.
QIM_EXPORT int packageJpegR(uint8_t* buffer, uint32_t width, uint32_t height, MetadataPtr settings);

// Locates the payload of the first APP1 segment, and that of an APP2 segment directly behind it; without a
// complete one the ICC outputs stay as they are. False without an APP1 segment, when an APP0 segment comes
// first, and when the APP1 segment and the marker behind it do not lie inside the data.
QIM_EXPORT bool ReadExifJpegR(const uint8_t* jpeg, uint32_t length, uint32_t& exifSize, uint32_t& exifOffset,
                              uint32_t& iccSize, uint32_t& iccOffset);

}  // namespace qim
