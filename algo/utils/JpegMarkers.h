// The framing of a JPEG file: a marker is 0xFF and a code; most are followed by a big-endian length that
// counts itself and the segment's data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qim::jpeg {

enum Marker : uint8_t {
    SOF0 = 0xC0,
    RST0 = 0xD0,
    SOI = 0xD8,
    EOI = 0xD9,
    SOS = 0xDA,
    APP0 = 0xE0,
    APP1 = 0xE1,
    APP2 = 0xE2,
};

inline constexpr uint8_t kMarkerPrefix = 0xFF;
inline constexpr size_t kMarkerSize = 2;
inline constexpr size_t kLengthSize = 2;
inline constexpr size_t kMaxSegmentSize = kMarkerSize + UINT16_MAX;

// A scan for EXIF takes no marker that has fewer bytes than this from itself to the end.
inline constexpr int32_t kMinScanLength = 20;

// A start of scan has a length too, but the image data behind it has none, so nothing steps over it.
constexpr bool hasLength(uint8_t code) {
    return code >= SOF0 && code != kMarkerPrefix && (code < RST0 || code > SOS);
}

}  // namespace qim::jpeg
