// Stream buffers that remember what the library has done with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "common/Mutex.h"
#include "platform/StreamBuffer.h"

namespace qim::host {

class QIM_EXPORT HostStreamBuffer final : public StreamBuffer {
public:
    // The arguments of StreamBufferUtils::notifyStreamBuffer.
    struct Notice {
        bool flag = false;
        uint32_t frameNumber = 0;
        int64_t timestamp = 0;

        bool operator==(const Notice&) const = default;
    };

    struct History {
        size_t releaseCount = 0;
        std::optional<int32_t> releaseStatus;  // The latest.
        size_t attachCount = 0;
        size_t requestCount = 0;  // Calls of onReqBuffer, also one that has not returned yet.
        size_t noticeCount = 0;
        std::optional<Notice> notice;  // The latest.
    };

    using Allocator = std::function<ImagePtr()>;

    HostStreamBuffer(StreamInfoPtr streamInfo, ImagePtr image);

    History history() const;
    size_t releaseCount() const { return history().releaseCount; }

    // Answers onReqBuffer, which otherwise makes an image of the stream's size and format. It runs
    // without any lock, so it may block.
    void setAllocator(Allocator allocator);

    void notify(const Notice& notice);

    ImagePtr getImageBuffer() const override;
    void setImageBuffer(const ImagePtr& image) override;
    void attachImageBuffer(ImagePtr image) override;
    StreamInfoPtr getStreamInfo() const override { return m_streamInfo; }
    void release(int32_t status) override;
    ImagePtr onReqBuffer() override;

private:
    Allocator countRequest();

    const StreamInfoPtr m_streamInfo;

    mutable Mutex m_lock;
    ImagePtr m_image GUARDED_BY(m_lock);
    Allocator m_allocator GUARDED_BY(m_lock);
    History m_history GUARDED_BY(m_lock);
};

using HostStreamBufferPtr = std::shared_ptr<HostStreamBuffer>;

// Without an image it is an output that asks for one when the time comes.
QIM_EXPORT HostStreamBufferPtr makeStreamBuffer(StreamInfoPtr streamInfo, ImagePtr image = nullptr);
QIM_EXPORT HostStreamBufferPtr makeStreamBuffer(const StreamInfo& streamInfo, ImagePtr image = nullptr);

}  // namespace qim::host
