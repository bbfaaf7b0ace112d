// Reads the directories of one EXIF segment into the model, each at most once, and keeps of them only what
// writing the model and editing the segment in place leave sound.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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
    // Where the directory's table says the offset of the next directory stands, behind its entries.
    uint64_t nextOffsetFieldOf(Directory ifd) const;
    uint32_t nextOffsetOf(Directory ifd) const;
    void dropPlacesThatWritingLeavesBehind(Directory ifd);
    // A part of the segment that says where things lie: the header, a directory's table, or the value of an
    // entry that names a place.
    struct Part {
        size_t begin = 0;
        size_t end = 0;
        std::optional<Directory> table;   // The directory whose table it is, if it is one,
        const IFDEntry* value = nullptr;  // or the entry whose value it is.
    };

    void unplaceValuesOverTheStructure();
    std::vector<Part> partsOfTheStructure() const;
    bool liesOver(const std::vector<Part>& structure, const IFDEntry& entry, Directory ifd) const;
    // Where the entry count, the entries and the next directory's offset end, or the segment if it ends
    // sooner.
    size_t tableEnd(Directory ifd) const;

    bool wasRead(Directory ifd) const { return m_offsets[ifd] != 0; }
    ByteReader reader() const { return ByteReader(m_tiff, byteOrder(m_bigEndian)); }

    std::span<uint8_t> m_tiff;
    bool m_bigEndian;
    std::vector<ImageFileDirectory>& m_ifds;
    ImageFileDirectory::Allowance m_allowance;
    std::array<uint32_t, DIRECTORY_COUNT> m_offsets{};
};

}  // namespace qim::tiff
