#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>

#include "common/Mutex.h"
#include "host/Codec.h"
#include "host/PackedPicture.h"

namespace qim::host {

// A codec client's work and data. The client's threads share it, so that the client may end on one of them.
// A side is CodecOp::ENCODE or CodecOp::DECODE.
class CodecEngine {
public:
    void setListener(const std::shared_ptr<MC2Client::McodecListener>& listener) EXCLUDES(m_lock);
    void setOutStream(const StreamInfoPtr& streamInfo) EXCLUDES(m_lock);

    void encode(ImagePtr image, uint64_t requestId, CodecFate fate) EXCLUDES(m_lock);
    bool decode(uint64_t requestId, CodecFate fate) EXCLUDES(m_lock);
    void remove(uint64_t requestId) EXCLUDES(m_lock);
    size_t itemCount() const EXCLUDES(m_lock);
    // Whether the image is still to be read, or is being read, by an encode.
    bool isReading(const ImageBuffer& image) const EXCLUDES(m_lock);

    bool release(CodecOp side, uint64_t requestId, CodecFate fate) EXCLUDES(m_lock);
    void breakDown(CodecOp side) EXCLUDES(m_lock);

    // Drops all work and data, and waits for the callbacks under way unless it is called from one.
    void flush() EXCLUDES(m_lock);

    // The body of one side's thread, until stop().
    void run(CodecOp side) EXCLUDES(m_lock);
    void stop() EXCLUDES(m_lock);

private:
    // The encoder's thread alone touches the picture until it sets `settled`, which it does under m_lock.
    struct Item {
        std::optional<PackedPicture> picture;
        bool settled = false;
    };

    struct Work {
        CodecOp side = CodecOp::ENCODE;
        uint64_t requestId = 0;
        CodecFate fate = CodecFate::PROCEED;
        std::shared_ptr<Item> item{};  // Null in the report of a fatal error.
        ImagePtr image{};
    };

    void addLocked(Work work) REQUIRES(m_lock);
    std::optional<Work> begin(CodecOp side) EXCLUDES(m_lock);
    void finish(const Work& work) EXCLUDES(m_lock);
    void runEncode(Work& work) EXCLUDES(m_lock);
    void runDecode(const Work& work) EXCLUDES(m_lock);
    std::shared_ptr<MC2Client::McodecListener> listener() const EXCLUDES(m_lock);
    StreamInfoPtr outStream() const EXCLUDES(m_lock);

    mutable Mutex m_lock;
    Condition m_changed;
    std::weak_ptr<MC2Client::McodecListener> m_listener GUARDED_BY(m_lock);
    StreamInfoPtr m_outStream GUARDED_BY(m_lock);
    std::list<Work> m_waiting GUARDED_BY(m_lock);
    std::map<uint64_t, std::shared_ptr<Item>> m_items GUARDED_BY(m_lock);
    int m_runningCount GUARDED_BY(m_lock) = 0;
    const ImageBuffer* m_packing GUARDED_BY(m_lock) = nullptr;  // The encoder's picture, while it reads it.
    bool m_stopped GUARDED_BY(m_lock) = false;
};

}  // namespace qim::host
