#include "algo/roads/FinalResults.h"

#include "algo/flows/VideoSnapshot.h"
#include "algo/roads/MasterStream.h"
#include "common/AtraceGuard.h"
#include "common/Log.h"
#include "config/VendorTags.h"

namespace qim {

void FinalResults::deliver(QIMResultInterface& result, const std::atomic<bool>& keepWaiting) {
    {
        const RequestLock lock(m_pending);
        const size_t named = result.frames.size();
        m_superMoon.processSuperMoonResult(result);
        if (named > 0 && result.frames.empty()) {
            return;  // Its requests are answered with their capture.
        }
        if (answerIfReturnedLocked(result)) {
            return;
        }
    }
    QIM_LOGD("req:%llu waits for its images to come back", asLlu(result.frames.front().requestId));
    while (m_loans.waitUntilReturned(m_namedImages, keepWaiting)) {
        const RequestLock lock(m_pending);
        if (answerIfReturnedLocked(result)) {
            return;
        }
    }
    QIM_LOGW("req:%llu is not answered: the entrance ends while its images are lent",
             asLlu(result.frames.front().requestId));
}

bool FinalResults::answerIfReturnedLocked(const QIMResultInterface& result) {
    findImagesNamedLocked(result);
    if (m_loans.isLent(m_namedImages)) {
        return false;
    }
    answerLocked(result);
    return true;
}

void FinalResults::findImagesNamedLocked(const QIMResultInterface& result) {
    m_namedImages.clear();
    for (const QIMFrame& frame : result.frames) {
        if (const RequestPtr request = m_pending.findLocked(frame.requestId)) {
            HandBack::appendImagesOf(*request, m_namedImages);
        }
    }
}

void FinalResults::answerLocked(const QIMResultInterface& result) {
    if (result.result.resultType == DAK_RESULT_TYPE_FINAL) {
        m_merger.handleAlgoResultMeta();
    }
    for (const QIMFrame& frame : result.frames) {
        const bool wasFlushed = m_pending.wasFlushedLocked(frame.requestId);
        if (const RequestPtr request = m_pending.takeLocked(frame.requestId)) {
            if (wasFlushed) {
                // A flush has decided its end, and left it here only until its images came back.
                m_decoder.finishLocked(frame.requestId);
                m_handBack.answerFlushed(request);
                continue;
            }
            // However it got past the decoder, a success without its picture is none.
            complete(request, m_decoder.finishLocked(frame.requestId) ? result.result.resultType
                                                                      : DAK_RESULT_TYPE_ERROR);
        } else {
            QIM_LOGE(
                "ALGO_NAME(%s) DAK_RESULT_TYPE_FINAL: the requestID %u could not be found in "
                "RequestDataQueue!!",
                m_context.algoName(), asInt(frame.requestId));
        }
    }
}

void FinalResults::complete(const RequestPtr& request, DAK_RESULT_TYPE type) {
    announce(*request, type);
    copyVssOutputs(m_context, *request);
    const bool isPacked = m_jpgPackUtil == nullptr || packJpeg(*request);
    m_handBack.releaseAll(request);
    if (m_context.isTestMode()) {
        recommendMasterForTest(m_context, *request);
    }
    if (m_context.nodeId() == RTYP_NODE) {
        handOverMasterStream(m_context, *request);
    } else if (m_context.nodeId() == YUVPROC_NODE) {
        logPackType(*request);
    }
    // The framework waits for a frame to make the quick preview from, also when the algorithm chose none.
    if (type == DAK_RESULT_TYPE_ERROR && isImageEcho(*request) && !request->inputBuffers.empty()) {
        reportSelectedInput(*request, request->inputBuffers.front(), true);
    }
    const bool succeeded = type == DAK_RESULT_TYPE_FINAL && isPacked;
    m_handBack.answer(*request, succeeded ? IAlgoEntrance::STATUS_SUCCEEDED : IAlgoEntrance::STATUS_FAILED);
}

void FinalResults::announce(const Request& request, DAK_RESULT_TYPE type) const {
    {
        const AtraceGuard moment(m_context.atraceDetail(), "processResult",
                                 "QIM receive req from Algo | reqNum: ", request.requestId,
                                 " ,nodeId: ", m_context.nodeId(), " ,status: ", type);
    }
    QIM_LOGD("[reqId:%d][frame:%d] ALGO_NAME(%s) nodeType(%d) outNum(%d) result.result.resultType(%d)",
             request.requestId, request.frameNumber, m_context.algoName(), m_context.nodeId(),
             asInt(request.outputBuffers.size()), type);
}

bool FinalResults::packJpeg(const Request& request) const {
    bool failed = false;
    const int32_t size = m_jpgPackUtil->processJpegPack(request.inputBuffers, request.outputBuffers,
                                                        request.settings, &failed);
    QIM_LOGD("processJpegPack return %d", size);
    return !failed;
}

void FinalResults::logPackType(const Request& request) const {
    const TagAccess& tags = m_context.tags();
    if (tags.locate(QIM_PARAMETER_PACK_TYPE) == 0) {
        QIM_LOGE("query refocusParamters tag failed");
    } else if (const auto packType = tags.read<int32_t>(request.halMeta, QIM_PARAMETER_PACK_TYPE)) {
        QIM_LOGD("JpgPackType is %d", *packType);
    }
}

}  // namespace qim
