// Reads the directories of one EXIF segment into the model, each at most once, and keeps of them only what
// writing the model leaves sound.
#pragma once

#include <array>
#include <cstdint>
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
    uint32_t nextOffsetOf(Directory ifd) const;
    void dropPlacesThatWritingLeavesBehind(Directory ifd);
    bool wasRead(Directory ifd) const { return m_offsets[ifd] != 0; }
    ByteReader reader() const { return ByteReader(m_tiff, byteOrder(m_bigEndian)); }

    std::span<uint8_t> m_tiff;
    bool m_bigEndian;
    std::vector<ImageFileDirectory>& m_ifds;
    ImageFileDirectory::Allowance m_allowance;
    std::array<uint32_t, DIRECTORY_COUNT> m_offsets{};
};

}  // namespace qim::tiff
