/*
 * Builds images in shared memory and gives two ways into them. The host program reads and writes
 * through spans at any time, while getPlaneAddr hands out an address only as long as some lock is
 * held. Both rest on the one layout fixed when the image is made, so memory size, plane offsets
 * and row lengths agree. Only the buffer descriptor can be replaced later, and it goes in and out
 * by copy under its own mutex.
 */
#include "host/HostImage.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "common/Log.h"
#include "host/DeviceRoot.h"
#include "host/ImageCopy.h"

namespace qim::host {

// Members are initialised in the order of their declaration, so m_memory has to stay declared
// ahead of m_handle, which takes its fd. The words follow HandleWord: two fds, then two integers.
HostImage::HostImage(uint32_t width, uint32_t height, uint32_t format, const ImageLayout& layout,
                     size_t memorySize)
    : m_width(width),
      m_height(height),
      m_format(format),
      m_layout(layout),
      m_memory(memorySize),
      m_handle{
          .head = {.version = sizeof(NativeHandle), .numFds = FD_COUNT, .numInts = WORD_COUNT - FD_COUNT},
          .words = {-1, m_memory.fd(), static_cast<int32_t>(memorySize), static_cast<int32_t>(format)}},
      m_desc(std::make_shared<BufferDesc>(BufferDesc{.width = width,
                                                     .height = height,
                                                     .stride = layout.planes[0].stride,
                                                     .scanline = layout.planes[0].scanline,
                                                     .layers = 1,
                                                     .format = format})) {}

std::span<uint8_t> HostImage::planeBytes(uint32_t plane) const {
    const PlaneLayout where = planeLayout(plane);
    const size_t size = size_t{where.stride} * where.scanline;
    // Without the size test a plane of no size would still yield a pointer into the memory. The
    // default span makes getPlaneAddr answer null for it.
    return bytes().empty() || size == 0 ? std::span<uint8_t>() : bytes().subspan(where.offset, size);
}

std::span<uint8_t> HostImage::row(uint32_t plane, uint32_t index) const {
    const PlaneLayout where = planeLayout(plane);
    if (bytes().empty() || index >= where.rows) {
        return {};
    }
    // With a stride of 2048 and 1920 row bytes, row 2 is the 1920 bytes from 4096 on.
    return planeBytes(plane).subspan(size_t{index} * where.stride, where.rowBytes);
}

std::vector<std::string> HostImage::lockHolders() const {
    return m_locks.holders();
}

// A copy: a change counts only once it has been stored back.
std::shared_ptr<BufferDesc> HostImage::getBufferDesc() const {
    const MutexLock lock(m_descLock);
    return m_desc ? std::make_shared<BufferDesc>(*m_desc) : nullptr;
}

// Null clears the descriptor, and getBufferDesc then answers null. Width, height and layout do not
// follow what is stored here.
void HostImage::setBufferDesc(const std::shared_ptr<BufferDesc>& desc) {
    const MutexLock lock(m_descLock);
    m_desc = desc ? std::make_shared<BufferDesc>(*desc) : nullptr;
}

int32_t HostImage::getFdIndex() const {
    return IMAGE_FD;
}

const NativeHandle* HostImage::getNativeHandle() const {
    // The pointer leads into this object, so it is good only while the image lives.
    return bytes().empty() ? nullptr : &m_handle.head;
}

// The file is a dump of the memory, padding included. As much of it is read as fits.
bool HostImage::loadFromFile(const char* devicePath) {
    const std::filesystem::path path = resolveDevicePath(devicePath);
    std::ifstream file(path, std::ios::binary);
    // A file that did not open leaves gcount() at 0 and ends in the warning below. A shorter file
    // is a success, and the bytes behind its end keep their contents.
    file.read(reinterpret_cast<char*>(bytes().data()), std::ssize(bytes()));
    if (file.gcount() == 0) {
        QIM_LOGW("nothing loaded from %s", path.c_str());
    }
    return file.gcount() > 0;
}

void HostImage::lock(const char* user, bool /*flag*/) {
    // Relaxed order is enough, as the counter guards no other data.
    m_lockCount.fetch_add(1, std::memory_order_relaxed);
    m_locks.add(user);
}

void HostImage::unlock(const char* user, bool flag) {
    m_unlockCount.fetch_add(1, std::memory_order_relaxed);
    if (flag) {
        // With the flag set, the caller's name plays no part in which hold goes.
        m_locks.removeAny();
    } else {
        m_locks.remove(user);
    }
}

uint8_t* HostImage::getPlaneAddr(uint32_t plane) const {
    return m_locks.isHeld() ? planeBytes(plane).data() : nullptr;
}

void HostImage::transferTo(const ImagePtr& destination, int /*flag*/) {
    ++m_transferToCount;
    if (destination) {
        copyPixels(*this, *destination);
    }
}

PlaneLayout HostImage::planeLayout(uint32_t plane) const {
    return plane < m_layout.planeCount ? m_layout.planes[plane] : PlaneLayout{};
}

HostImagePtr makeImage(uint32_t width, uint32_t height, uint32_t format, uint32_t stride, uint32_t scanline) {
    const ImageLayout layout = layoutOf(width, height, format, stride, scanline);
    // Sizes reach the adapter as signed 32-bit numbers.
    if (layout.size == 0 || !std::in_range<int32_t>(layout.size)) {
        QIM_LOGE("cannot make a %u x %u image of %zu bytes", width, height, layout.size);
        return nullptr;
    }
    auto image = std::make_shared<HostImage>(width, height, format, layout, layout.size);
    // The constructor has no result to report failure with, so missing memory shows as an empty
    // span.
    if (image->bytes().empty()) {
        QIM_LOGE("no memory for a %u x %u image: %s", width, height, std::strerror(errno));
        return nullptr;
    }
    return image;
}

HostImagePtr makeImageWithoutMemory(uint32_t width, uint32_t height, uint32_t format) {
    return std::make_shared<HostImage>(width, height, format, layoutOf(width, height, format), 0);
}

}  // namespace qim::host
