// The framework's streams, and the buffers of theirs that requests carry.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Export.h"
#include "platform/ImageBuffer.h"

namespace qim {

struct StreamInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t codecFormat = 0;  // The format as the codec is told it.
    uint32_t format = 0;
    uint64_t streamId = 0;  // A QIM_STREAM_ID.
    uint32_t streamType = 0;
    uint32_t cameraId = 0;
};

using StreamInfoPtr = std::shared_ptr<StreamInfo>;

// One element of a stream configuration.
struct ConfiguredStream {
    int32_t kind = 0;
    std::vector<StreamInfoPtr> streamInfos;
};

// Knows the size of the stream on which the multi-camera zoom works.
class QIM_EXPORT StreamSizeProvider {
public:
    virtual ~StreamSizeProvider() = default;
    virtual bool querySatStreamSize(int32_t& width, int32_t& height, int flag) = 0;
};

class QIM_EXPORT StreamBuffer {
public:
    virtual ~StreamBuffer() = default;

    // Null for an output that has no image yet, and for an input that has given its image back.
    virtual ImagePtr getImageBuffer() const = 0;

    // An empty image drops the one that is held.
    virtual void setImageBuffer(const ImagePtr& image) = 0;

    // Gives an output the fresh or decoded image that it will deliver.
    virtual void attachImageBuffer(ImagePtr image) = 0;

    virtual StreamInfoPtr getStreamInfo() const = 0;

    // Says that the library is done with the buffer. May be repeated.
    virtual void release(int32_t status) = 0;

    // A fresh image for an output; null on failure.
    virtual ImagePtr onReqBuffer() = 0;
};

using StreamBufferPtr = std::shared_ptr<StreamBuffer>;
using StreamBufferList = std::vector<StreamBufferPtr>;

namespace StreamBufferUtils {

// Reports, ahead of its request's result, an input that the algorithm has selected.
QIM_EXPORT void notifyStreamBuffer(const StreamBufferPtr& buffer, bool flag, uint32_t frameNumber,
                                   int64_t timestamp);

}  // namespace StreamBufferUtils
}  // namespace qim
