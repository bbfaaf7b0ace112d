// JPEG framing and EXIF segments, built by hand so that they can be as wrong as a test needs.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "algo/utils/ByteReader.h"
#include "algo/utils/JpegMarkers.h"
#include "algo/utils/exif/TiffFormat.h"

namespace qim::test::fixture {

using Bytes = std::vector<uint8_t>;

inline constexpr uint16_t kMake = 0x010F;
inline constexpr uint16_t kOrientation = 0x0112;
inline constexpr uint16_t kCompression = 0x0103;
inline constexpr uint16_t kExposureTime = 0x829A;
inline constexpr uint16_t kInteropIndex = 0x0001;
inline constexpr uint16_t kGpsAltitude = 0x0006;

inline constexpr uint8_t kQuantisationTable = 0xDB;
inline constexpr uint8_t kComment = 0xFE;

Bytes join(std::initializer_list<Bytes> pieces);
Bytes text(std::string_view characters);
Bytes marker(uint8_t code);
Bytes segment(uint8_t code, const Bytes& data);
Bytes jfifSegment();
Bytes xmpSegment();

// A start of scan, some image data and the end of the image.
Bytes scan();
// The framing of an image around `segments`; no decoder could show it.
Bytes jpegWith(std::initializer_list<Bytes> segments);

// Appends values and directories to a TIFF header, children before their parents.
class TiffBuilder {
public:
    using Entry = Bytes;

    explicit TiffBuilder(ByteOrder order = ByteOrder::BigEndian);

    // Numbers in the builder's byte order.
    template <typename T>
    Bytes numbers(std::initializer_list<T> values) const {
        Bytes bytes;
        for (const T value : values) {
            for (const uint8_t byte : toBytes(value, m_order)) {
                bytes.push_back(byte);
            }
        }
        return bytes;
    }

    // An entry whose value field holds `field`, whatever its type and count say.
    Entry rawEntry(uint16_t tag, uint16_t type, uint32_t count, uint32_t field) const;
    Entry longEntry(uint16_t tag, uint32_t value) const { return rawEntry(tag, tiff::LONG, 1, value); }
    // A sound entry. A value that does not fit into it is appended.
    Entry entry(uint16_t tag, uint16_t type, Bytes value);

    // Both return the offset of what they append.
    uint32_t add(const Bytes& bytes);
    uint32_t addDirectory(const std::vector<Entry>& entries, uint32_t next = 0);
    uint32_t end() const { return static_cast<uint32_t>(m_bytes.size()); }

    Bytes app1(uint32_t ifd0Offset) const;

private:
    ByteOrder m_order;
    Bytes m_bytes;
};

Bytes cameraThumbnail();
// All five directories and cameraThumbnail(): make "Acme Optics", orientation 6, compression 6, exposure
// 1/250, index "R98", altitude 1234/10.
Bytes cameraSegment(ByteOrder order);
// An uncompressed thumbnail of two pixels, "RGB" and "rgb", in two strips.
Bytes stripSegment(ByteOrder order);
// IFD0 with thousands of EXIF pointers, the first of which name tables that overlap, each of whose entry
// count claims thousands of entries: a walk of tables without a bound reads the segment many times over.
Bytes overlappingTablesSegment(ByteOrder order);

}  // namespace qim::test::fixture
