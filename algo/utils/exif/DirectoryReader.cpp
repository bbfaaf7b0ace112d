#include "algo/utils/exif/DirectoryReader.h"

#include "common/Log.h"
#include "common/OneOf.h"

namespace qim::tiff {

DirectoryReader::DirectoryReader(std::span<uint8_t> tiff, bool bigEndian,
                                 std::vector<ImageFileDirectory>& ifds)
    : m_tiff(tiff), m_bigEndian(bigEndian), m_ifds(ifds), m_allowance(tiff.size()) {}

void DirectoryReader::readAll(uint32_t ifd0Offset) {
    read(IFD0, ifd0Offset);
    for (const DirectoryPointer& pointer : kDirectoryPointers) {
        follow(pointer);
    }
    // Last, so that a link that strays into another directory does not take it from its owner.
    if (const uint32_t next = nextOffsetOf(IFD0); next != 0) {
        read(IFD1, next);
    }
}

void DirectoryReader::read(Directory ifd, uint32_t offset) {
    if (offset < kHeaderSize || !reader().holds(offset, kEntryCountSize)) {
        QIM_LOGW("exif directory %d skipped: offset %u lies outside the segment's data", ifd, offset);
    } else if (isOneOf(offset, m_offsets)) {
        QIM_LOGW("exif directory %d skipped: offset %u is another directory's", ifd, offset);
    } else {
        m_offsets[ifd] = offset;
        m_ifds[ifd] = ImageFileDirectory(m_tiff, offset, m_bigEndian, m_allowance);
        dropPlacesThatWritingLeavesBehind(ifd);
    }
}

void DirectoryReader::follow(const DirectoryPointer& pointer) {
    const ImageFileDirectory& parent = m_ifds[pointer.parent];
    const IFDEntry* entry = wasRead(pointer.parent) ? parent.findEntry(pointer.tag) : nullptr;
    if (entry != nullptr) {
        read(pointer.child, parent.numberOf(*entry).value_or(0));
    }
}

uint32_t DirectoryReader::nextOffsetOf(Directory ifd) const {
    if (!wasRead(ifd)) {
        return 0;
    }
    const uint16_t count = reader().read<uint16_t>(m_offsets[ifd]).value_or(0);
    return reader().read<uint32_t>(entryOffset(m_offsets[ifd], count)).value_or(0);
}

// Writing gives a new place only to the first entry of a tag that names one in a directory, as readers take
// only that one: a second would keep its old offset, which names unrelated bytes of the new segment.
void DirectoryReader::dropPlacesThatWritingLeavesBehind(Directory ifd) {
    std::vector<uint16_t> kept;
    std::erase_if(m_ifds[ifd].entries, [&](const IFDEntry& entry) {
        if (!isLocationTag(entry.tag)) {
            return false;
        }
        if (isOneOf(entry.tag, kept)) {
            QIM_LOGW("exif tag 0x%04x skipped: directory %d has one already", entry.tag, ifd);
            return true;
        }
        kept.push_back(entry.tag);
        return false;
    });
}

}  // namespace qim::tiff
