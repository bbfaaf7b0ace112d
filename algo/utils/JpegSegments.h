// The segments in front of a JPEG's image data. Like a decoder, the walk steps over fill bytes and stray
// ones.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "algo/utils/ByteReader.h"
#include "algo/utils/JpegMarkers.h"
#include "common/OneOf.h"

namespace qim::jpeg {

inline constexpr size_t kSegmentHeaderSize = kMarkerSize + kLengthSize;

// A marker, its length and its payload, all inside the data.
struct Segment {
    size_t begin;
    uint8_t code;
    std::span<const uint8_t> payload;

    size_t payloadBegin() const { return begin + kSegmentHeaderSize; }
    size_t end() const { return payloadBegin() + payload.size(); }

    // A signature ends in a zero byte.
    bool is(Marker marker, std::string_view signature) const {
        const ByteReader data(payload);
        return code == marker && data.matches(0, signature) && data.read<uint8_t>(signature.size()) == 0;
    }
    // The byte behind this signature is padding, and not every camera makes it zero.
    bool isExif() const { return is(APP1, "Exif"); }
    bool isIccChunk() const { return is(APP2, "ICC_PROFILE"); }
    bool isMultiPictureIndex() const { return is(APP2, "MPF"); }
};

// The byte behind a marker prefix; 0, which names no marker, behind any other byte.
inline uint8_t markerAt(const ByteReader& file, size_t position) {
    return file.read<uint8_t>(position) == kMarkerPrefix ? file.read<uint8_t>(position + 1).value_or(0) : 0;
}

inline std::optional<Segment> segmentAt(const ByteReader& file, size_t position) {
    const size_t length = file.read<uint16_t>(position + kMarkerSize).value_or(0);
    if (length < kLengthSize) {
        return std::nullopt;
    }
    const auto payload = file.slice(position + kSegmentHeaderSize, length - kLengthSize);
    return payload ? std::optional(Segment{position, markerAt(file, position), *payload}) : std::nullopt;
}

// The first segment from `position` on that lies whole in front of the image data.
inline std::optional<Segment> nextSegment(const ByteReader& file, size_t position) {
    for (; position < file.size(); ++position) {
        const uint8_t code = markerAt(file, position);
        if (isOneOf(code, {SOS, EOI})) {
            break;
        }
        if (hasLength(code)) {
            return segmentAt(file, position);
        }
    }
    return std::nullopt;
}

}  // namespace qim::jpeg
