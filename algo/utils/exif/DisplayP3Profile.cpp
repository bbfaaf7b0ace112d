// EXIF_ICC_INFO, worked out by the compiler from the definition of Display P3 and laid out as ICC.1:2010
// asks.
#include <array>
#include <string_view>

#include "algo/utils/ByteReader.h"
#include "algo/utils/JpegSegments.h"
#include "algo/utils/exif_info.h"

namespace qim {
namespace {

using namespace std::string_view_literals;

using Vector = std::array<double, 3>;
using Matrix = std::array<Vector, 3>;  // Rows.

constexpr Vector xyzOf(double x, double y) {
    return {x / y, 1, (1 - x - y) / y};
}

// Display P3 has the primaries of SMPTE EG 432-1, and the white and the curve of sRGB (IEC 61966-2-1).
constexpr Matrix kPrimaries = {xyzOf(0.680, 0.320), xyzOf(0.265, 0.690), xyzOf(0.150, 0.060)};
constexpr Vector kD65 = xyzOf(0.3127, 0.3290);

// g, a, b, c, d of: y = (a x + b)^g from x = d on, and y = c x below.
constexpr std::array kCurve = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
constexpr uint16_t kCurveFunctionType = 3;

// The white of the profile connection space, and the cone responses through which colours are adapted to it.
constexpr Vector kD50 = {0.9642, 1, 0.8249};
constexpr Matrix kBradford = {
    {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};

constexpr double dot(const Vector& a, const Vector& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

constexpr Vector cross(const Vector& a, const Vector& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

constexpr Vector operator*(double factor, const Vector& v) {
    return {factor * v[0], factor * v[1], factor * v[2]};
}

constexpr Vector operator*(const Matrix& m, const Vector& v) {
    return {dot(m[0], v), dot(m[1], v), dot(m[2], v)};
}

constexpr Matrix transposed(const Matrix& m) {
    return {{{m[0][0], m[1][0], m[2][0]}, {m[0][1], m[1][1], m[2][1]}, {m[0][2], m[1][2], m[2][2]}}};
}

constexpr Matrix operator*(const Matrix& a, const Matrix& b) {
    const Matrix columns = transposed(b);
    return {columns * a[0], columns * a[1], columns * a[2]};
}

constexpr Matrix inverse(const Matrix& m) {
    const double scale = 1 / dot(m[0], cross(m[1], m[2]));
    return transposed({scale * cross(m[1], m[2]), scale * cross(m[2], m[0]), scale * cross(m[0], m[1])});
}

constexpr Matrix adaptation(const Vector& fromWhite, const Vector& toWhite) {
    const Vector from = kBradford * fromWhite;
    const Vector to = kBradford * toWhite;
    const Matrix gains = {{{to[0] / from[0], 0, 0}, {0, to[1] / from[1], 0}, {0, 0, to[2] / from[2]}}};
    return inverse(kBradford) * gains * kBradford;
}

constexpr Matrix kD65ToD50 = adaptation(kD65, kD50);

// A primary at the strength that it has in white, as seen under D50.
constexpr Vector colorant(size_t channel) {
    const Vector strengths = inverse(transposed(kPrimaries)) * kD65;
    return kD65ToD50 * (strengths[channel] * kPrimaries[channel]);
}

using Segment = std::remove_const_t<decltype(EXIF_ICC_INFO)>;

constexpr std::array<uint8_t, jpeg::kMarkerSize> kApp2Marker{jpeg::kMarkerPrefix, jpeg::APP2};
constexpr std::string_view kChunkOneOfOne = "ICC_PROFILE\0\1\1"sv;
constexpr size_t kSegmentSize = std::tuple_size_v<Segment>;
constexpr size_t kProfileBegin = jpeg::kSegmentHeaderSize + kChunkOneOfOne.size();

// Big-endian bytes, written one after the other.
class Bytes {
public:
    constexpr size_t size() const { return m_size; }
    constexpr const Segment& array() const { return m_bytes; }
    constexpr const uint8_t* begin() const { return m_bytes.data(); }
    constexpr const uint8_t* end() const { return begin() + m_size; }

    constexpr Bytes& raw(const auto& bytes) {
        for (const auto byte : bytes) {
            m_bytes[m_size++] = static_cast<uint8_t>(byte);
        }
        return *this;
    }

    constexpr Bytes& zeros(size_t count) {
        m_size += count;
        return *this;
    }

    constexpr Bytes& u16(size_t value) { return raw(toBytes(static_cast<uint16_t>(value))); }
    constexpr Bytes& u32(size_t value) { return raw(toBytes(static_cast<uint32_t>(value))); }

    // Signed numbers with 16 bits behind the point.
    constexpr Bytes& fixed(const auto& values) {
        constexpr double kOne = 1 << 16;
        for (const double value : values) {
            u32(static_cast<uint32_t>(static_cast<int32_t>(value * kOne + (value < 0 ? -0.5 : 0.5))));
        }
        return *this;
    }

private:
    Segment m_bytes{};
    size_t m_size = 0;
};

constexpr Bytes element(std::string_view type) {
    return Bytes().raw(type).zeros(sizeof(uint32_t));
}

constexpr Bytes textElement(std::string_view text) {
    constexpr size_t kRecordCount = 1;
    constexpr size_t kRecordSize = 12;
    Bytes bytes = element("mluc").u32(kRecordCount).u32(kRecordSize).raw("enUS"sv);
    bytes.u32(text.size() * sizeof(char16_t)).u32(bytes.size() + sizeof(uint32_t));
    for (const char letter : text) {
        bytes.u16(letter);
    }
    return bytes;
}

struct Element {
    std::string_view tags;  // The four-letter signatures of all tags that share it.
    Bytes bytes;
};

constexpr size_t kSignatureSize = 4;

// Each is a multiple of four bytes long, so none needs padding.
constexpr std::array<Element, 8> kElements = {{
    {"desc", textElement("Display P3")},
    {"cprt", textElement("Made from published P3 primaries")},
    {"wtpt", element("XYZ ").fixed(kD65)},
    {"rXYZ", element("XYZ ").fixed(colorant(0))},
    {"gXYZ", element("XYZ ").fixed(colorant(1))},
    {"bXYZ", element("XYZ ").fixed(colorant(2))},
    {"rTRCgTRCbTRC", element("para").u16(kCurveFunctionType).zeros(sizeof(uint16_t)).fixed(kCurve)},
    {"chad", element("sf32").fixed(kD65ToD50[0]).fixed(kD65ToD50[1]).fixed(kD65ToD50[2])},
}};

constexpr size_t kHeaderSize = 128;

constexpr Bytes header() {
    constexpr uint32_t kVersion4_3 = 0x04300000;
    constexpr std::array kCreated = {2025, 1, 1, 0, 0, 0};
    constexpr size_t kIlluminantOffset = 68;

    Bytes bytes;
    bytes.u32(kSegmentSize - kProfileBegin).zeros(kSignatureSize).u32(kVersion4_3);
    bytes.raw("mntr"sv).raw("RGB "sv).raw("XYZ "sv);
    for (const int field : kCreated) {
        bytes.u16(field);
    }
    // No platform, flags, device, creator or id; the perceptual intent.
    bytes.raw("acsp"sv).zeros(kIlluminantOffset - bytes.size()).fixed(kD50);
    return bytes.zeros(kHeaderSize - bytes.size());
}

constexpr Bytes tagTable() {
    constexpr size_t kEntrySize = kSignatureSize + 2 * sizeof(uint32_t);
    size_t tagCount = 0;
    for (const Element& shared : kElements) {
        tagCount += shared.tags.size() / kSignatureSize;
    }

    Bytes table = Bytes().u32(tagCount);
    size_t offset = kHeaderSize + table.size() + tagCount * kEntrySize;
    for (const Element& shared : kElements) {
        for (size_t i = 0; i < shared.tags.size(); i += kSignatureSize) {
            table.raw(shared.tags.substr(i, kSignatureSize)).u32(offset).u32(shared.bytes.size());
        }
        offset += shared.bytes.size();
    }
    return table;
}

constexpr Bytes segment() {
    Bytes bytes;
    bytes.raw(kApp2Marker).u16(kSegmentSize - kApp2Marker.size()).raw(kChunkOneOfOne);
    bytes.raw(header()).raw(tagTable());
    for (const Element& shared : kElements) {
        bytes.raw(shared.bytes);
    }
    return bytes;
}

static_assert(segment().size() == kSegmentSize);

}  // namespace

constinit const Segment EXIF_ICC_INFO = segment().array();

}  // namespace qim
