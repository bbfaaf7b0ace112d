// Reads the directories of one EXIF segment into the model, each at most once, and keeps of them only what
// writing the model and editing the segment in place leave sound.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "algo/utils/exif/ImageFileDirectory.h"
#include "algo/utils/exif/TiffFormat.h"

namespace qim::tiff {

class DirectoryReader {
public:
    // `tiff` reaches from the TIFF header to the segment's end. `ifds` holds DIRECTORY_COUNT directories;
    // those that the segment does not lead to stay as they were.
    DirectoryReader(std::span<uint8_t> tiff, bool bigEndian, std::vector<ImageFileDirectory>& ifds);

    void readAll(uint32_t ifd0Offset);

private:
    void read(Directory ifd, uint32_t offset);
    void follow(const DirectoryPointer& pointer);
    // Where the table at `offset` says the offset of the next directory stands, behind its entries.
    uint64_t nextOffsetFieldAt(uint32_t offset) const;
    uint32_t nextOffsetOf(Directory ifd) const;
    bool mayHoldTableAt(uint32_t offset) const;
    void dropPlacesThatWritingLeavesBehind(Directory ifd);

    // A part of the segment that says where things lie, and that an edit in place may not write over: a
    // directory's table, or the value of an entry that names a place.
    struct Part {
        size_t begin = 0;
        size_t end = 0;
        std::optional<Directory> table;   // The directory whose table it is,
        const IFDEntry* value = nullptr;  // or the entry whose value it is.
    };
    // Parts that belong to no entry read, each from its first byte to behind its last, sorted and joined
    // where they overlap.
    using Pieces = std::vector<std::pair<size_t, size_t>>;

    void unplaceValuesOverTheStructure();
    std::vector<Part> partsOfTheStructure() const;
    std::optional<Pieces> unreadTables(const std::vector<Part>& structure) const;
    Pieces thumbnailPieces() const;
    static Pieces joined(Pieces pieces);
    static bool overlaps(const Pieces& pieces, std::pair<size_t, size_t> part);
    // What of the parts the entry's value lies over, if it lies over one that is not its own.
    const char* whatItLiesOver(const std::vector<Part>& structure, const Pieces& unread,
                               const Pieces& thumbnail, const IFDEntry& entry, Directory ifd) const;
    // Where the entry count, the entries and the next directory's offset end, or the segment if it ends
    // sooner.
    size_t tableEnd(uint32_t offset) const;

    bool wasRead(Directory ifd) const { return m_offsets[ifd] != 0; }
    ByteReader reader() const { return ByteReader(m_tiff, byteOrder(m_bigEndian)); }

    std::span<uint8_t> m_tiff;
    bool m_bigEndian;
    std::vector<ImageFileDirectory>& m_ifds;
    ImageFileDirectory::Allowance m_allowance;
    std::array<uint32_t, DIRECTORY_COUNT> m_offsets{};
};

}  // namespace qim::tiff
