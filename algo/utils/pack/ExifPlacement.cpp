/*
 * Walks a JPEG's segments with two positions in hand, the real one and the one that a count of
 * APP0 to APP2 alone would give, and when the EXIF segment lies beyond the counted one, moves it
 * up to directly behind the start marker.
 */
#include "algo/utils/pack/ExifPlacement.h"

#include <algorithm>

#include "algo/utils/JpegSegments.h"

namespace qim {
namespace {

using namespace jpeg;

std::optional<Segment> findDisplacedExif(const ByteReader& file) {
    size_t countedBytes = kMarkerSize;  // Where libultrahdr believes the next segment to begin.
    for (auto segment = nextSegment(file, 0); segment; segment = nextSegment(file, segment->end())) {
        if (segment->isExif()) {
            // With a 20-byte comment before the EXIF segment, countedBytes is still 2 while begin
            // is 22.
            return segment->begin > countedBytes ? segment : std::nullopt;
        }
        if (isOneOf(segment->code, {APP0, APP1, APP2})) {
            countedBytes += segment->end() - segment->begin;
        }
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
    // Rotating keeps the length and the order of all other segments.
    std::rotate(copy.data() + kMarkerSize, copy.data() + exif->begin, copy.data() + exif->end());
    return copy;
}

}  // namespace qim
