/*
 * Turns locked framework images into plane views with strides in samples, and refuses those whose
 * layout does not fit. Both entry points first have viewOf check plane count, strides and rows,
 * and then test the format against their own list. Ten-bit images are passed on without copying.
 * Eight-bit ones with interleaved chroma get that chroma copied into memory that the result owns,
 * and end up in the order Y, Cb, Cr.
 */
#include "algo/utils/pack/Yuv420Image.h"

#include <utility>

#include "common/Log.h"
#include "common/OneOf.h"
#include "config/StreamFormats.h"

namespace qim {
namespace {

constexpr uint32_t kSemiPlanar = 2;
constexpr uint32_t kPlanar = 3;

constexpr uint32_t kCbFirstFormats[] = {Format_YCBCR_420_888, Format_ImplementationDefined,
                                        Format_YUV420NV12,    Format_FDYUV420NV12,
                                        Format_NV12_VENUS,    Format_NV12_ENCODER};
// Cr comes first here both within interleaved pairs and, for YV12, as a whole plane. One swap at
// the end of asPlanar8Bit handles either case.
constexpr uint32_t kCrFirstFormats[] = {Format_YUV420NV21, Format_YCrCb420_SP, Format_YUV420YV12};

// Plain rows of 16-bit words with the sample in the high bits. The last two leave their depth open.
constexpr uint32_t kP010Formats[] = {Format_P010, Format_P010MIPMAP, Format_P012, Format_YCBCR_420_888,
                                     Format_ImplementationDefined};

// The image's planes as they are, if there are `count` of them and each holds its share of the pixels.
std::optional<Yuv420Image> viewOf(const ImageBuffer& image, uint32_t count, uint32_t sampleSize) {
    Yuv420Image view{image.getWidth(), image.getHeight()};
    if (ImageBufferUtils::getNumberOfPlanes(image.getFormat()) != count) {
        return std::nullopt;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // At a width of 1920, a planar chroma row has 960 samples, while a semi-planar one has 960
        // pairs and so 1920 samples again.
        const uint32_t samples = i > 0 && count == kPlanar ? view.width / 2 : view.width;
        const uint32_t rows = i > 0 ? view.height / 2 : view.height;
        // The encoder takes strides in samples: a row that began inside a sample would be read askew.
        if (image.getStride(i) % sampleSize != 0) {
            QIM_LOGE("jpeg pack: a stride of %u bytes holds no whole number of %u-byte samples",
                     image.getStride(i), sampleSize);
            return std::nullopt;
        }
        // A 16-bit row with a stride of 4096 bytes gets a stride of 2048 samples. The check below
        // then also turns away an 8-bit image read as 16-bit if its rows are tightly packed: 1920
        // bytes are 960 samples, too few for a width of 1920.
        view.planes[i] = {image.getPlaneAddr(i), image.getStride(i) / sampleSize};
        if (view.planes[i].data == nullptr || view.planes[i].stride < samples ||
            image.getScanline(i) < rows) {
            return std::nullopt;
        }
    }
    return view;
}

void splitRow(const uint8_t* pairs, size_t count, uint8_t* first, uint8_t* second) {
    for (size_t x = 0; x < count; ++x) {
        first[x] = pairs[2 * x];
        second[x] = pairs[2 * x + 1];
    }
}

void splitChroma(Yuv420Image& image) {
    const Yuv420Image::Plane pairs = image.planes[1];
    const uint32_t columns = image.width / 2;
    const size_t rows = image.height / 2;
    // One block holds both planes without row padding. For 1920x1080 that is 2 * 540 * 960 =
    // 1036800 bytes, with the second plane starting at 518400. Moving the image keeps the plane
    // pointers valid, because the block itself stays where it is.
    image.splitChroma = std::make_unique_for_overwrite<uint8_t[]>(2 * rows * columns);
    uint8_t* first = image.splitChroma.get();
    uint8_t* second = first + rows * columns;
    for (size_t y = 0; y < rows; ++y) {
        splitRow(pairs.data + y * pairs.stride, columns, first + y * columns, second + y * columns);
    }
    image.planes[1] = {first, columns};
    image.planes[2] = {second, columns};
}

void logUnfit(const ImageBuffer& image, const char* wanted) {
    QIM_LOGE("jpeg pack: format %u, %ux%u with stride %u, is no %s 4:2:0 image", image.getFormat(),
             image.getWidth(), image.getHeight(), image.getStride(0), wanted);
}

}  // namespace

std::optional<Yuv420Image> asP010(const ImageBuffer& image) {
    std::optional<Yuv420Image> view = viewOf(image, kSemiPlanar, sizeof(uint16_t));
    if (!view || !isOneOf(image.getFormat(), kP010Formats)) {
        logUnfit(image, "10-bit");
        return std::nullopt;
    }
    return view;
}

std::optional<Yuv420Image> asPlanar8Bit(const ImageBuffer& image) {
    const uint32_t format = image.getFormat();
    const bool crFirst = isOneOf(format, kCrFirstFormats);
    const bool interleaved = ImageBufferUtils::getNumberOfPlanes(format) == kSemiPlanar;
    std::optional<Yuv420Image> view = viewOf(image, interleaved ? kSemiPlanar : kPlanar, sizeof(uint8_t));
    if (!view || !(crFirst || isOneOf(format, kCbFirstFormats))) {
        logUnfit(image, "8-bit");
        return std::nullopt;
    }
    if (interleaved) {
        splitChroma(*view);
    }
    // Must come after the split, which fills plane 2 and keeps the source's order. For NV21 the
    // split leaves Cr in plane 1 and Cb in plane 2.
    if (crFirst) {
        std::swap(view->planes[1], view->planes[2]);
    }
    return view;
}

}  // namespace qim
