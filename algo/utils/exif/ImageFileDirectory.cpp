/*
 * Reads one directory table out of a TIFF byte span into `entries`, with each value copied and
 * brought into host order. The constructors set `bigEndian` first, because all later reading
 * depends on it, and then run `readEntries`, which hands each complete table row to `readEntry`.
 * That checks the type, the place and the memory budget before `readEntryValue` copies anything. A
 * budget passed in by the caller can be shared between several directories. `findEntry` and
 * `numberOf` work on the entries read, whereas `pointersAt` walks the raw table on its own and
 * stores no entries.
 */
#include "algo/utils/exif/ImageFileDirectory.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "algo/utils/ByteReader.h"
#include "algo/utils/exif/SkippedEntries.h"
#include "algo/utils/exif/TiffFormat.h"
#include "common/Log.h"
#include "common/OneOf.h"

using namespace qim;
using namespace qim::tiff;

// `numberIn` also depends on this: it reads host-order values as little-endian.
static_assert(std::endian::native == std::endian::little, "Only big-endian segments are swapped");

namespace {

// An entry takes up to 4.4 times its 12 bytes in memory, a value as much as in the file.
constexpr uint64_t kAllowancePerByte = 6;

// More than a camera writes into one directory, and little enough to set aside on the word of a count.
constexpr size_t kUsualEntryCount = 64;

// Some writers give directory pointers this later addition to TIFF, which is a LONG by another name.
constexpr uint16_t kIfdType = 13;

bool isDirectoryPointer(uint16_t tag) {
    return isOneOf<uint16_t>(tag, {EXIF_POINTER, GPS_POINTER, INTEROP_POINTER, SUB_IFDS});
}

// `elementSize` gives 0 for type 13, so without this mapping such a pointer would be skipped as an
// unknown type. On any other tag the 13 stays and the entry is skipped.
uint16_t typeOf(uint16_t tag, uint16_t type) {
    return type == kIfdType && isDirectoryPointer(tag) ? uint16_t{LONG} : type;
}

// Where the value of an entry lies, if all of it lies inside the bytes.
std::optional<size_t> locateValue(const ByteReader& reader, size_t valueFieldOffset, uint64_t size) {
    // Read even when the value is stored inline, so the four bytes of the field must exist in
    // either case.
    const auto field = reader.read<uint32_t>(valueFieldOffset);
    if (!field) {
        return std::nullopt;
    }
    // Two SHORTs take 4 bytes and sit in the field itself; three take 6, so the field holds their
    // offset instead.
    const size_t offset = size > kValueFieldSize ? *field : valueFieldOffset;
    return reader.holds(offset, size) ? std::optional(offset) : std::nullopt;
}

// An element of a value in host order, but for single bytes, which are in the segment's order, as an offset
// or a length, if its type can hold one.
std::optional<uint32_t> numberIn(std::span<const uint8_t> value, uint16_t type, size_t index,
                                 bool bigEndian) {
    const ByteReader hostOrder(value, ByteOrder::LittleEndian);
    switch (type) {
        case SHORT:
        case SSHORT:
            // Signed types are not sign-extended: an SSHORT of -1 comes out as 65535.
            return hostOrder.read<uint16_t>(index * sizeof(uint16_t));
        case LONG:
        case SLONG:
            return hostOrder.read<uint32_t>(index * sizeof(uint32_t));
        case BYTE:
        case UNDEFINED:  // Single bytes were not swapped: four of them are still in the segment's order.
            // Here `index` counts groups of four bytes, not elements. In a big-endian segment the
            // bytes 0, 0, 0, 26 give 26 at index 0, and index 1 needs four more bytes.
            return ByteReader(value, byteOrder(bigEndian)).read<uint32_t>(index * sizeof(uint32_t));
        default:
            return std::nullopt;
    }
}

}  // namespace

void ByteAlignUtils::swapBytes(uint8_t* element, size_t size) {
    if (isOneOf(size, {sizeof(uint16_t), sizeof(uint32_t), sizeof(uint64_t)})) {
        std::reverse(element, element + size);
    }
}

void ByteAlignUtils::swapRationalBytes(uint8_t* rational) {
    swapValue({rational, elementSize(RATIONAL)}, RATIONAL);
}

void ByteAlignUtils::swapValue(std::span<uint8_t> value, uint16_t type) {
    // A rational is two 32-bit numbers. Reversing all 8 bytes at once would also exchange
    // numerator and denominator.
    const size_t width =
        isOneOf<uint16_t>(type, {RATIONAL, SRATIONAL}) ? sizeof(uint32_t) : elementSize(type);
    // Needed for more than speed: an unknown type has width 0, and the loop below would never get
    // shorter.
    if (width <= 1) {
        return;
    }
    for (; value.size() >= width; value = value.subspan(width)) {
        std::reverse(value.data(), value.data() + width);
    }
}

bool IFDEntry::updateValue(uint16_t newType, uint32_t newCount, const void* data) {
    const uint64_t size = valueSize(newType, newCount);
    if (size > INT32_MAX || (size > 0 && data == nullptr)) {
        QIM_LOGE("exif tag 0x%04x: no value of type %u and count %u at %p", tag, newType, newCount, data);
        return false;
    }
    // Must run before `type` and `count` are overwritten, since they tell how much room the old
    // place has. That room follows the latest value: going from 8 bytes to 4 keeps the place,
    // going back to 8 loses it.
    if (size > valueSize(type, count)) {
        sourceValue = nullptr;
    }
    type = newType;
    count = newCount;
    if (size > 0) {
        // `data` may point into `value` itself as long as no growth is needed, which is why the
        // copy tolerates overlap; growing can move the old bytes.
        value.resize(std::max<size_t>(value.size(), size));
        std::memmove(value.data(), data, size);
    }
    return true;
}

ImageFileDirectory::Allowance::Allowance(size_t tiffSize) : m_left(kAllowancePerByte * tiffSize) {}

// No entry gets more than half of what is left, so that large values cannot starve the small ones behind
// them.
bool ImageFileDirectory::Allowance::take(uint64_t valueSize) {
    // The entry object is charged too, so entries with empty values also use up the budget. For
    // 1000 bytes of TIFF the budget is 6000: a first cost of 3000 passes, and the next may be at
    // most 1500. A refusal costs nothing.
    const uint64_t cost = sizeof(IFDEntry) + valueSize;
    if (cost > m_left / 2) {
        return false;
    }
    m_left -= cost;
    return true;
}

ImageFileDirectory::ImageFileDirectory(bool isBigEndian) : bigEndian(isBigEndian) {}

ImageFileDirectory::ImageFileDirectory(std::span<uint8_t> tiff, uint32_t offset, bool isBigEndian)
    : bigEndian(isBigEndian) {
    // This budget covers a single directory; to limit several together, use the overload that
    // takes an `Allowance`.
    Allowance allowance(tiff.size());
    readEntries(tiff, offset, allowance);
}

ImageFileDirectory::ImageFileDirectory(std::span<uint8_t> tiff, uint32_t offset, bool isBigEndian,
                                       Allowance& allowance)
    : bigEndian(isBigEndian) {
    readEntries(tiff, offset, allowance);
}

ImageFileDirectory::ImageFileDirectory(uint8_t* tiff, uint8_t* directory, bool isBigEndian)
    : bigEndian(isBigEndian) {
    const std::span<uint8_t> bytes = tiffOfSegment(tiff);
    const auto offset = offsetIn(bytes, directory);
    if (!offset) {
        QIM_LOGW("exif directory at %p skipped: it lies outside the segment", directory);
        return;
    }
    Allowance allowance(bytes.size());
    // The cast loses nothing, as a 16-bit length field bounds the span. A directory exactly at the
    // end passes `offsetIn`, but then `readEntries` finds no count there.
    readEntries(bytes, static_cast<uint32_t>(*offset), allowance);
}

void ImageFileDirectory::readEntries(std::span<uint8_t> tiff, uint32_t offset, Allowance& allowance) {
    const ByteReader reader(tiff, byteOrder(bigEndian));
    const auto count = reader.read<uint16_t>(offset);
    if (!count) {
        QIM_LOGW("exif directory at %u skipped: it lies outside the segment", offset);
        return;
    }
    // The count can claim up to 65535 entries before any of them has been checked, so the
    // reservation is capped and the vector grows if more turn up.
    entries.reserve(std::min<size_t>(*count, kUsualEntryCount));
    SkippedEntries skipped;
    for (size_t index = 0; index < *count; ++index) {
        // With a directory at 8, entry 2 starts at 8 + 2 + 24 = 34 and needs the bytes up to 46.
        // Entries before the cut are kept, and leaving by `break` still lets the skipped ones be
        // summed up.
        if (!reader.holds(entryOffset(offset, index), kEntrySize)) {
            QIM_LOGW("exif directory at %u: the segment ends after %zu of %u entries", offset, index, *count);
            break;
        }
        readEntry(tiff, entryOffset(offset, index), allowance, skipped);
    }
    skipped.logOthers("directory at", offset);
}

void ImageFileDirectory::readEntry(std::span<uint8_t> tiff, size_t offset, Allowance& allowance,
                                   SkippedEntries& skipped) {
    const ByteReader reader(tiff, byteOrder(bigEndian));
    IFDEntry entry;
    entry.tag = reader.read<uint16_t>(offset).value_or(0);
    entry.type = reader.read<uint16_t>(offset + kTypeInEntry).value_or(0);
    entry.count = reader.read<uint32_t>(offset + kCountInEntry).value_or(0);
    entry.type = typeOf(entry.tag, entry.type);

    const uint64_t size = valueSize(entry.type, entry.count);
    // The order of these checks matters. An unknown type has size 0, which `locateValue` would
    // accept, so it is ruled out first. The budget comes after the place, so that unreadable
    // values are not charged, and before the copy, so that no memory is taken for a refused one.
    if (elementSize(entry.type) == 0) {
        if (skipped.isFirst("skipped: of unknown types")) {
            QIM_LOGW("exif tag 0x%04x skipped: unknown type %u", entry.tag, entry.type);
        }
    } else if (!locateValue(reader, offset + kValueFieldInEntry, size)) {
        if (skipped.isFirst("skipped: their values lie outside the segment")) {
            QIM_LOGW("exif tag 0x%04x skipped: its %llu bytes lie outside the segment", entry.tag,
                     asLlu(size));
        }
    } else if (!allowance.take(size)) {
        if (skipped.isFirst("skipped: too many entries name the same bytes")) {
            QIM_LOGW("exif tag 0x%04x skipped: too many entries name the same bytes", entry.tag);
        }
    } else if (readEntryValue(tiff, offset + kValueFieldInEntry, entry)) {
        entries.push_back(std::move(entry));
    }
}

bool ImageFileDirectory::readEntryValue(std::span<uint8_t> tiff, size_t valueFieldOffset,
                                        IFDEntry& entry) const {
    const uint64_t size = valueSize(entry.type, entry.count);
    const auto offset = locateValue(ByteReader(tiff, byteOrder(bigEndian)), valueFieldOffset, size);
    if (!offset) {
        return false;
    }
    const auto source = tiff.subspan(*offset, size);
    // Points into the caller's buffer, at the value field itself for an inline value, so it is
    // valid only as long as that buffer stays in place.
    entry.sourceValue = source.data();
    entry.value.assign(source.begin(), source.end());
    if (bigEndian) {
        // Only the copy is swapped; the bytes in `tiff` keep the segment's order.
        ByteAlignUtils::swapValue(entry.value, entry.type);
    }
    return true;
}

bool ImageFileDirectory::readEntryValue(uint8_t* tiff, uint8_t* valueField, IFDEntry& entry) {
    const std::span<uint8_t> bytes = tiffOfSegment(tiff);
    const auto offset = offsetIn(bytes, valueField);
    return offset && readEntryValue(bytes, *offset, entry);
}

IFDEntry* ImageFileDirectory::findEntry(uint16_t tag) {
    return const_cast<IFDEntry*>(std::as_const(*this).findEntry(tag));
}

// A linear search, because `entries` is unsorted. The pointer returned is invalidated when
// `entries` reallocates.
const IFDEntry* ImageFileDirectory::findEntry(uint16_t tag) const {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [tag](const IFDEntry& entry) { return entry.tag == tag; });
    return found == entries.end() ? nullptr : &*found;
}

std::optional<uint32_t> ImageFileDirectory::numberOf(const IFDEntry& entry, size_t index) const {
    return numberIn(entry.value, entry.type, index, bigEndian);
}

bool ImageFileDirectory::pointersAt(std::span<const uint8_t> tiff, uint32_t offset, bool isBigEndian,
                                    uint64_t& bytesLeft, Pointers& pointers) {
    const ByteReader reader(tiff, byteOrder(isBigEndian));
    const uint16_t count = reader.read<uint16_t>(offset).value_or(0);
    for (size_t index = 0; index < count && reader.holds(entryOffset(offset, index), kEntrySize); ++index) {
        const size_t entry = entryOffset(offset, index);
        const uint16_t tag = reader.read<uint16_t>(entry).value_or(0);
        const uint16_t fieldType = reader.read<uint16_t>(entry + kTypeInEntry).value_or(0);
        // Unlike in `typeOf`, type 13 is enough here whatever the tag.
        if (!isDirectoryPointer(tag) && fieldType != kIfdType) {
            continue;
        }
        const uint16_t type = fieldType == kIfdType ? uint16_t{LONG} : fieldType;
        const uint64_t size = valueSize(type, reader.read<uint32_t>(entry + kCountInEntry).value_or(0));
        const auto place = locateValue(reader, entry + kValueFieldInEntry, size);
        if (!place) {
            continue;
        }
        // Inline values are neither charged nor listed, since they lie within the table. Three
        // LONGs at offset 100 take 12 from `bytesLeft`, add the range 100 to 112 and yield three
        // targets.
        if (size > kValueFieldSize) {
            if (size > bytesLeft) {
                // What was gathered before this entry stays in `pointers`.
                return false;
            }
            bytesLeft -= size;
            pointers.values.emplace_back(*place, *place + size);
        }
        // In the segment's order, each element is the number that numberIn makes of it.
        const ByteReader value(reader.slice(*place, size).value_or(std::span<const uint8_t>()),
                               byteOrder(isBigEndian));
        const bool isShort = isOneOf<uint16_t>(type, {SHORT, SSHORT});
        const bool isLong = isOneOf<uint16_t>(type, {LONG, SLONG, BYTE, UNDEFINED});
        // Bytes left over behind the last whole element are ignored: an UNDEFINED value of 6 bytes
        // yields one target. Types in neither group yield none.
        for (size_t at = 0; isShort && value.holds(at, sizeof(uint16_t)); at += sizeof(uint16_t)) {
            pointers.targets.push_back(value.read<uint16_t>(at).value_or(0));
        }
        for (size_t at = 0; isLong && value.holds(at, sizeof(uint32_t)); at += sizeof(uint32_t)) {
            pointers.targets.push_back(value.read<uint32_t>(at).value_or(0));
        }
    }
    return true;
}
