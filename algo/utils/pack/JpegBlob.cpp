/*
 * Treats an image's planes as one run of bytes with a JPEG at the front and an 8-byte trailer at
 * the very end. The plane list yields the capacity, the capacity bounds the memory, and the
 * trailer is cut from the end of that, so reader and writer agree on its place.
 */
#include "algo/utils/pack/JpegBlob.h"

#include <cstddef>
#include <cstring>

#include "common/Log.h"

namespace qim {
namespace {

// In memory it need not be aligned, and the two bytes between the fields are not ours.
struct Trailer {
    uint16_t blobId;
    uint32_t jpegSize;
};
static_assert(sizeof(Trailer) == 8 && offsetof(Trailer, jpegSize) == 4);

constexpr uint16_t kJpegBlobId = 0x00FF;

}  // namespace

std::vector<PlaneExtent> planesOf(const ImageBuffer& image) {
    std::vector<PlaneExtent> planes;
    const uint32_t count = ImageBufferUtils::getNumberOfPlanes(image.getFormat());
    uint32_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t stride = image.getStride(i);
        const uint32_t scanlines = image.getScanline(i);
        // Planes of 4096 x 3000 and 4096 x 1500 give 12,288,000 and 6,144,000 bytes, and
        // bytesSoFar ends at 18,432,000, which capacityOf returns.
        sum += stride * scanlines;
        planes.push_back({asInt(i), asInt(stride), asInt(scanlines), asInt(stride * scanlines), asInt(sum)});
    }
    return planes;
}

uint32_t capacityOf(const ImageBuffer& image) {
    const std::vector<PlaneExtent> planes = planesOf(image);
    return planes.empty() ? 0 : static_cast<uint32_t>(planes.back().bytesSoFar);
}

uint32_t lastPlaneSizeOf(const ImageBuffer& image) {
    const std::vector<PlaneExtent> planes = planesOf(image);
    return planes.empty() ? 0 : static_cast<uint32_t>(planes.back().bytes);
}

std::span<uint8_t> memoryOf(const ImageBuffer& image) {
    uint8_t* start = image.getPlaneAddr(0);
    return {start, start != nullptr ? capacityOf(image) : 0};
}

std::span<uint8_t> jpegRoomOf(const ImageBuffer& image) {
    const std::span<uint8_t> memory = memoryOf(image);
    // A memory of 1000 bytes leaves 992 for the JPEG; one of fewer than 8 leaves none, where a
    // plain subtraction would wrap.
    return memory.first(memory.size() < sizeof(Trailer) ? 0 : memory.size() - sizeof(Trailer));
}

BlobTrailer::BlobTrailer(const ImageBuffer& image) {
    const std::span<uint8_t> memory = memoryOf(image);
    // For a smaller image m_bytes stays empty, which makes jpegSize return 0 and store do nothing.
    if (memory.size() >= sizeof(Trailer)) {
        m_bytes = memory.last(sizeof(Trailer));
    }
}

BlobTrailer BlobTrailer::locate(const ImageBuffer& image) {
    for (const PlaneExtent& plane : planesOf(image)) {
        QIM_LOGI("Gainmap gainmapJpgIn i:%d getStride:%d getScanlines:%d buffer size: %d", plane.index,
                 plane.stride, plane.scanlines, plane.bytesSoFar);
    }
    return BlobTrailer(image);
}

uint32_t BlobTrailer::jpegSize() const {
    Trailer trailer{};
    if (!m_bytes.empty()) {
        std::memcpy(&trailer, m_bytes.data(), sizeof(trailer));
    }
    return trailer.jpegSize;
}

void BlobTrailer::write(uint32_t jpegSize) const {
    store(kJpegBlobId, jpegSize);
}

void BlobTrailer::clear() const {
    store(0, 0);
}

void BlobTrailer::store(uint16_t blobId, uint32_t jpegSize) const {
    if (!m_bytes.empty()) {
        // The fields are copied one by one so that bytes 2 and 3 of the trailer keep what they
        // held.
        std::memcpy(&m_bytes[offsetof(Trailer, blobId)], &blobId, sizeof(blobId));
        std::memcpy(&m_bytes[offsetof(Trailer, jpegSize)], &jpegSize, sizeof(jpegSize));
    }
}

}  // namespace qim
