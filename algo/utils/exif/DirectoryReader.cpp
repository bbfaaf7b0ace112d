#include "algo/utils/exif/DirectoryReader.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "algo/utils/exif/SkippedEntries.h"
#include "common/Log.h"
#include "common/OneOf.h"

namespace qim::tiff {

namespace {

// Far more than a camera writes, and few enough to walk at every read.
constexpr size_t kMaxUnreadDirectories = 64;

// The tables of a sound segment do not overlap, so that walking them reads each byte once at most. Tables
// that together hold more bytes than this many times the segment's are a hostile segment's.
constexpr uint64_t kWalkPerByte = 2;

constexpr const char* kTheThumbnail = "the thumbnail";

}  // namespace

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
    if (!mayHoldTableAt(offset)) {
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

uint64_t DirectoryReader::nextOffsetFieldAt(uint32_t offset) const {
    const uint16_t count = reader().read<uint16_t>(offset).value_or(0);
    return entryOffset(offset, count);
}

uint32_t DirectoryReader::nextOffsetOf(Directory ifd) const {
    return wasRead(ifd) ? reader().read<uint32_t>(nextOffsetFieldAt(m_offsets[ifd])).value_or(0) : 0;
}

bool DirectoryReader::mayHoldTableAt(uint32_t offset) const {
    return offset >= kHeaderSize && reader().holds(offset, kEntryCountSize);
}

// Writing gives a new place to one entry of a tag that names one in a directory: a second would keep its old
// offset, which names unrelated bytes of the new segment. Other readers may follow the second, though, so
// what it names stays out of the reach of edits in place (see unreadTables).
void DirectoryReader::dropPlacesThatWritingLeavesBehind(Directory ifd) {
    std::vector<uint16_t> kept;
    SkippedEntries skipped;
    std::erase_if(m_ifds[ifd].entries, [&](const IFDEntry& entry) {
        if (!isLocationTag(entry.tag)) {
            return false;
        }
        if (isOneOf(entry.tag, kept)) {
            if (skipped.isFirst("skipped: the directory has one already")) {
                QIM_LOGW("exif tag 0x%04x skipped: directory %d has one already", entry.tag, ifd);
            }
            return true;
        }
        kept.push_back(entry.tag);
        return false;
    });
    skipped.logOthers("directory", ifd);
}

// An edit in place writes where the value was read. A value that lies over the header, a directory's table or
// the value of an entry that names a place would have it change where things lie, and one over the thumbnail
// would change the thumbnail, so it keeps no place; a value inside its own entry lies in its place. An entry
// that names a place, and lies where the segment's structure does, is left out; one over the thumbnail is
// kept, for writing gives it a new place and the thumbnail none of its bytes. A segment that names too many
// directories to walk keeps every value from edits in place.
void DirectoryReader::unplaceValuesOverTheStructure() {
    const std::vector<Part> structure = partsOfTheStructure();
    const std::optional<Pieces> unread = unreadTables(structure);
    const Pieces thumbnail = joined(thumbnailPieces());
    for (int32_t index = 0; index < DIRECTORY_COUNT; ++index) {
        const auto ifd = static_cast<Directory>(index);
        if (!wasRead(ifd)) {
            continue;
        }
        SkippedEntries skipped;
        std::erase_if(m_ifds[ifd].entries, [&](IFDEntry& entry) {
            const char* over = unread ? whatItLiesOver(structure, *unread, thumbnail, entry, ifd) : nullptr;
            if (!unread || over != nullptr) {
                entry.sourceValue = nullptr;
            }
            if (over == nullptr) {
                return false;
            }
            const bool isLeftOut = isLocationTag(entry.tag) && over != kTheThumbnail;
            const char* what = isLeftOut ? "left out" : "not to be changed in place";
            if (skipped.isFirst(std::string(what) + ": their values lie over " + over)) {
                QIM_LOGW("exif tag 0x%04x of directory %d %s: its value lies over %s", entry.tag, ifd, what,
                         over);
            }
            return isLeftOut;
        });
        skipped.logOthers("directory", ifd);
    }
}

std::vector<DirectoryReader::Part> DirectoryReader::partsOfTheStructure() const {
    std::vector<Part> parts;
    for (int32_t index = 0; index < DIRECTORY_COUNT; ++index) {
        const auto ifd = static_cast<Directory>(index);
        if (!wasRead(ifd)) {
            continue;
        }
        parts.push_back({m_offsets[ifd], tableEnd(m_offsets[ifd]), ifd, nullptr});
        for (const IFDEntry& entry : m_ifds[ifd].entries) {
            const std::optional<size_t> begin = offsetIn(m_tiff, entry.sourceValue);
            if (isLocationTag(entry.tag) && begin) {
                parts.push_back({*begin, *begin + entry.value.size(), std::nullopt, &entry});
            }
        }
    }
    return parts;
}

// Other readers follow every pointer of a directory, each of its elements, a second one of a tag too, and the
// next offset of any directory, IFD1's among them, to directories that this reader does not read; and then
// their pointers. With the values of those pointers that the model does not hold, and the header, which no
// entry owns either. None if there are more than kMaxUnreadDirectories of them, or
// if their tables hold more bytes than kWalkPerByte times the segment's.
std::optional<DirectoryReader::Pieces> DirectoryReader::unreadTables(
    const std::vector<Part>& structure) const {
    Pieces pieces;
    uint64_t bytesLeft = kWalkPerByte * m_tiff.size();
    ImageFileDirectory::Pointers pointers;
    size_t unread = 0;
    std::vector<uint32_t> named;
    // By offset, so that a hostile segment's thousands of pointers are each looked up at once.
    std::vector<bool> isNamed(m_tiff.size());
    const auto name = [&](uint32_t offset) {
        if (mayHoldTableAt(offset) && !isNamed[offset]) {
            isNamed[offset] = true;
            named.push_back(offset);
        }
    };
    std::for_each(m_offsets.begin(), m_offsets.end(), name);
    for (size_t index = 0; index < named.size(); ++index) {
        const uint32_t offset = named[index];
        const size_t end = tableEnd(offset);
        if (!isOneOf(offset, m_offsets)) {
            if (unread++ == kMaxUnreadDirectories) {
                QIM_LOGW(
                    "exif segment names more than %zu directories that are not read: no value is to be "
                    "changed in place",
                    kMaxUnreadDirectories);
                return std::nullopt;
            }
            pieces.emplace_back(offset, end);
        }
        const uint64_t tableSize = end - offset;
        bool isWalked = false;
        if (tableSize <= bytesLeft) {
            bytesLeft -= tableSize;
            isWalked = ImageFileDirectory::pointersAt(m_tiff, offset, m_bigEndian, bytesLeft, pointers);
        }
        if (!isWalked) {
            QIM_LOGW("exif segment's directories overlap: no value is to be changed in place");
            return std::nullopt;
        }
        std::for_each(pointers.targets.begin(), pointers.targets.end(), name);
        pointers.targets.clear();
        name(reader().read<uint32_t>(nextOffsetFieldAt(offset)).value_or(0));
    }
    // The values of the entries that name places in the model are parts of the structure already.
    std::copy_if(pointers.values.begin(), pointers.values.end(), std::back_inserter(pieces),
                 [&](const auto& value) {
                     return std::none_of(structure.begin(), structure.end(), [&](const Part& part) {
                         return part.value != nullptr && part.begin == value.first;
                     });
                 });
    pieces.emplace_back(0, kHeaderSize);
    return joined(std::move(pieces));
}

// The thumbnail that IFD1 names, whether a JPEG or strips, and any preview or image that another directory
// read names in the same way. What does not fit into the segment is no reader's thumbnail.
DirectoryReader::Pieces DirectoryReader::thumbnailPieces() const {
    constexpr std::array<std::pair<LocationTag, LocationTag>, 2> kPlacesAndLengths{{
        {THUMBNAIL_OFFSET, THUMBNAIL_LENGTH},
        {STRIP_OFFSETS, STRIP_BYTE_COUNTS},
    }};
    Pieces pieces;
    for (int32_t index = 0; index < DIRECTORY_COUNT; ++index) {
        const ImageFileDirectory& ifd = m_ifds[index];
        const bool isRead = wasRead(static_cast<Directory>(index));
        for (const auto& [placeTag, lengthTag] : kPlacesAndLengths) {
            const IFDEntry* places = isRead ? ifd.findEntry(placeTag) : nullptr;
            const IFDEntry* lengths = isRead ? ifd.findEntry(lengthTag) : nullptr;
            for (size_t at = 0; places && lengths && at < std::min(places->count, lengths->count); ++at) {
                const std::optional<uint32_t> begin = ifd.numberOf(*places, at);
                const std::optional<uint32_t> length = ifd.numberOf(*lengths, at);
                if (begin && length && reader().holds(*begin, *length)) {
                    pieces.emplace_back(*begin, *begin + *length);
                }
            }
        }
    }
    return pieces;
}

DirectoryReader::Pieces DirectoryReader::joined(Pieces pieces) {
    std::sort(pieces.begin(), pieces.end());
    Pieces merged;
    for (const auto& piece : pieces) {
        if (!merged.empty() && piece.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, piece.second);
        } else {
            merged.push_back(piece);
        }
    }
    return merged;
}

// Only the first piece that ends behind the part's beginning may reach into it.
bool DirectoryReader::overlaps(const Pieces& pieces, std::pair<size_t, size_t> part) {
    const auto piece = std::upper_bound(pieces.begin(), pieces.end(), part.first,
                                        [](size_t offset, const auto& one) { return offset < one.second; });
    return piece != pieces.end() && piece->first < part.second;
}

const char* DirectoryReader::whatItLiesOver(const std::vector<Part>& structure, const Pieces& unread,
                                            const Pieces& thumbnail, const IFDEntry& entry,
                                            Directory ifd) const {
    const std::optional<size_t> begin = offsetIn(m_tiff, entry.sourceValue);
    if (!begin) {
        return nullptr;
    }
    const size_t size = valueSize(entry.type, entry.count);
    const std::pair<size_t, size_t> value{*begin, *begin + size};
    const bool isInItsEntry = size <= kValueFieldSize;
    const bool isOverAnother = std::any_of(structure.begin(), structure.end(), [&](const Part& part) {
        const bool isItsOwn = part.value == &entry || (isInItsEntry && part.table == ifd);
        return !isItsOwn && value.first < part.end && part.begin < value.second;
    });
    if (isOverAnother || overlaps(unread, value)) {
        return "the segment's header, a directory or another entry's place";
    }
    return overlaps(thumbnail, value) ? kTheThumbnail : nullptr;
}

size_t DirectoryReader::tableEnd(uint32_t offset) const {
    return std::min<uint64_t>(m_tiff.size(), nextOffsetFieldAt(offset) + kNextOffsetSize);
}

}  // namespace qim::tiff
