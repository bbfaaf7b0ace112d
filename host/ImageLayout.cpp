/*
 * Works out how the planes of an image lie in one block of memory. The format is looked up in a
 * table of families, the first plane is measured in bytes, and the later planes are derived from
 * it by the family's divisors and placed directly behind one another. Plane counts come from the
 * same table, so they agree with the layouts. Nothing here keeps state or reports an error: sizes
 * too large for 32 bits are capped, and a format outside the table is laid out as plain bytes.
 */
#include "host/ImageLayout.h"

#include <algorithm>
#include <climits>

#include "common/OneOf.h"
#include "config/StreamFormats.h"
#include "platform/ImageBuffer.h"

namespace qim {
namespace host {
namespace {

// How many planes there are, and by what the later ones divide the first one's row bytes and rows.
struct Planes {
    uint32_t count;
    uint32_t rowByteDivisor;
    uint32_t rowDivisor;
};

constexpr Planes kOnePlane{1, 1, 1};
// The second plane has full row bytes and half the rows. At 1920 x 1080 and 8 bits it starts at
// 2073600 and has 540 rows, 3110400 bytes in all.
constexpr Planes kSemiPlanar420{2, 1, 2};
constexpr Planes kSemiPlanar422{2, 1, 1};
// At 640 x 480 and 8 bits, 307200 bytes are followed by two planes of 320 x 240, 460800 in all.
constexpr Planes kPlanar420{3, 2, 2};

struct FormatFamily {
    Planes planes;
    uint32_t bitsPerPixel;  // In plane 0.
    std::initializer_list<uint32_t> formats;
};

constexpr FormatFamily kBytes{kOnePlane, 8, {}};

// The first family that lists a format wins. Bits are counted as stored: at 10 bits four pixels
// take 5 bytes, while samples padded to two bytes belong under 16.
constexpr FormatFamily kFamilies[] = {
    {kSemiPlanar420,
     8,
     {Format_YCBCR_420_888, Format_YUV420NV21, Format_YUV420NV12, Format_ImplementationDefined,
      Format_YCrCb420_SP, Format_FDYUV420NV12, Format_NV12_ENCODER, Format_NV12_VENUS, Format_UBWCNV12,
      Format_UBWCNV124R, Format_UFBC_NV12, Format_UFBC_NV21, Format_MTK_SMVR_BATCH02, Format_MTK_SMVR_BATCH04,
      Format_MTK_SMVR_BATCH08, Format_MTK_SMVR_BATCH16, Format_MTK_SMVR_BATCH32}},
    {kSemiPlanar420,
     16,
     {Format_P010, Format_P012, Format_P010MIPMAP, Format_UFBC_YUV_P010, Format_AFBC_YUV_P010,
      Format_MTK_SMVR_BATCH02_P010, Format_MTK_SMVR_BATCH04_P010, Format_MTK_SMVR_BATCH08_P010,
      Format_MTK_SMVR_BATCH16_P010, Format_MTK_SMVR_BATCH32_P010}},
    {kSemiPlanar420,
     10,
     {Format_Pack_P010, Format_TP10, Format_YUV420NV12TP10, Format_YUV420NV21TP10, Format_UBWCTP10,
      Format_UBWCTP10MIPMAP}},
    {kSemiPlanar420, 12, {Format_Pack_P012}},
    {kSemiPlanar422, 8, {Format_YUV422NV16}},
    {kSemiPlanar422, 10, {Format_YUV422NV16TP10}},
    {kSemiPlanar422, 16, {Format_P210}},
    {kPlanar420, 8, {Format_YUV420YV12}},
    {kOnePlane, 10, {Format_RawPlain10, Format_RawMIPI, Format_PD10}},
    {kOnePlane, 12, {Format_RawPlain12}},
    {kOnePlane, 14, {Format_Raw14_Pack}},
    {kOnePlane, 16, {Format_RawPlain16, Format_RawOpaque, Format_Y16, Format_RGB565, Format_YUV422YUY2}},
    {kOnePlane, 24, {Format_RGB888}},
    {kOnePlane, 32, {Format_RGBA8888, Format_RGBX8888, Format_BGRA8888}},
    {kOnePlane, 64, {Format_RawPlain64}},
};

const FormatFamily& familyOf(uint32_t format) {
    const auto* found =
        std::find_if(std::begin(kFamilies), std::end(kFamilies),
                     [&](const FormatFamily& family) { return isOneOf(format, family.formats); });
    // Both tables have static storage, so the reference stays good.
    return found != std::end(kFamilies) ? *found : kBytes;
}

uint32_t divideRoundingUp(uint64_t value, uint32_t divisor) {
    // The sum is done in 64 bits and capped, so a huge row cannot wrap round to a small one.
    return static_cast<uint32_t>(std::min<uint64_t>((value + divisor - 1) / divisor, UINT32_MAX));
}

PlaneLayout firstPlane(const FormatFamily& family, uint32_t width, uint32_t height, uint32_t stride,
                       uint32_t scanline) {
    // Two pixels share their colour, so an odd width still needs room for the whole pair.
    const uint64_t pixels = uint64_t{width} + (family.planes.count > 1 ? width % 2 : 0);
    // A width of 5 at 10 bits with several planes counts as 6 pixels: 60 bits, hence 8 bytes.
    const uint32_t rowBytes = divideRoundingUp(pixels * family.bitsPerPixel, CHAR_BIT);
    PlaneLayout plane{.stride = stride != 0 ? stride : rowBytes,
                      .scanline = scanline != 0 ? scanline : height};
    // A given stride may be shorter than the row. Capping the row keeps it from running into the
    // next one: 1920 bytes with a stride of 1024 become 1024. The rows are capped by the scanline
    // likewise.
    plane.rowBytes = std::min(rowBytes, plane.stride);
    plane.rows = std::min(height, plane.scanline);
    return plane;
}

}  // namespace

ImageLayout layoutOf(uint32_t width, uint32_t height, uint32_t format, uint32_t stride, uint32_t scanline) {
    const FormatFamily& family = familyOf(format);
    PlaneLayout first = firstPlane(family, width, height, stride, scanline);
    if (isOneOf(format, {Format_Jpeg, Format_Blob})) {
        // A blob has no padding to tell from content: with a width of 100 and a stride of 128, all
        // 128 bytes count.
        first.rowBytes = first.stride;
        first.rows = first.scanline;
    }
    ImageLayout layout{.planeCount = family.planes.count};
    for (uint32_t index = 0; index < layout.planeCount; ++index) {
        const Planes& by = index == 0 ? kOnePlane : family.planes;
        PlaneLayout& plane = layout.planes[index];
        // The size so far is where this plane begins, so the planes must be laid out in order.
        // Rounding up keeps the last odd row: 1081 rows give 541 when halved.
        plane = {.offset = layout.size,
                 .stride = divideRoundingUp(first.stride, by.rowByteDivisor),
                 .scanline = divideRoundingUp(first.scanline, by.rowDivisor),
                 .rowBytes = divideRoundingUp(first.rowBytes, by.rowByteDivisor),
                 .rows = divideRoundingUp(first.rows, by.rowDivisor)};
        layout.size += size_t{plane.stride} * plane.scanline;
    }
    return layout;
}

}  // namespace host

uint32_t ImageBufferUtils::getNumberOfPlanes(uint32_t format) {
    return host::familyOf(format).planes.count;
}

uint32_t ImageBufferUtils::getFdSize(uint32_t format, uint32_t stride, uint32_t scanline) {
    // Width and height do not matter to the size once stride and scanline are given. With 2048 and
    // 1088, an 8-bit format of kSemiPlanar420 takes 2228224 + 1114112 = 3342336 bytes. A zero in
    // either gives 0.
    return static_cast<uint32_t>(host::layoutOf(0, 0, format, stride, scanline).size);
}

// The host's adapter numbers the formats as the framework does, but from another start, so that a number
// that missed its conversion shows.
int32_t ImageBufferUtils::convertToAlgoImageFormat(uint32_t format,
                                                   const std::shared_ptr<StreamInfo>& /*streamInfo*/) {
    constexpr uint32_t kFirstAlgoFormat = 1000;
    return static_cast<int32_t>(kFirstAlgoFormat + format);
}

}  // namespace qim
