#include "host/CodecEngine.h"

#include <algorithm>
#include <utility>

namespace qim::host {
namespace {

thread_local const CodecEngine* engineOfThisThread = nullptr;

}  // namespace

void CodecEngine::setListener(const std::shared_ptr<MC2Client::McodecListener>& listener) {
    const MutexLock lock(m_lock);
    m_listener = listener;
}

void CodecEngine::setOutStream(const StreamInfoPtr& streamInfo) {
    const MutexLock lock(m_lock);
    m_outStream = streamInfo;
}

void CodecEngine::encode(ImagePtr image, uint64_t requestId, CodecFate fate) {
    const auto item = std::make_shared<Item>();
    const MutexLock lock(m_lock);
    m_items[requestId] = item;
    addLocked({CodecOp::ENCODE, requestId, fate, item, std::move(image)});
}

bool CodecEngine::decode(uint64_t requestId, CodecFate fate) {
    const MutexLock lock(m_lock);
    const auto entry = m_items.extract(requestId);
    if (entry) {
        addLocked({CodecOp::DECODE, requestId, fate, entry.mapped()});
    }
    return !entry.empty();
}

void CodecEngine::remove(uint64_t requestId) {
    const MutexLock lock(m_lock);
    m_items.erase(requestId);
}

bool CodecEngine::isReading(const ImageBuffer& image) const {
    const MutexLock lock(m_lock);
    return m_packing == &image || std::any_of(m_waiting.begin(), m_waiting.end(), [&](const Work& work) {
               return work.side == CodecOp::ENCODE && work.image.get() == &image;
           });
}

size_t CodecEngine::itemCount() const {
    const MutexLock lock(m_lock);
    return m_items.size();
}

bool CodecEngine::release(CodecOp side, uint64_t requestId, CodecFate fate) {
    const MutexLock lock(m_lock);
    for (Work& work : m_waiting) {
        if (work.side == side && work.requestId == requestId && work.fate == CodecFate::HOLD) {
            work.fate = fate;
            m_changed.notifyAll();
            return true;
        }
    }
    return false;
}

void CodecEngine::breakDown(CodecOp side) {
    const MutexLock lock(m_lock);
    m_items.clear();
    m_waiting.remove_if([](const Work& work) { return work.item != nullptr; });
    addLocked({side, MC2Client::FATAL_ERROR_ID, CodecFate::FAIL});
}

void CodecEngine::flush() {
    MutexLock lock(m_lock);
    m_items.clear();
    m_waiting.clear();
    // Called inside one of its own callbacks, the calling thread's work is one of those running.
    const int calling = engineOfThisThread == this ? 1 : 0;
    while (m_runningCount > calling) {
        m_changed.wait(lock);
    }
}

void CodecEngine::run(CodecOp side) {
    engineOfThisThread = this;
    while (std::optional<Work> work = begin(side)) {
        if (work->fate == CodecFate::BREAK_DOWN) {
            breakDown(side);
        } else if (side == CodecOp::ENCODE) {
            runEncode(*work);
        } else {
            runDecode(*work);
        }
        finish(*work);
    }
}

void CodecEngine::stop() {
    const MutexLock lock(m_lock);
    m_stopped = true;
    m_changed.notifyAll();
}

void CodecEngine::addLocked(Work work) {
    m_waiting.push_back(std::move(work));
    m_changed.notifyAll();
}

std::optional<CodecEngine::Work> CodecEngine::begin(CodecOp side) {
    const auto isReady = [side](const Work& work) {
        const bool awaitsEncoder = work.side == CodecOp::DECODE && work.item && !work.item->settled;
        return work.side == side && work.fate != CodecFate::HOLD && !awaitsEncoder;
    };
    MutexLock lock(m_lock);
    while (!m_stopped) {
        const auto ready = std::find_if(m_waiting.begin(), m_waiting.end(), isReady);
        if (ready != m_waiting.end()) {
            Work work = std::move(*ready);
            m_waiting.erase(ready);
            ++m_runningCount;
            if (side == CodecOp::ENCODE) {
                m_packing = work.image.get();
            }
            return work;
        }
        m_changed.wait(lock);
    }
    return std::nullopt;
}

void CodecEngine::finish(const Work& work) {
    const MutexLock lock(m_lock);
    if (work.side == CodecOp::ENCODE) {
        m_packing = nullptr;
    }
    if (work.item) {
        work.item->settled = true;
    }
    --m_runningCount;
    m_changed.notifyAll();
}

void CodecEngine::runEncode(Work& work) {
    if (work.fate != CodecFate::FAIL) {
        work.item->picture = PackedPicture::pack(std::exchange(work.image, nullptr));
    }
    {
        const MutexLock lock(m_lock);
        m_packing = nullptr;  // Also in finish(), for work that never gets here.
    }
    const bool succeeded = work.item && work.item->picture;
    if (!succeeded) {
        remove(work.requestId);
    }
    if (const auto target = listener()) {
        succeeded ? target->onEncodeWorkDone(work.requestId) : target->onEncodeError(work.requestId);
    }
}

void CodecEngine::runDecode(const Work& work) {
    const bool imageLost = work.fate == CodecFate::LOSE_IMAGE;
    ImagePtr image;
    if (work.fate != CodecFate::FAIL && !imageLost && work.item->picture) {
        image = work.item->picture->unpack(outStream());
    }
    if (const auto target = listener()) {
        image || imageLost ? target->onDecodeWorkDone(work.requestId, std::move(image))
                           : target->onDecodeError(work.requestId);
    }
}

std::shared_ptr<MC2Client::McodecListener> CodecEngine::listener() const {
    const MutexLock lock(m_lock);
    return m_listener.lock();
}

StreamInfoPtr CodecEngine::outStream() const {
    const MutexLock lock(m_lock);
    return m_outStream;
}

}  // namespace qim::host
