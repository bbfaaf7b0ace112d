/*
 * Keeps a table of requests in hand and the images each one names, so that a caller can ask
 * whether an fd is still being worked on. take() makes an entry, add() extends it with buffers
 * acquired later, and note() shrinks or drops it as results go out, while letGo() and
 * letGoOfClient() drop entries without a result. They all share one table under m_lock, in which
 * the live entries lie in front of the spare ones.
 */
#include "host/plugins/adapter/Busy.h"

#include <algorithm>
#include <span>

#include <sys/stat.h>

#include "host/NeverDestroyed.h"

namespace qim::adapter {
namespace {

std::span<const int32_t> fdsOf(const DAKFrameBuffer& frame) {
    // first() does not check its count, so the clamp keeps a negative or too large fdNum within
    // the array. The span looks into `frame`, which must outlive it.
    return std::span(frame.fd).first(std::clamp<int32_t>(frame.fdNum, 0, DAK_MAX_PLANES));
}

// One result can answer for several requests, so the header and the frames both count.
bool names(const QIMResultInterface& result, uint64_t requestId) {
    return result.result.requestId == requestId ||
           std::any_of(result.frames.begin(), result.frames.end(),
                       [&](const QIMFrame& frame) { return frame.requestId == requestId; });
}

}  // namespace

std::optional<Busy::Image> Busy::identify(int32_t fd) {
    struct stat file {};
    if (fd < 0 || fstat(fd, &file) != 0) {
        return std::nullopt;
    }
    return Image{fd, file.st_dev, file.st_ino};
}

void Busy::appendImages(const std::vector<DAKFrameBuffer>& frames, std::vector<Image>& images) {
    for (const DAKFrameBuffer& frame : frames) {
        for (const int32_t fd : fdsOf(frame)) {
            // An fd that cannot be examined is left out, and the rest of the frame is still
            // recorded.
            if (const std::optional<Image> image = identify(fd)) {
                images.push_back(*image);
            }
        }
    }
}

bool Busy::isOf(const Taken& taken, const QIMRequestInterface& job) {
    return taken.context == job.request.clientContext && taken.callback == job.resultCallback;
}

void Busy::take(const QIMRequestInterface& job) {
    if (!m_isWatching) {
        return;
    }
    const MutexLock lock(m_lock);
    // With 2 live entries in a table of 3, the third is refilled; the table grows only when no
    // spare is left.
    if (m_liveCount == m_taken.size()) {
        m_taken.emplace_back();
    }
    Taken& taken = m_taken[m_liveCount++];
    taken.context = job.request.clientContext;
    taken.callback = job.resultCallback;
    taken.requestId = job.request.requestId;
    // A spare still lists the images of its last request.
    taken.images.clear();
    appendImages(job.request.inputFrame, taken.images);
    appendImages(job.request.outputFrame, taken.images);
}

void Busy::add(const QIMRequestInterface& job, const std::vector<DAKFrameBuffer>& frames) {
    if (!m_isWatching) {
        return;
    }
    const MutexLock lock(m_lock);
    for (size_t index = 0; index < m_liveCount; ++index) {
        Taken& taken = m_taken[index];
        if (isOf(taken, job) && taken.requestId == job.request.requestId) {
            appendImages(frames, taken.images);
        }
    }
}

void Busy::note(const QIMRequestInterface& job, const QIMResultInterface& result) {
    const DAKRequestParams& header = result.result;
    if (!m_isWatching || header.commandType == DAK_CMD_CALLBACK_SYNC) {
        return;
    }
    const MutexLock lock(m_lock);
    if (header.resultType == DAK_RESULT_TYPE_FINAL || header.resultType == DAK_RESULT_TYPE_ERROR) {
        dropIfLocked([&](const Taken& taken) { return isOf(taken, job) && names(result, taken.requestId); });
        return;
    }
    if (header.resultType != DAK_RESULT_TYPE_EARLY ||
        header.partialResultType != DAK_PARTIAL_RESULT_RELEASE_INPUT) {
        return;
    }
    for (size_t index = 0; index < m_liveCount; ++index) {
        Taken& taken = m_taken[index];
        if (!isOf(taken, job) || !names(result, taken.requestId)) {
            continue;
        }
        for (const QIMFrame& frame : result.frames) {
            const std::span<const int32_t> released = fdsOf(frame.frame);
            // Goes by the fd number alone. The entry itself stays, as its other images are in use
            // until a final or error result.
            std::erase_if(taken.images, [&](const Image& image) {
                return std::find(released.begin(), released.end(), image.fd) != released.end();
            });
        }
    }
}

void Busy::letGoOfClient(const void* context) {
    const MutexLock lock(m_lock);
    // Does not ask whether anybody watches, so entries from an earlier watch go too.
    dropIfLocked([&](const Taken& taken) { return taken.context == context; });
}

void Busy::letGo(const QIMRequestInterface& job) {
    const MutexLock lock(m_lock);
    dropIfLocked(
        [&](const Taken& taken) { return isOf(taken, job) && taken.requestId == job.request.requestId; });
}

template <typename Predicate>
void Busy::dropIfLocked(Predicate drops) {
    for (size_t index = 0; index < m_liveCount;) {
        if (drops(m_taken[index])) {
            // The last live entry takes the freed slot and has not been tested yet, so the index
            // stays. Dropping A from A, B, C leaves C, B live, and C is tested next.
            std::swap(m_taken[index], m_taken[--m_liveCount]);
        } else {
            ++index;
        }
    }
}

bool Busy::isWorkingOn(int32_t fd) const {
    const std::optional<Image> image = identify(fd);
    if (!image) {
        return false;
    }
    const MutexLock lock(m_lock);
    const std::span<const Taken> live = liveLocked();
    return std::any_of(live.begin(), live.end(), [&](const Taken& taken) {
        return std::find(taken.images.begin(), taken.images.end(), *image) != taken.images.end();
    });
}

Busy& busy() {
    return host::neverDestroyed<Busy>();
}

}  // namespace qim::adapter
