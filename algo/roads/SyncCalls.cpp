/*
 * Fills in output images while the adapter waits for its call to return. Each record names an
 * output by index; the output is looked up, its image is requested, and the image's data is
 * written into the record. The request lock is held for the lookups and the attaching, but not
 * while the framework is asked for the image.
 */
#include "algo/roads/SyncCalls.h"

#include "common/ImageAccess.h"
#include "common/Log.h"

namespace qim {

void SyncCalls::doAlgoCallbackSync(QIMResultInterface* call) {
    if (call == nullptr) {
        QIM_LOGE("dakResult is null!");
    } else if (call->result.callbackName == DAK_NAME_ACQUIRE_BUFFER) {
        requestStreamBuffer(call->result);
    } else {
        QIM_LOGD("Unsupport callback command: %s", call->result.callbackName.c_str());
    }
}

void SyncCalls::requestStreamBuffer(DAKRequestParams& call) {
    const auto mainRequest = call.extraMap.find(DAK_KEY_REQUEST_ID);
    if (mainRequest == call.extraMap.end()) {
        QIM_LOGE("Failed to find mainReqId for curReqId %lu", call.requestId);
        return;
    }
    // Two ids are in play: this one finds the pending request and its outputs, while
    // call.requestId names the job that the loan is booked on.
    const auto requestId = static_cast<uint32_t>(mainRequest->second.value);
    for (size_t i = 0; i < call.outputFrame.size(); ++i) {
        DAKFrameBuffer& record = call.outputFrame[i];
        const auto index = record.extraMap.find(DAK_KEY_OUT_BUFFER_INDEX);
        if (index == record.extraMap.end()) {
            QIM_LOGW("Failed to find outBufferIndex for reqId %u, outputFrame %d", requestId, asInt(i));
            record.fd[0] = -1;
            // A failed record does not end the loop, so the others can still be served.
            continue;
        }
        QIM_LOGD("[DAK HBM] reqId:[%u/%lu] outBufferIndex:%ld", requestId, call.requestId,
                 index->second.value);
        if (!acquire(call.requestId, requestId, index->second.value, record)) {
            record.fd[0] = -1;
        }
    }
}

bool SyncCalls::acquire(uint64_t jobId, uint32_t requestId, int64_t index, DAKFrameBuffer& record) {
    StreamBufferPtr output;
    {
        const RequestLock lock(m_pending);
        output = findOutputLocked(requestId, index);
    }
    if (!output) {
        return false;
    }
    // The framework may take long to find an image, and the request may be answered meanwhile.
    const ImagePtr image = output->onReqBuffer();
    if (!image) {
        QIM_LOGW("onReqBuffer failed! reqId %u, outBufferIndex %ld", requestId, index);
        return false;
    }
    const RequestLock lock(m_pending);
    // The lookup is repeated because the lock was released. It fails if a flush has begun or the
    // request is gone, and the comparison also rejects another buffer now found under the same id
    // and index.
    if (findOutputLocked(requestId, index) != output) {
        return false;
    }
    attachOutputImageLocked(m_hooks, m_pending.findLocked(requestId), index, image, record);
    // An image without an fd is still attached and counts as served, but no loan is recorded for
    // it.
    if (const std::optional<int32_t> fd = fdOf(image)) {
        m_loans.lendMoreToAdapter(jobId, {&*fd, 1});
    }
    return true;
}

StreamBufferPtr SyncCalls::findOutputLocked(uint32_t requestId, int64_t index) const {
    // As acquire() comes through here twice, a flush that starts while the image is being fetched
    // is refused as well.
    if (m_state.getState() == ALGO_ENTRANCE_STATE_FLUSHING) {
        QIM_LOGW("Refuse to allocate buffer during FLUSHING! reqId:%u", requestId);
        return nullptr;
    }
    StreamBufferPtr output = m_pending.findStreamBufferLocked(requestId, index);
    if (!output) {
        QIM_LOGW("Cannot find StreamBuffer for reqId %u, outBufferIndex %ld", requestId, index);
    }
    return output;
}

}  // namespace qim
