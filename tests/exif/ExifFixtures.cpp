/*
 * Builds JPEG and EXIF byte sequences as plain vectors, from single markers up to complete
 * segments for the reader under test. The free functions frame data and nest into one another,
 * while TiffBuilder grows one buffer and hands out offsets into it. An offset is known only once
 * its target has been appended, so values and child directories go in first, then the directory
 * that names them, and app1() last. The ready-made segments at the end follow that order, and some
 * tests count on the resulting layout, such as IFD0 coming last in cameraSegment().
 */
#include "tests/exif/ExifFixtures.h"

#include <algorithm>

namespace qim::test::fixture {

using namespace std::string_view_literals;
using namespace tiff;

Bytes join(std::initializer_list<Bytes> pieces) {
    Bytes joined;
    for (const Bytes& piece : pieces) {
        joined.insert(joined.end(), piece.begin(), piece.end());
    }
    return joined;
}

Bytes text(std::string_view characters) {
    return {characters.begin(), characters.end()};
}

Bytes marker(uint8_t code) {
    return {jpeg::kMarkerPrefix, code};
}

Bytes segment(uint8_t code, const Bytes& data) {
    // The length counts its own field but not the marker: 14 bytes of data give 16, in a segment
    // of 18 bytes. The field has 16 bits, so data must stay within 65533 bytes or the length
    // wraps.
    const auto length = toBytes(static_cast<uint16_t>(jpeg::kLengthSize + data.size()));
    return join({marker(code), {length[0], length[1]}, data});
}

Bytes jfifSegment() {
    // The sv suffix keeps the zero bytes; as a plain C string the text would end behind "JFIF".
    return segment(jpeg::APP0, text("JFIF\0\1\1\0\0\1\0\1\0\0"sv));
}

Bytes xmpSegment() {
    return segment(jpeg::APP1, text("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"sv));
}

Bytes scan() {
    // Two places where 0xFF inside image data does not end the scan: a stuffed byte and a restart
    // marker.
    const Bytes stuffedByteAndRestart{0xFF, 0x00, 0xFF, jpeg::RST0};
    return join({segment(jpeg::SOS, {1, 1, 0, 0, 63, 0}), Bytes(10, 0x55), stuffedByteAndRestart,
                 Bytes(10, 0x66), marker(jpeg::EOI)});
}

Bytes jpegWith(std::initializer_list<Bytes> segments) {
    return join({marker(jpeg::SOI), join(segments), scan()});
}

TiffBuilder::TiffBuilder(ByteOrder order) : m_order(order) {
    const auto& header = order == ByteOrder::BigEndian ? kBigEndianHeader : kLittleEndianHeader;
    m_bytes.assign(header.begin(), header.end());
}

// Writes count and field as 32-bit numbers without checking them against type, which lets a test
// name a place outside the segment.
TiffBuilder::Entry TiffBuilder::rawEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t field) const {
    return join({numbers({tag, type}), numbers({count, field})});
}

TiffBuilder::Entry TiffBuilder::entry(uint16_t tag, uint16_t type, Bytes value) {
    // The count follows from the type: 8 bytes are one RATIONAL, two LONGs or eight BYTEs. The
    // type must therefore have a known, nonzero element size.
    const auto count = static_cast<uint32_t>(value.size() / elementSize(type));
    if (value.size() > kValueFieldSize) {
        return rawEntry(tag, type, count, add(value));
    }
    // A short value sits at the start of the field with zeros behind it: SHORT 6 in big-endian
    // order becomes 00 06 00 00, where rawEntry() with field 6 would give 00 00 00 06.
    value.resize(kValueFieldSize);
    return join({numbers({tag, type}), numbers({count}), value});
}

uint32_t TiffBuilder::add(const Bytes& bytes) {
    const uint32_t offset = end();
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return offset;
}

uint32_t TiffBuilder::addDirectory(const std::vector<Entry>& entries, uint32_t next) {
    // The entries were built before this call, so any value that entry() had to append already
    // lies in front of the table. The table takes 2 + 12 * n + 4 bytes.
    const uint32_t offset = add(numbers({static_cast<uint16_t>(entries.size())}));
    for (const Entry& one : entries) {
        add(one);
    }
    add(numbers({next}));
    return offset;
}

Bytes TiffBuilder::app1(uint32_t ifd0Offset) const {
    // The offset is patched into a copy, so the builder can go on growing and yield further
    // segments with another IFD0.
    Bytes bytes = m_bytes;
    const auto offset = toBytes(ifd0Offset, m_order);
    std::copy(offset.begin(), offset.end(), bytes.begin() + kIfd0OffsetInHeader);
    return segment(jpeg::APP1, join({text("Exif\0\0"sv), bytes}));
}

Bytes cameraThumbnail() {
    return jpegWith({jfifSegment()});
}

Bytes cameraSegment(ByteOrder order) {
    TiffBuilder b(order);
    const Bytes thumbnail = cameraThumbnail();
    // IFD1 comes first because its offset is needed as the "next" of IFD0, which is how it is
    // reached; the other directories are named by pointer entries.
    const uint32_t ifd1 = b.addDirectory({b.entry(kCompression, SHORT, b.numbers<uint16_t>({6})),
                                          b.longEntry(THUMBNAIL_OFFSET, b.add(thumbnail)),
                                          b.longEntry(THUMBNAIL_LENGTH, thumbnail.size())});
    const uint32_t gps = b.addDirectory({b.entry(kGpsAltitude, RATIONAL, b.numbers<uint32_t>({1234, 10}))});
    const uint32_t interop = b.addDirectory({b.entry(kInteropIndex, ASCII, text("R98\0"sv))});
    const uint32_t exif = b.addDirectory({b.entry(kExposureTime, RATIONAL, b.numbers<uint32_t>({1, 250})),
                                          b.longEntry(INTEROP_POINTER, interop)});
    return b.app1(b.addDirectory({b.entry(kOrientation, SHORT, b.numbers<uint16_t>({6})),
                                  b.entry(kMake, ASCII, text("Acme Optics\0"sv)),
                                  b.longEntry(EXIF_POINTER, exif), b.longEntry(GPS_POINTER, gps)},
                                 ifd1));
}

Bytes stripSegment(ByteOrder order) {
    TiffBuilder b(order);
    // The second strip is stored in front of the first, at offset 8 against 11, so a reader has to
    // follow the offsets rather than the order in the file. Both offsets fit into one value field
    // as SHORTs, while the two LONG byte counts are appended.
    const auto second = static_cast<uint16_t>(b.add(text("rgb")));
    const auto first = static_cast<uint16_t>(b.add(text("RGB")));
    const uint32_t ifd1 = b.addDirectory({b.entry(STRIP_OFFSETS, SHORT, b.numbers({first, second})),
                                          b.entry(STRIP_BYTE_COUNTS, LONG, b.numbers<uint32_t>({3, 3}))});
    return b.app1(b.addDirectory({}, ifd1));
}

Bytes overlappingTablesSegment(ByteOrder order) {
    constexpr uint16_t kUnknownTag = 0x7000;
    constexpr size_t kEntries = 5300;
    constexpr size_t kOverlappingTables = 70;
    constexpr uint32_t kTablesCount = kEntries + 76;
    constexpr uint32_t kStride = 11;
    TiffBuilder b(order);
    std::vector<TiffBuilder::Entry> entries;
    for (uint32_t index = 0; index < kEntries; ++index) {
        if (index >= 2 * kOverlappingTables) {
            // Places 11 bytes apart, from 1541 for index 140 to 58290 for index 5299: distinct,
            // and all within the 63614 bytes of TIFF data.
            entries.push_back(b.longEntry(EXIF_POINTER, 1 + index * kStride));
        } else if (index % 2 == 0) {
            // The last two bytes of its value field are the entry count of the table that the next names.
            const uint32_t field = order == ByteOrder::LittleEndian ? kTablesCount << 16 : kTablesCount;
            entries.push_back(b.rawEntry(kUnknownTag, LONG, 1, field));
        } else {
            // Names the two bytes in front of this entry, the end of the previous value field, as
            // a table. Index 1 names offset 20, where 5376 is read as the entry count and this
            // very entry comes first. The odd indexes below 140 make 70 such tables, each claiming
            // 64512 bytes.
            entries.push_back(b.longEntry(EXIF_POINTER, entryOffset(kHeaderSize, index) - kEntryCountSize));
        }
    }
    const uint32_t ifd0 = b.addDirectory(entries);
    return b.app1(ifd0);
}

}  // namespace qim::test::fixture
