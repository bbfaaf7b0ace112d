// One TIFF directory of an EXIF segment and its entries. `tiff` is always the segment's bytes from the TIFF
// header to the segment's end: nothing outside them is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/Export.h"

namespace qim::tiff {
class SkippedEntries;
}

class QIM_EXPORT ByteAlignUtils {
public:
    // These two are members, though they need no object: callers are compiled to pass one.
    // Reverses 2, 4 or 8 bytes; any other size is left alone.
    void swapBytes(uint8_t* element, size_t size);
    // Reverses the numerator and the denominator, each in its place.
    void swapRationalBytes(uint8_t* rational);
    // Turns every element of a value from one byte order into the other.
    static void swapValue(std::span<uint8_t> value, uint16_t type);
};

struct QIM_EXPORT IFDEntry {
    // `data` is in host order. False, with the entry unchanged, only for a value that cannot exist: elements
    // without data, or a size beyond 31 bits. A value larger than before loses its place in the JPEG.
    bool updateValue(uint16_t newType, uint32_t newCount, const void* data);

    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    // In host order. It never shrinks: only the first `count` elements mean something.
    std::vector<uint8_t> value;
    // The value's place in the JPEG that it was read from, with room for the value of this type and count;
    // none for an entry that was added, or whose value lies over the segment's header, a directory's table
    // or another entry's place.
    uint8_t* sourceValue = nullptr;
};

class QIM_EXPORT ImageFileDirectory {
public:
    // The memory that the entries of one segment may take. Any number of entries can name the same bytes, so
    // without it 64 kB could ask for 100 MB. A segment whose parts do not overlap never exhausts it.
    class Allowance {
    public:
        explicit Allowance(size_t tiffSize);
        bool take(uint64_t valueSize);

    private:
        uint64_t m_left;
    };

    explicit ImageFileDirectory(bool isBigEndian);
    // Reads the directory at `offset`. An entry that cannot be read is logged and left out.
    ImageFileDirectory(std::span<uint8_t> tiff, uint32_t offset, bool isBigEndian);
    ImageFileDirectory(std::span<uint8_t> tiff, uint32_t offset, bool isBigEndian, Allowance& allowance);
    // The same for a TIFF header that is given by its address inside an EXIF segment: the segment's length
    // field bounds what is read (see qim::tiff::tiffOfSegment). A directory outside it is left empty.
    ImageFileDirectory(uint8_t* tiff, uint8_t* directory, bool isBigEndian);

    // Fills the value of an entry whose type and count are set. False if it lies outside `tiff`.
    bool readEntryValue(std::span<uint8_t> tiff, size_t valueFieldOffset, IFDEntry& entry) const;
    // The same for a TIFF header that is given by its address inside an EXIF segment.
    bool readEntryValue(uint8_t* tiff, uint8_t* valueField, IFDEntry& entry);

    // The first entry with that tag, or null.
    IFDEntry* findEntry(uint16_t tag);
    const IFDEntry* findEntry(uint16_t tag) const;

    // An element of one of this directory's entries as an offset or a length, if its type can hold one.
    std::optional<uint32_t> numberOf(const IFDEntry& entry, size_t index = 0) const;

    // The directory pointers of a table: where each element of each leads, as numberOf reads it, and where
    // the values lie that do not fit into their entries, from the first byte to behind the last.
    struct Pointers {
        std::vector<uint32_t> targets;
        std::vector<std::pair<size_t, size_t>> values;
    };
    // Adds the pointers of the table at `offset`, a second one of a tag too, and any entry of the type IFD.
    // Nothing is logged and no value is kept: it serves to find the directories that are not read. The values
    // read are taken from `bytesLeft`; false if they would take more.
    static bool pointersAt(std::span<const uint8_t> tiff, uint32_t offset, bool isBigEndian,
                           uint64_t& bytesLeft, Pointers& pointers);

    std::vector<IFDEntry> entries;  // As read or added, never sorted.
    bool bigEndian;                 // The byte order of the segment that they were read from.

private:
    void readEntries(std::span<uint8_t> tiff, uint32_t offset, Allowance& allowance);
    void readEntry(std::span<uint8_t> tiff, size_t offset, Allowance& allowance,
                   qim::tiff::SkippedEntries& skipped);
};
