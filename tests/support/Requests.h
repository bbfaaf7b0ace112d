// Requests with small real images, and the pixels in them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "algo/core/IAlgoEntrance.h"
#include "config/StreamFormats.h"
#include "config/StreamIds.h"
#include "host/HostImage.h"
#include "host/HostStreamBuffer.h"

namespace qim::test {

inline constexpr uint32_t kCameraId = 0;
inline constexpr uint32_t kStreamWidth = 64;
inline constexpr uint32_t kStreamHeight = 48;

StreamInfo streamOf(uint64_t streamId, uint32_t format = Format_YUV420NV21, uint32_t width = kStreamWidth,
                    uint32_t height = kStreamHeight);

// Both have padded rows and planes, each by another amount, so that a size taken for a stride shows.
host::HostStreamBufferPtr filledBuffer(const StreamInfo& stream, uint32_t seed);
host::HostStreamBufferPtr blankBuffer(const StreamInfo& stream);

// Another picture for each seed, whatever the padding.
void fillPixels(const ImagePtr& image, uint32_t seed);

// The picture, plane by plane and without padding; empty when there is no image.
using Pixels = std::vector<uint8_t>;
Pixels pixelsOf(const ImagePtr& image);
Pixels pixelsOf(const StreamBufferPtr& buffer);

using Buffers = std::vector<host::HostStreamBufferPtr>;

// A request, with its buffers as they were before the entrance reordered or removed any.
struct Request {
    std::shared_ptr<IAlgoEntrance::AlgoRequestData> data{};
    Buffers inputs{};
    Buffers outputs{};
    bool imagesAreShared = false;  // Somebody else may hold them locked when this request ends.

    IAlgoEntrance::AlgoRequestData* operator->() const { return data.get(); }
};

// For kCameraId, with empty settings and halMeta. Its frame number is its id.
Request makeRequest(uint32_t id, Buffers inputs, Buffers outputs);

// With one YUV input, filled with the id as its seed, and one blank YUV output.
Request makeRequest(uint32_t id);

// A video-builder request that buffer compression encodes: a filled input, and an output without an image.
Request makeVideoRequest(uint32_t id);

}  // namespace qim::test
