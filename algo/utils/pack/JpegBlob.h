// Images as JPEG blobs. An image's memory runs from plane 0 over all its planes, and its last bytes are a
// trailer that gives the size of the JPEG at its start. Every function here needs the image locked.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/ImageBuffer.h"

namespace qim {

// One plane's extent, in the type that the log lines print.
struct PlaneExtent {
    int index;
    int stride;
    int scanlines;
    int bytes;
    int bytesSoFar;  // This plane's and those before it.
};

std::vector<PlaneExtent> planesOf(const ImageBuffer& image);

uint32_t capacityOf(const ImageBuffer& image);
uint32_t lastPlaneSizeOf(const ImageBuffer& image);

// Empty for an image without memory.
std::span<uint8_t> memoryOf(const ImageBuffer& image);

// The memory before the trailer.
std::span<uint8_t> jpegRoomOf(const ImageBuffer& image);

class BlobTrailer {
public:
    explicit BlobTrailer(const ImageBuffer& image);

    // The same, and logs the planes that lead to it.
    static BlobTrailer locate(const ImageBuffer& image);

    // What the trailer claims, which nobody has checked. 0 for an image too small to have one.
    uint32_t jpegSize() const;

    void write(uint32_t jpegSize) const;
    void clear() const;

    // Empty for an image too small to have one.
    std::span<const uint8_t> bytes() const { return m_bytes; }

private:
    void store(uint16_t blobId, uint32_t jpegSize) const;

    std::span<uint8_t> m_bytes;
};

}  // namespace qim
