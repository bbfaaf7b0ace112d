// The TIFF structure inside an EXIF segment. Its offsets count from the first byte of the TIFF header.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "algo/utils/ByteReader.h"
#include "algo/utils/JpegMarkers.h"
#include "common/OneOf.h"

namespace qim::tiff {

enum Type : uint16_t {
    BYTE = 1,
    ASCII,
    SHORT,
    LONG,
    RATIONAL,
    SBYTE,
    UNDEFINED,
    SSHORT,
    SLONG,
    SRATIONAL,
    FLOAT,
    DOUBLE,
};

enum Directory : int32_t { IFD0, IFD1, EXIF_IFD, INTEROP_IFD, GPS_IFD, DIRECTORY_COUNT };

// The tags that say where something else lies.
enum LocationTag : uint16_t {
    STRIP_OFFSETS = 0x0111,
    STRIP_BYTE_COUNTS = 0x0117,
    SUB_IFDS = 0x014A,  // Directories of other images, which writing does not keep.
    THUMBNAIL_OFFSET = 0x0201,
    THUMBNAIL_LENGTH = 0x0202,
    EXIF_POINTER = 0x8769,
    GPS_POINTER = 0x8825,
    INTEROP_POINTER = 0xA005,
};

// A tag whose value says where something lies, so that writing gives it a new value.
constexpr bool isLocationTag(uint16_t tag) {
    return isOneOf(tag, {STRIP_OFFSETS, STRIP_BYTE_COUNTS, SUB_IFDS, THUMBNAIL_OFFSET, THUMBNAIL_LENGTH,
                         EXIF_POINTER, GPS_POINTER, INTEROP_POINTER});
}

struct DirectoryPointer {
    Directory parent;
    LocationTag tag;
    Directory child;
};

// A directory comes as a child before it comes as a parent.
inline constexpr std::array<DirectoryPointer, 3> kDirectoryPointers{{
    {IFD0, EXIF_POINTER, EXIF_IFD},
    {IFD0, GPS_POINTER, GPS_IFD},
    {EXIF_IFD, INTEROP_POINTER, INTEROP_IFD},
}};

// The header: a byte-order mark, the number 42, IFD0's offset.
inline constexpr size_t kHeaderInSegment = 10;
inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kIfd0OffsetInHeader = 4;
inline constexpr std::array<uint8_t, kHeaderSize> kLittleEndianHeader{'I', 'I', 42, 0, kHeaderSize, 0, 0, 0};
inline constexpr std::array<uint8_t, kHeaderSize> kBigEndianHeader{'M', 'M', 0, 42, 0, 0, 0, kHeaderSize};

// The segment's length field lies in front of the header, behind the marker.
inline constexpr size_t kLengthFieldBeforeHeader = kHeaderInSegment - jpeg::kMarkerSize;

// The TIFF data of an EXIF segment that is given by its header's address alone. They end where the segment's
// length field says, even when it says that they end before they begin: nothing behind them is read.
inline std::span<uint8_t> tiffOfSegment(uint8_t* header) {
    if (header == nullptr) {
        return {};
    }
    const std::span<const uint8_t> lengthField(header - kLengthFieldBeforeHeader, jpeg::kLengthSize);
    const size_t length = ByteReader(lengthField).read<uint16_t>(0).value_or(0);
    return {header, length - std::min(length, kLengthFieldBeforeHeader)};
}

// How far `place` lies into `bytes`, if it lies inside them or at their end.
inline std::optional<size_t> offsetIn(std::span<const uint8_t> bytes, const uint8_t* place) {
    const auto begin = reinterpret_cast<uintptr_t>(bytes.data());
    const auto at = reinterpret_cast<uintptr_t>(place);
    if (place == nullptr || at < begin || at - begin > bytes.size()) {
        return std::nullopt;
    }
    return at - begin;
}

// A directory: the number of entries, the entries, the next directory's offset.
inline constexpr size_t kEntryCountSize = 2;
inline constexpr size_t kEntrySize = 12;
inline constexpr size_t kNextOffsetSize = 4;

// An entry: tag, type, count, and a field that holds the value if it fits and else the value's offset.
inline constexpr size_t kTypeInEntry = 2;
inline constexpr size_t kCountInEntry = 4;
inline constexpr size_t kValueFieldInEntry = 8;
inline constexpr size_t kValueFieldSize = 4;

constexpr uint64_t entryOffset(uint64_t directoryOffset, uint64_t index) {
    return directoryOffset + kEntryCountSize + index * kEntrySize;
}

// 0 for an unknown type.
constexpr size_t elementSize(uint16_t type) {
    constexpr std::array<uint8_t, DOUBLE + 1> kSizes{0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    return type < kSizes.size() ? kSizes[type] : 0;
}

constexpr uint64_t valueSize(uint16_t type, uint32_t count) {
    return uint64_t{count} * elementSize(type);
}

constexpr ByteOrder byteOrder(bool bigEndian) {
    return bigEndian ? ByteOrder::BigEndian : ByteOrder::LittleEndian;
}

}  // namespace qim::tiff
