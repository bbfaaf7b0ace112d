// Images in shared memory.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/Mutex.h"
#include "host/ImageLayout.h"
#include "host/ImageLocks.h"
#include "host/SharedMemory.h"
#include "platform/ImageBuffer.h"

namespace qim::host {

class QIM_EXPORT HostImage final : public ImageBuffer {
public:
    // For makeImage and makeImageWithoutMemory.
    HostImage(uint32_t width, uint32_t height, uint32_t format, const ImageLayout& layout, size_t memorySize);

    // The host program reaches the memory without a lock. All of these are empty when there is none.
    std::span<uint8_t> bytes() const { return m_memory.bytes(); }
    std::span<uint8_t> planeBytes(uint32_t plane) const;
    std::span<uint8_t> row(uint32_t plane, uint32_t index) const;  // Without its padding.

    int fd() const { return m_memory.fd(); }
    const ImageLayout& layout() const { return m_layout; }

    // One name for each hold that has not been given up.
    std::vector<std::string> lockHolders() const;

    // How often each of these operations has been called.
    size_t lockCount() const { return m_lockCount; }
    size_t unlockCount() const { return m_unlockCount; }
    size_t notifyNoLockCount() const { return m_notifyNoLockCount; }
    size_t setIntParamCount() const { return m_setIntParamCount; }
    size_t transferToCount() const { return m_transferToCount; }

    uint32_t getHeight() const override { return m_height; }
    uint32_t getWidth() const override { return m_width; }
    uint32_t getFormat() const override { return m_format; }
    std::shared_ptr<BufferDesc> getBufferDesc() const override;
    void setBufferDesc(const std::shared_ptr<BufferDesc>& desc) override;
    int32_t getFdIndex() const override;
    const NativeHandle* getNativeHandle() const override;
    bool loadFromFile(const char* devicePath) override;
    void notifyNoLock() override { ++m_notifyNoLockCount; }
    void lock(const char* user, bool flag) override;
    void unlock(const char* user, bool flag) override;
    uint8_t* getPlaneAddr(uint32_t plane) const override;  // Null while nobody holds a lock.
    uint32_t getStride(uint32_t plane) const override { return planeLayout(plane).stride; }
    uint32_t getScanline(uint32_t plane) const override { return planeLayout(plane).scanline; }
    void setIntParam(int32_t /*value*/) override { ++m_setIntParamCount; }
    void transferTo(const ImagePtr& destination, int flag) override;

private:
    // The first fd is that of a companion buffer, which a host does not have.
    enum HandleWord { COMPANION_FD, IMAGE_FD, FD_COUNT, MEMORY_SIZE = FD_COUNT, FORMAT, WORD_COUNT };

    struct Handle {
        NativeHandle head;
        std::array<int32_t, WORD_COUNT> words;
    };

    PlaneLayout planeLayout(uint32_t plane) const;

    const uint32_t m_width;
    const uint32_t m_height;
    const uint32_t m_format;
    const ImageLayout m_layout;
    const SharedMemory m_memory;
    const Handle m_handle;
    ImageLocks m_locks;

    mutable Mutex m_descLock;
    std::shared_ptr<BufferDesc> m_desc GUARDED_BY(m_descLock);

    std::atomic<size_t> m_lockCount = 0;
    std::atomic<size_t> m_unlockCount = 0;
    std::atomic<size_t> m_notifyNoLockCount = 0;
    std::atomic<size_t> m_setIntParamCount = 0;
    std::atomic<size_t> m_transferToCount = 0;
};

using HostImagePtr = std::shared_ptr<HostImage>;

// A zeroed image, laid out by layoutOf. A blob of n bytes is n wide and 1 high. Null, with an error
// line, when there is no such memory to be had.
QIM_EXPORT HostImagePtr makeImage(uint32_t width, uint32_t height, uint32_t format, uint32_t stride = 0,
                                  uint32_t scanline = 0);

// It has a layout, but neither native handle nor plane addresses.
QIM_EXPORT HostImagePtr makeImageWithoutMemory(uint32_t width, uint32_t height, uint32_t format);

// Null for no image, and for one of another kind.
inline HostImagePtr asHostImage(const ImagePtr& image) {
    return std::dynamic_pointer_cast<HostImage>(image);
}

}  // namespace qim::host
