// ExifHelper: the thumbnail that IFD1 points to, either a JPEG or uncompressed strips.
#include <numeric>
#include <utility>

#include "algo/utils/exifHelper.h"
#include "common/Log.h"

using namespace qim;
using namespace qim::tiff;

bool ExifHelper::readJpegThumbnail(const ByteReader& tiff) {
    const ImageFileDirectory& directory = ifds[IFD1];
    const IFDEntry* offsetEntry = directory.findEntry(THUMBNAIL_OFFSET);
    const IFDEntry* lengthEntry = directory.findEntry(THUMBNAIL_LENGTH);
    if (offsetEntry == nullptr || lengthEntry == nullptr) {
        return false;
    }
    const uint32_t offset = directory.numberOf(*offsetEntry).value_or(0);
    const uint32_t length = directory.numberOf(*lengthEntry).value_or(0);
    if (offset == 0 || length == 0) {
        return false;
    }
    const auto bytes = tiff.slice(offset, length);
    if (!bytes || !tiff.matches(offset, "\xFF\xD8")) {
        QIM_LOGW("exif thumbnail skipped: the segment has no JPEG of %u bytes at %u", length, offset);
        return false;
    }
    thumbnail.assign(bytes->begin(), bytes->end());
    QIM_LOGD("offset %u size %u data %x%x", offset, length, jpeg::kMarkerPrefix, jpeg::SOI);
    return true;
}

void ExifHelper::readStrips(const ByteReader& tiff) {
    const std::optional<std::vector<uint32_t>> lengths = stripLengths();
    if (!lengths) {
        return;
    }
    const ImageFileDirectory& directory = ifds[IFD1];
    const IFDEntry& offsets = *directory.findEntry(STRIP_OFFSETS);
    std::vector<uint8_t> strips;
    for (size_t index = 0; index < lengths->size(); ++index) {
        const auto offset = directory.numberOf(offsets, index);
        const auto strip = offset ? tiff.slice(*offset, (*lengths)[index]) : std::nullopt;
        // Strips that together are larger than the segment name the same bytes more than once.
        if (!strip || !tiff.holds(strips.size(), strip->size())) {
            QIM_LOGW("exif thumbnail skipped: strip %zu does not fit into the segment", index);
            return;
        }
        strips.insert(strips.end(), strip->begin(), strip->end());
    }
    thumbnail = std::move(strips);
}

// The lengths of the strips that IFD1 describes, one for each offset.
std::optional<std::vector<uint32_t>> ExifHelper::stripLengths() const {
    const ImageFileDirectory& directory = ifds[IFD1];
    const IFDEntry* offsets = directory.findEntry(STRIP_OFFSETS);
    const IFDEntry* lengths = directory.findEntry(STRIP_BYTE_COUNTS);
    if (offsets == nullptr || lengths == nullptr || offsets->count != lengths->count) {
        return std::nullopt;
    }
    std::vector<uint32_t> found;
    for (size_t index = 0; index < lengths->count; ++index) {
        const auto length = directory.numberOf(*lengths, index);
        if (!length) {
            return std::nullopt;
        }
        found.push_back(*length);
    }
    return found;
}

void ExifHelper::locateThumbnail(size_t offset) {
    const bool isStrips = locateStrips(offset);
    // Strips keep a JPEG's entries too where IFD1 has them, as it has when both name the same bytes.
    const IFDEntry* oldOffset = ifds[IFD1].findEntry(THUMBNAIL_OFFSET);
    const bool isJpeg = !thumbnail.empty() && (!isStrips || oldOffset != nullptr);
    // Without a JPEG, what they say is where nothing lies: a place taken over from the old segment, read or
    // added, would name unrelated bytes of the new one.
    for (const auto& [tag, number] :
         {std::pair{THUMBNAIL_OFFSET, offset}, std::pair{THUMBNAIL_LENGTH, thumbnail.size()}}) {
        if (isJpeg || ifds[IFD1].findEntry(tag) != nullptr) {
            writeNumber(IFD1, tag, isJpeg ? number : 0);
        }
    }
    // Strips that the thumbnail does not hold would keep offsets into the old segment, which name unrelated
    // bytes of the new one.
    if (!isStrips && ifds[IFD1].findEntry(STRIP_OFFSETS) != nullptr) {
        std::erase_if(ifds[IFD1].entries, [](const IFDEntry& entry) {
            return entry.tag == STRIP_OFFSETS || entry.tag == STRIP_BYTE_COUNTS;
        });
    }
}

// Whether the thumbnail is made of the strips that IFD1 describes; if so they are given their places behind
// `offset`.
bool ExifHelper::locateStrips(size_t offset) {
    const std::optional<std::vector<uint32_t>> lengths = stripLengths();
    if (thumbnail.empty() || !lengths ||
        std::accumulate(lengths->begin(), lengths->end(), uint64_t{0}) != thumbnail.size()) {
        return false;
    }
    std::vector<uint32_t> starts;
    for (const uint32_t length : *lengths) {
        starts.push_back(static_cast<uint32_t>(offset));
        offset += length;
    }
    ifds[IFD1]
        .findEntry(STRIP_OFFSETS)
        ->updateValue(LONG, static_cast<uint32_t>(starts.size()), starts.data());
    return true;
}
