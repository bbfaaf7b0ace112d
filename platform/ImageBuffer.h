// The framework's images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/Export.h"

namespace qim {

struct StreamInfo;

// The head of a buffer's native handle. Its data words follow it in memory: the fds, then the ints.
struct NativeHandle {
    int32_t version;
    int32_t numFds;
    int32_t numInts;

    std::span<const int32_t> words() const {
        return {reinterpret_cast<const int32_t*>(this + 1), static_cast<size_t>(numFds + numInts)};
    }
};

// How an image was allocated, as the codec reads it.
struct BufferDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t stride = 0;
    uint32_t scanline = 0;
    uint32_t layers = 0;
    uint32_t format = 0;
};

// A plane holds stride x scanline bytes, and its row r starts r x stride bytes behind its address.
class QIM_EXPORT ImageBuffer {
public:
    virtual ~ImageBuffer() = default;

    virtual uint32_t getHeight() const = 0;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getFormat() const = 0;

    virtual std::shared_ptr<BufferDesc> getBufferDesc() const = 0;
    virtual void setBufferDesc(const std::shared_ptr<BufferDesc>& desc) = 0;

    // The image's fd is the handle's data word at the fd index. An image without memory has no handle.
    virtual int32_t getFdIndex() const = 0;
    virtual const NativeHandle* getNativeHandle() const = 0;

    virtual bool loadFromFile(const char* devicePath) = 0;

    // Tells the image that it goes to the algorithm without being locked.
    virtual void notifyNoLock() = 0;

    // Locks count. Unlocking with the flag clear gives up one hold of that user; with the flag set it
    // gives up one hold of any user, if there is one.
    virtual void lock(const char* user, bool flag) = 0;
    virtual void unlock(const char* user, bool flag) = 0;

    // Valid while the image is locked; null for an image without memory.
    virtual uint8_t* getPlaneAddr(uint32_t plane) const = 0;
    virtual uint32_t getStride(uint32_t plane) const = 0;
    virtual uint32_t getScanline(uint32_t plane) const = 0;

    virtual void setIntParam(int32_t value) = 0;

    // Hands this image's content on to `destination`.
    virtual void transferTo(const std::shared_ptr<ImageBuffer>& destination, int flag) = 0;
};

using ImagePtr = std::shared_ptr<ImageBuffer>;

namespace ImageBufferUtils {

QIM_EXPORT uint32_t getNumberOfPlanes(uint32_t format);

// The bytes behind the fd of an image whose plane 0 has this stride and scanline.
QIM_EXPORT uint32_t getFdSize(uint32_t format, uint32_t stride, uint32_t scanline);

// The adapter's number for a framework format. `streamInfo` may be null.
QIM_EXPORT int32_t convertToAlgoImageFormat(uint32_t format, const std::shared_ptr<StreamInfo>& streamInfo);

// These two lock the images themselves, and return false when they could not fill the last one.
QIM_EXPORT bool copyBuffer(const ImagePtr& source, const ImagePtr& destination);
QIM_EXPORT bool catBuffer(const ImagePtr& first, const ImagePtr& second, const ImagePtr& output);

}  // namespace ImageBufferUtils
}  // namespace qim
