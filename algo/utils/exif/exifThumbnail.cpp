// ExifHelper: the thumbnail that IFD1 points to, either a JPEG or uncompressed strips.
#include <utility>

#include "algo/utils/exifHelper.h"
#include "common/Log.h"

using namespace qim;
using namespace qim::tiff;

void ExifHelper::readJpegThumbnail(const ByteReader& tiff) {
    const ImageFileDirectory& directory = ifds[IFD1];
    const IFDEntry* offsetEntry = directory.findEntry(THUMBNAIL_OFFSET);
    const IFDEntry* lengthEntry = directory.findEntry(THUMBNAIL_LENGTH);
    if (offsetEntry == nullptr || lengthEntry == nullptr) {
        return;
    }
    const uint32_t offset = directory.numberOf(*offsetEntry).value_or(0);
    const uint32_t length = directory.numberOf(*lengthEntry).value_or(0);
    if (offset == 0 || length == 0) {
        return;
    }
    const auto bytes = tiff.slice(offset, length);
    if (!bytes || !tiff.matches(offset, "\xFF\xD8")) {
        QIM_LOGW("exif thumbnail skipped: the segment has no JPEG of %u bytes at %u", length, offset);
        return;
    }
    thumbnail.assign(bytes->begin(), bytes->end());
    QIM_LOGD("offset %u size %u data %x%x", offset, length, jpeg::kMarkerPrefix, jpeg::SOI);
}

void ExifHelper::readStrips(const ByteReader& tiff) {
    m_strips = {};
    const ImageFileDirectory& directory = ifds[IFD1];
    const IFDEntry* offsets = directory.findEntry(STRIP_OFFSETS);
    const IFDEntry* lengths = directory.findEntry(STRIP_BYTE_COUNTS);
    if (offsets == nullptr || lengths == nullptr) {
        return;
    }
    Strips strips;
    for (size_t index = 0; index < offsets->count; ++index) {
        const auto offset = directory.numberOf(*offsets, index);
        const auto length = directory.numberOf(*lengths, index);
        const auto strip = offset && length ? tiff.slice(*offset, *length) : std::nullopt;
        // Strips that together are larger than the segment name the same bytes more than once.
        if (!strip || !tiff.holds(strips.bytes.size(), strip->size())) {
            QIM_LOGW("exif thumbnail skipped: strip %zu does not fit into the segment", index);
            return;
        }
        strips.starts.push_back(static_cast<uint32_t>(strips.bytes.size()));
        strips.bytes.insert(strips.bytes.end(), strip->begin(), strip->end());
    }
    m_strips = std::move(strips);
}

void ExifHelper::locateThumbnail(size_t offset) {
    // Without a thumbnail, a place taken over from the old segment would name unrelated bytes of the new one.
    const IFDEntry* oldOffset = ifds[IFD1].findEntry(THUMBNAIL_OFFSET);
    const bool isStale = oldOffset != nullptr && oldOffset->sourceValue != nullptr &&
                         ifds[IFD1].findEntry(THUMBNAIL_LENGTH) != nullptr;
    if (!thumbnail.empty() || isStale) {
        writeNumber(IFD1, THUMBNAIL_OFFSET, offset);
        writeNumber(IFD1, THUMBNAIL_LENGTH, thumbnail.size());
    }
}

void ExifHelper::locateStrips(size_t offset) {
    IFDEntry* entry = ifds[IFD1].findEntry(STRIP_OFFSETS);
    if (entry == nullptr || m_strips.starts.empty()) {
        return;
    }
    std::vector<uint32_t> offsets = m_strips.starts;
    for (uint32_t& start : offsets) {
        start += static_cast<uint32_t>(offset);
    }
    entry->updateValue(LONG, static_cast<uint32_t>(offsets.size()), offsets.data());
}
