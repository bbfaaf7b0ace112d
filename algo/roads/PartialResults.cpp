#include "algo/roads/PartialResults.h"

#include <optional>
#include <utility>

#include "algo/dak/FrameRecords.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/StreamIds.h"

namespace qim {

void PartialResults::deferReleases(uint32_t frameNumber) {
    const MutexLock lock(m_earlyReleaseLock);
    m_earlyReleaseMap.try_emplace(frameNumber);
}

void PartialResults::deliver(const QIMResultInterface& result) {
    QIM_LOGD("dak partialResultType %d", result.result.partialResultType);
    const RequestLock lock(m_pending);
    const RequestPtr request = findLastNamedLocked(result);
    if (!request) {
        return;
    }
    switch (result.result.partialResultType) {
        case DAK_PARTIAL_RESULT_FRAME_SELECT:
            m_merger.noteFrameSelectionLocked(result.frames.front().requestId);
            reportSelection(result, *request);
            releaseDeferred(request->frameNumber);
            break;
        case DAK_PARTIAL_RESULT_IMAGE_ECHO:
            reportSelection(result, *request);
            break;
        case DAK_PARTIAL_RESULT_RELEASE_INPUT:
            if (!defer(result, request->frameNumber)) {
                for (const QIMFrame& frame : result.frames) {
                    releaseNow(frame);
                }
            }
            break;
        default:
            break;
    }
}

RequestPtr PartialResults::findLastNamedLocked(const QIMResultInterface& result) const {
    const auto logNotFound = [&](uint64_t requestId) {
        QIM_LOGE(
            "ALGO_NAME(%s) DAK_RESULT_TYPE_EARLY: the requestID %u could not be found in RequestDataQueue!!",
            m_context.algoName(), asInt(requestId));
    };
    RequestPtr last;
    for (const QIMFrame& frame : result.frames) {
        if (RequestPtr request = m_pending.findLocked(frame.requestId)) {
            last = std::move(request);
        } else {
            logNotFound(frame.requestId);
        }
    }
    if (last) {
        return last;
    }
    if (isFlushingOrIdle(m_state.getState())) {
        QIM_LOGW("can't find reqData in m_requestDataQueue.");
    } else {
        logNotFound(result.frames.empty() ? 0 : result.frames.back().requestId);
    }
    return nullptr;
}

void PartialResults::reportSelection(const QIMResultInterface& result, const Request& request) const {
    QIM_LOGD("result frames size(%d)", asInt(result.frames.size()));
    const bool isEcho = result.result.partialResultType == DAK_PARTIAL_RESULT_IMAGE_ECHO;
    for (const QIMFrame& frame : result.frames) {
        for (const int32_t fd : fdsOf(frame.frame)) {
            if (const auto index = findInput(request, fd)) {
                const StreamBufferPtr& input = request.inputBuffers[*index];
                QIM_LOGD("frameSelect result for fd(%d), requestId(%d), stream(%s)", fd,
                         asInt(result.frames.back().requestId), StreamIdToString(streamIdOf(input)));
                reportSelectedInput(request, input, isEcho);
            }
        }
    }
}

void PartialResults::releaseDeferred(uint32_t frameNumber) {
    const MutexLock lock(m_earlyReleaseLock);
    const auto deferred = m_earlyReleaseMap.find(frameNumber);
    if (deferred == m_earlyReleaseMap.end()) {
        return;
    }
    for (const auto& [requestId, fds] : deferred->second) {
        const RequestPtr request = m_pending.findLocked(requestId);
        if (!request) {
            continue;
        }
        for (const int32_t fd : fds) {
            while (StreamBufferPtr input = m_handBack.releaseInputLocked(request, fd).input) {
                m_handBack.announceReleased(*request, {std::move(input)});
            }
        }
    }
    QIM_LOGD("erase earlyReleaseReq in map frameNumber(%d)", frameNumber);
    m_earlyReleaseMap.erase(deferred);
}

bool PartialResults::defer(const QIMResultInterface& result, uint32_t frameNumber) {
    const MutexLock lock(m_earlyReleaseLock);
    const auto deferred = m_earlyReleaseMap.find(frameNumber);
    if (deferred == m_earlyReleaseMap.end()) {
        return false;
    }
    QIM_LOGD("Defrered Release buffer fd size:(%d) for requestId(%d)", asInt(result.frames.size()),
             asInt(result.frames.front().requestId));
    for (const QIMFrame& frame : result.frames) {
        std::vector<int32_t>& fds = deferred->second[static_cast<uint32_t>(frame.requestId)];
        for (const int32_t fd : fdsOf(frame.frame)) {
            fds.push_back(fd);
        }
    }
    return true;
}

void PartialResults::releaseNow(const QIMFrame& frame) {
    const RequestPtr request = m_pending.findLocked(frame.requestId);
    if (!request) {
        QIM_LOGE(
            "ALGO_NAME(%s) DAK_RESULT_TYPE_EARLYL: the requestID %u could not be found in RequestDataQueue!!",
            m_context.algoName(), asInt(frame.requestId));
        return;
    }
    QIM_LOGD("PartialResult for early buffer callback requestId(%d)", request->requestId);
    StreamBufferList released;
    for (const int32_t fd : fdsOf(frame.frame)) {
        HandBack::EarlyRelease release = m_handBack.releaseInputLocked(request, fd);
        if (release.input) {
            released.push_back(std::move(release.input));
        } else if (!release.isLent && !request->inputBuffers.empty()) {
            logUnmatchedFd(*request, fd);
        }
    }
    // Once for each release, also when all that it names stays lent.
    m_handBack.announceReleased(*request, std::move(released));
}

void PartialResults::logUnmatchedFd(const Request& request, int32_t fd) const {
    QIM_LOGD("[matchFd](%s) requestId(%d) can't match algo fd:(%d)", m_context.algoName(), request.requestId,
             fd);
    const int count = asInt(request.inputBuffers.size());
    for (int i = 0; i < count; ++i) {
        const StreamBufferPtr& input = request.inputBuffers[i];
        if (const ImagePtr image = imageOf(input)) {
            QIM_LOGD("\t[matchFd] qim fd1(%d) fd2(%d) at inBufferList[%d/%d]", fdOf(image).value_or(-1),
                     handleWordOf(image, 1).value_or(-1), i, count);
        } else if (input) {
            QIM_LOGD("\t[matchFd] NULL imgBuf at inBufferList[%d/%d]", i, count);
        } else {
            QIM_LOGD("\t[matchFd] NULL buf at inBufferList[%d/%d]", i, count);
        }
    }
}

}  // namespace qim
