// Copies go row by row and take what fits. They neither scale nor convert, and leave the rest as it is.
#include "host/ImageCopy.h"

#include <algorithm>
#include <cstring>

#include "host/ImageLayout.h"

namespace qim {
namespace host {
namespace {

constexpr const char* kLockUser = "host copy";

// An image that is locked for as long as this lives.
class Pixels {
public:
    explicit Pixels(ImageBuffer& image)
        : m_image(image),
          m_layout(layoutOf(image.getWidth(), image.getHeight(), image.getFormat(), image.getStride(0),
                            image.getScanline(0))) {
        m_image.lock(kLockUser, false);
    }

    ~Pixels() { m_image.unlock(kLockUser, false); }

    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;

    // Fills strip `index` of `stripCount` equally wide strips. False when either image has no memory.
    bool fillFrom(const Pixels& source, uint32_t index = 0, uint32_t stripCount = 1) const {
        for (uint32_t plane = 0; plane < std::min(m_layout.planeCount, source.m_layout.planeCount); ++plane) {
            const uint8_t* in = source.m_image.getPlaneAddr(plane);
            uint8_t* out = m_image.getPlaneAddr(plane);
            if (in == nullptr || out == nullptr) {
                return false;
            }
            const PlaneLayout& from = source.m_layout.planes[plane];
            const PlaneLayout& to = m_layout.planes[plane];
            const size_t left = stripEdge(to, index, stripCount);
            const size_t length =
                std::min<size_t>(from.rowBytes, stripEdge(to, index + 1, stripCount) - left);
            for (size_t row = 0; row < std::min(from.rows, to.rows); ++row) {
                std::memmove(out + row * to.stride + left, in + row * from.stride, length);
            }
        }
        return true;
    }

private:
    // The byte at which a strip begins. It never parts two pixels that share their colour.
    size_t stripEdge(const PlaneLayout& plane, uint32_t index, uint32_t stripCount) const {
        const size_t pairs = std::max<size_t>((size_t{m_image.getWidth()} + 1) / 2, 1);
        return pairs * index / stripCount * plane.rowBytes / pairs;
    }

    ImageBuffer& m_image;
    const ImageLayout m_layout;
};

}  // namespace

bool copyPixels(ImageBuffer& source, ImageBuffer& destination) {
    return Pixels(destination).fillFrom(Pixels(source));
}

}  // namespace host

bool ImageBufferUtils::copyBuffer(const ImagePtr& source, const ImagePtr& destination) {
    return source && destination && host::copyPixels(*source, *destination);
}

// The first image goes into the left half of the output, the second into the right half.
bool ImageBufferUtils::catBuffer(const ImagePtr& first, const ImagePtr& second, const ImagePtr& output) {
    if (!first || !second || !output) {
        return false;
    }
    const host::Pixels halves(*output);
    return halves.fillFrom(host::Pixels(*first), 0, 2) && halves.fillFrom(host::Pixels(*second), 1, 2);
}

}  // namespace qim
