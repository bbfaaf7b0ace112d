/*
 * Returns a request's buffers by three routes: all at once for a final answer, one input at a time
 * when the algorithm is done with it, or the bare image once the codec has its copy. Each route
 * calls the unlocking hook before it gives anything up, and the two early ones first ask m_loans
 * whether the image is still borrowed. releaseAll leaves that check to its caller, who can use
 * isLent.
 */
#include "algo/core/HandBack.h"

#include "common/ImageAccess.h"
#include "common/Log.h"
#include "common/Watchdog.h"
#include "config/StreamIds.h"

namespace qim {
namespace {

void appendImage(const StreamBufferPtr& buffer, std::vector<int32_t>& fds) {
    if (const std::optional<int32_t> fd = fdOf(imageOf(buffer))) {
        fds.push_back(*fd);
    }
}

}  // namespace

void HandBack::appendImagesOf(const Request& request, std::vector<int32_t>& fds) {
    for (const StreamBufferPtr& input : request.inputBuffers) {
        appendImage(input, fds);
    }
    for (const StreamBufferPtr& output : request.outputBuffers) {
        appendImage(output, fds);
    }
}

bool HandBack::isLent(const Request& request) const {
    std::vector<int32_t> fds;
    appendImagesOf(request, fds);
    return m_loans.isLent(fds);
}

void HandBack::releaseAll(const RequestPtr& request) const {
    // The hook takes the buffer's index, so null entries are skipped but keep their place.
    // Unlocking comes first because release hands the buffer back.
    for (size_t i = 0; i < request->inputBuffers.size(); ++i) {
        if (const StreamBufferPtr& input = request->inputBuffers[i]) {
            m_hooks.inImgBufNeedLock(request, i);
            input->release(0);
        }
    }
    for (size_t i = 0; i < request->outputBuffers.size(); ++i) {
        if (const StreamBufferPtr& output = request->outputBuffers[i]) {
            m_hooks.outImgBufNeedLock(request, i);
            output->release(0);
        }
    }
}

void HandBack::answer(const Request& request, IAlgoEntrance::ResultStatus status) const {
    notifyFramework(request, status);
}

void HandBack::answerFlushed(const RequestPtr& request) const {
    // Copied before the callback, so that the log below does not read the request after it.
    const uint32_t requestId = request->requestId;
    const uint32_t frameNumber = request->frameNumber;
    m_hooks.flushUnlockProcess(request);
    {
        const Watchdog watchdog(QIMTIMER_FLUSH_WATCHDOG, requestId, [requestId] {
            QIM_LOGF("flushSwReqTimerTimeout:reqId(%u), time(%d ms)", requestId, Watchdog::kTimeoutMs);
        });
        notifyFramework(*request, IAlgoEntrance::STATUS_FAILED);
    }
    QIM_LOGD("flush algoE(%s) [req:%d][frame:%d]", m_context.displayName(), requestId, frameNumber);
}

HandBack::EarlyRelease HandBack::releaseInputLocked(const RequestPtr& request, int32_t fd) const {
    const std::optional<size_t> index = findInput(*request, fd);
    if (!index) {
        return {};
    }
    if (m_loans.isLent({&fd, 1})) {
        QIM_LOGD("req:%u keeps its input fd(%d) while it is lent", request->requestId, fd);
        return {.isLent = true};
    }
    QIM_LOGD("Release buffer fd:(%d) for requestId(%d)", fd, request->requestId);
    // Must come before removeInput, after which this index names another buffer or none. The
    // removal in turn keeps releaseAll from releasing the input a second time.
    m_hooks.inImgBufNeedLock(request, *index);
    StreamBufferPtr input = removeInput(*request, *index);
    input->release(0);
    return {.input = std::move(input)};
}

void HandBack::announceReleased(const Request& request, StreamBufferList released) const {
    notifyFramework(request, IAlgoEntrance::STATUS_BUFFERS_RELEASED, std::move(released));
}

void HandBack::detachEncodedInputsLocked(const RequestPtr& request) const {
    const auto requestId = static_cast<uint64_t>(request->requestId);
    for (size_t i = 0; i < request->inputBuffers.size(); ++i) {
        const StreamBufferPtr& input = request->inputBuffers[i];
        const StreamInfoPtr stream = streamInfoOf(input);
        if (!stream) {
            QIM_LOGW("streamInfo is null for request %llu idx(%d), skip release", asLlu(requestId), asInt(i));
            continue;
        }
        if (isInternalMaskEn(stream->streamId, SAT_MASK)) {
            continue;
        }
        const std::optional<int32_t> fd = fdOf(imageOf(input));
        const std::span<const int32_t> fds = fd ? std::span(&*fd, 1) : std::span<const int32_t>();
        // The request's own loan ends first; otherwise isLent would find it and keep the input. If
        // fd 7 is lent to this job and to another borrower, ending this loan leaves it lent, so
        // the input stays.
        m_loans.endJobLoanOf(requestId, fds);
        if (m_loans.isLent(fds)) {
            QIM_LOGD("req:%llu keeps its encoded input idx(%d) while it is lent", asLlu(requestId), asInt(i));
            continue;
        }
        m_hooks.inImgBufNeedLock(request, i);
        // Only the image is detached: the buffer stays in the list, so the loop's indexes hold and
        // releaseAll still finds it.
        input->setImageBuffer(nullptr);
        QIM_LOGD("Cleared inBufferList for request %llu idx(%d)", asLlu(requestId), asInt(i));
    }
}

// Makes no callback, unlike answerFlushed, which uses the same hook.
void HandBack::unlockDropped(const RequestList& dropped) const {
    for (const RequestPtr& request : dropped) {
        m_hooks.flushUnlockProcess(request);
    }
}

}  // namespace qim
