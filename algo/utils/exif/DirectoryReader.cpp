#include "algo/utils/exif/DirectoryReader.h"

#include <algorithm>
#include <optional>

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
    unplaceValuesOverTheStructure();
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

uint64_t DirectoryReader::nextOffsetFieldOf(Directory ifd) const {
    const uint16_t count = reader().read<uint16_t>(m_offsets[ifd]).value_or(0);
    return entryOffset(m_offsets[ifd], count);
}

uint32_t DirectoryReader::nextOffsetOf(Directory ifd) const {
    return wasRead(ifd) ? reader().read<uint32_t>(nextOffsetFieldOf(ifd)).value_or(0) : 0;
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

// An edit in place writes where the value was read. A value that lies over the header, a directory's table or
// the value of an entry that names a place would have it change where things lie, so it keeps no place; a
// value inside its own entry lies in its place. An entry that names a place, and has no sound one itself, is
// left out.
void DirectoryReader::unplaceValuesOverTheStructure() {
    const std::vector<Part> structure = partsOfTheStructure();
    for (int32_t index = 0; index < DIRECTORY_COUNT; ++index) {
        const auto ifd = static_cast<Directory>(index);
        if (!wasRead(ifd)) {
            continue;
        }
        std::vector<IFDEntry>& entries = m_ifds[ifd].entries;
        for (IFDEntry& entry : entries) {
            if (liesOver(structure, entry, ifd)) {
                QIM_LOGW(
                    "exif tag 0x%04x of directory %d %s: its value lies over the segment's header, a "
                    "directory or another entry's place",
                    entry.tag, ifd, isLocationTag(entry.tag) ? "left out" : "not to be changed in place");
                entry.sourceValue = nullptr;
            }
        }
        std::erase_if(entries, [](const IFDEntry& entry) {
            return isLocationTag(entry.tag) && entry.sourceValue == nullptr;
        });
    }
}

std::vector<DirectoryReader::Part> DirectoryReader::partsOfTheStructure() const {
    std::vector<Part> parts{{0, kHeaderSize, std::nullopt, nullptr}};
    for (int32_t index = 0; index < DIRECTORY_COUNT; ++index) {
        const auto ifd = static_cast<Directory>(index);
        if (!wasRead(ifd)) {
            continue;
        }
        parts.push_back({m_offsets[ifd], tableEnd(ifd), ifd, nullptr});
        for (const IFDEntry& entry : m_ifds[ifd].entries) {
            const std::optional<size_t> begin = offsetIn(m_tiff, entry.sourceValue);
            if (isLocationTag(entry.tag) && begin) {
                parts.push_back({*begin, *begin + entry.value.size(), std::nullopt, &entry});
            }
        }
    }
    return parts;
}

bool DirectoryReader::liesOver(const std::vector<Part>& structure, const IFDEntry& entry,
                               Directory ifd) const {
    const std::optional<size_t> begin = offsetIn(m_tiff, entry.sourceValue);
    const size_t size = valueSize(entry.type, entry.count);
    if (!begin) {
        return false;
    }
    const bool isInItsEntry = size <= kValueFieldSize;
    return std::any_of(structure.begin(), structure.end(), [&](const Part& part) {
        const bool isItsOwn = part.value == &entry || (isInItsEntry && part.table == ifd);
        return !isItsOwn && *begin < part.end && part.begin < *begin + size;
    });
}

size_t DirectoryReader::tableEnd(Directory ifd) const {
    return std::min<uint64_t>(m_tiff.size(), nextOffsetFieldOf(ifd) + kNextOffsetSize);
}

}  // namespace qim::tiff
