/*
 * Returns a copy of a JPEG with its Exif segment moved directly behind the first marker, or
 * nothing if no move is due. The scan finds the segment and the rotation moves it, so the file
 * keeps its length.
 */
#include "algo/utils/ExifPlacement.h"

#include <algorithm>
#include <string_view>

#include "algo/utils/ByteReader.h"
#include "algo/utils/JpegMarkers.h"

namespace qim {
namespace {

using namespace jpeg;
using namespace std::string_view_literals;

constexpr size_t kSegmentHeaderSize = kMarkerSize + kLengthSize;
// The sv suffix keeps both zero bytes in the view, which has six characters.
constexpr std::string_view kExifSignature = "Exif\0\0"sv;

struct Segment {
    size_t offset;
    size_t size;
};

std::optional<Segment> findDisplacedExif(const ByteReader& file) {
    bool displaced = false;
    for (size_t offset = kMarkerSize; file.holds(offset, kSegmentHeaderSize);) {
        const bool isMarker = file.read<uint8_t>(offset) == kMarkerPrefix;
        const uint8_t code = isMarker ? file.read<uint8_t>(offset + 1).value_or(0) : 0;
        const size_t size = kMarkerSize + file.read<uint16_t>(offset + kMarkerSize).value_or(0);
        if (code == SOS) {
            break;
        }
        if (code == APP1 && file.matches(offset + kSegmentHeaderSize, kExifSignature)) {
            // The first Exif segment settles the matter: one that is already well placed, or runs
            // past the end, means no change.
            return displaced && file.holds(offset, size) ? std::optional(Segment{offset, size})
                                                         : std::nullopt;
        }
        displaced = displaced || code < APP0 || code > APP2;
        // Decoders step over fill bytes and stray ones.
        offset += hasLength(code) ? size : 1;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<uint8_t>> withExifFirst(std::span<const uint8_t> file) {
    const std::optional<Segment> exif = findDisplacedExif(ByteReader(file));
    if (!exif) {
        return std::nullopt;
    }
    std::vector<uint8_t> copy(file.begin(), file.end());
    const std::span<uint8_t> segment = std::span(copy).subspan(exif->offset, exif->size);
    // With Exif at 100 and 50 bytes long, it lands at 2 and the bytes from 2 to 99 move to 52.
    std::rotate(&copy[kMarkerSize], segment.data(), segment.data() + segment.size());
    return copy;
}

}  // namespace qim
