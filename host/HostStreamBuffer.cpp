/*
 * Records what is done to a stream buffer and supplies images on request. One mutex guards the
 * image, the allocator and the history, while the stream info is constant and read without it.
 * Calling the allocator and destroying a replaced image or allocator happen outside the lock, so
 * neither can block or re-enter it. An image from onReqBuffer is only returned; it becomes the
 * buffer's own through setImageBuffer or attachImageBuffer.
 */
#include "host/HostStreamBuffer.h"

#include <utility>

#include "host/HostImage.h"

namespace qim {
namespace host {

HostStreamBuffer::HostStreamBuffer(StreamInfoPtr streamInfo, ImagePtr image)
    : m_streamInfo(std::move(streamInfo)), m_image(std::move(image)) {}

HostStreamBuffer::History HostStreamBuffer::history() const {
    const MutexLock lock(m_lock);
    return m_history;
}

void HostStreamBuffer::setAllocator(Allocator allocator) {
    const MutexLock lock(m_lock);
    // The old allocator moves into the parameter, which outlives the lock, so its captures are
    // destroyed unlocked.
    m_allocator.swap(allocator);
}

void HostStreamBuffer::notify(const Notice& notice) {
    const MutexLock lock(m_lock);
    ++m_history.noticeCount;
    m_history.notice = notice;
}

ImagePtr HostStreamBuffer::getImageBuffer() const {
    const MutexLock lock(m_lock);
    return m_image;
}

void HostStreamBuffer::setImageBuffer(const ImagePtr& image) {
    ImagePtr other = image;  // The previous image ends with it, outside the lock.
    const MutexLock lock(m_lock);
    m_image.swap(other);
}

void HostStreamBuffer::attachImageBuffer(ImagePtr image) {
    const MutexLock lock(m_lock);
    ++m_history.attachCount;
    m_image.swap(image);
}

// The call is only recorded; the image stays in place.
void HostStreamBuffer::release(int32_t status) {
    const MutexLock lock(m_lock);
    ++m_history.releaseCount;
    m_history.releaseStatus = status;
}

ImagePtr HostStreamBuffer::onReqBuffer() {
    // This is a copy made under the lock, so a setAllocator in the meantime does not disturb the
    // call. An empty one tests false.
    if (const Allocator allocator = countRequest()) {
        return allocator();
    }
    return m_streamInfo ? makeImage(m_streamInfo->width, m_streamInfo->height, m_streamInfo->format)
                        : nullptr;
}

HostStreamBuffer::Allocator HostStreamBuffer::countRequest() {
    const MutexLock lock(m_lock);
    ++m_history.requestCount;
    return m_allocator;
}

HostStreamBufferPtr makeStreamBuffer(StreamInfoPtr streamInfo, ImagePtr image) {
    return std::make_shared<HostStreamBuffer>(std::move(streamInfo), std::move(image));
}

HostStreamBufferPtr makeStreamBuffer(const StreamInfo& streamInfo, ImagePtr image) {
    return makeStreamBuffer(std::make_shared<StreamInfo>(streamInfo), std::move(image));
}

}  // namespace host

void StreamBufferUtils::notifyStreamBuffer(const StreamBufferPtr& buffer, bool flag, uint32_t frameNumber,
                                           int64_t timestamp) {
    // A null buffer or one of another class gives null and is passed over.
    if (auto* own = dynamic_cast<host::HostStreamBuffer*>(buffer.get())) {
        own->notify({flag, frameNumber, timestamp});
    }
}

}  // namespace qim
