// Reaching into the framework's buffers, any link of which may be missing.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/StreamBuffer.h"

namespace qim {

inline ImagePtr imageOf(const StreamBufferPtr& buffer) {
    return buffer ? buffer->getImageBuffer() : nullptr;
}

inline StreamInfoPtr streamInfoOf(const StreamBufferPtr& buffer) {
    return buffer ? buffer->getStreamInfo() : nullptr;
}

// 0, which names no stream, when the buffer has none.
inline uint64_t streamIdOf(const StreamBufferPtr& buffer) {
    const StreamInfoPtr info = streamInfoOf(buffer);
    return info ? info->streamId : 0;
}

// The data word of the image's native handle that lies `offset` words behind its fd.
inline std::optional<int32_t> handleWordOf(const ImagePtr& image, size_t offset) {
    const NativeHandle* handle = image ? image->getNativeHandle() : nullptr;
    if (handle == nullptr) {
        return std::nullopt;
    }
    const size_t index = static_cast<uint32_t>(image->getFdIndex()) + offset;
    return index < handle->words().size() ? std::optional(handle->words()[index]) : std::nullopt;
}

inline std::optional<int32_t> fdOf(const ImagePtr& image) {
    return handleWordOf(image, 0);
}

// Keeps an image, which must exist, locked for a scope.
class ScopedImageLock {
public:
    ScopedImageLock(ImagePtr image, const char* user) : m_image(std::move(image)), m_user(user) {
        m_image->lock(m_user, false);
    }

    ~ScopedImageLock() { m_image->unlock(m_user, false); }

    ScopedImageLock(const ScopedImageLock&) = delete;
    ScopedImageLock& operator=(const ScopedImageLock&) = delete;

private:
    const ImagePtr m_image;
    const char* const m_user;
};

}  // namespace qim
