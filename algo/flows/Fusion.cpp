/*
 * Pairs up fusion requests in order of arrival and submits both once the second is there. The pair
 * list holds one entry while a request waits and two once the pair has been dealt with, and the
 * other methods read the state from that size. The request lock guards the list throughout, and
 * each request that cannot be submitted gets an error result of its own.
 */
#include "algo/flows/Fusion.h"

#include <algorithm>

#include "algo/dak/FrameRecords.h"
#include "common/ImageAccess.h"
#include "common/Log.h"

namespace qim {
namespace {

// The buffer type says which request of the pair an image belongs to.
constexpr std::array kBufferTypeByPlace = {DAK_BUFFER_TYPE_MAIN, DAK_BUFFER_TYPE_SUB};

// Lists the inputs of both requests in one go: those of the first are marked MAIN, those of the
// second SUB.
Frames describeInputs(const RequestList& pair) {
    Frames frames;
    for (size_t place = 0; place < pair.size(); ++place) {
        for (const StreamBufferPtr& input : pair[place]->inputBuffers) {
            const ImagePtr image = imageOf(input);
            QIM_LOGD("planeNum.size %d", ImageBufferUtils::getNumberOfPlanes(image->getFormat()));
            frames.push_back(describeRawInput(image, kBufferTypeByPlace[place], "FusionRawInputImage"));
        }
    }
    return frames;
}

DAKFrameBuffer describeOutput(const ImagePtr& image, DAK_BUFFER_TYPE bufferType) {
    const ScopedImageLock lock(image, kAlgoLockUser);
    DAKFrameBuffer frame = describeImage(image);
    // Overrides what describeImage filled in, so an output goes out as RAW16 with a stride equal
    // to its width.
    frame.format = DAK_FORMAT_RAW16;
    frame.stride[0] = frame.width;
    frame.bufferType = bufferType;
    printAlgoFrame(image->getNativeHandle(), frame, "FusionRawOutImage");
    return frame;
}

}  // namespace

bool Fusion::processFusionRequest(const RequestPtr& request) {
    if (m_fusionCaptureInfo.size() == kPairSize) {
        m_fusionCaptureInfo.clear();
    }
    const bool isComplete = m_submitter.checkInputs(*request) && m_submitter.checkOutputs(*request);
    // The null keeps the count right. If the first request is incomplete, the second meets the
    // null and fails, instead of waiting and being fused with the first request of the next pair.
    m_fusionCaptureInfo.push_back(isComplete ? request : nullptr);
    if (m_fusionCaptureInfo.size() < kPairSize) {
        if (isComplete) {
            m_pending.setOwnerLocked(request->requestId, AnswerOwner::PAIR);
        }
    } else {
        QIM_LOGE("m_fusionCaptureInfo size(%d)", asInt(m_fusionCaptureInfo.size()));
        // Ownership moves from PAIR to RESULT before anything is submitted or failed, because from
        // here on a result answers each request.
        for (const RequestPtr& paired : m_fusionCaptureInfo) {
            if (paired) {
                m_pending.setOwnerLocked(paired->requestId, AnswerOwner::RESULT);
            }
        }
        if (isOneOf(nullptr, m_fusionCaptureInfo)) {
            failPair();
        } else {
            submitPair();
        }
    }
    // An incomplete request gets its error here. failPair skips its null place, so it is not
    // answered twice.
    return isComplete || m_results.sendErrorResult(request->requestId);
}

void Fusion::submitPair() {
    std::vector<void*> staticMetadata;
    for (const RequestPtr& request : m_fusionCaptureInfo) {
        if (!request->physicalCameraIds.empty()) {
            staticMetadata.push_back(m_context.getStaticMetadata(request->physicalCameraIds.front()).get());
        }
    }
    const Frames inputFrames = describeInputs(m_fusionCaptureInfo);

    for (size_t place = 0; place < kPairSize; ++place) {
        const Request& request = *m_fusionCaptureInfo[place];
        QIMRequestInterface fused = m_submitter.makeProcessRequest(request, DAK_REQUEST_TYPE_CAPTURE);
        fused.request.nodeSceneNames.clear();
        fused.request.algoNames = request.rawAlgoNames;
        fused.request.inputFrame = inputFrames;
        for (const StreamBufferPtr& output : request.outputBuffers) {
            fused.request.outputFrame.push_back(describeOutput(imageOf(output), kBufferTypeByPlace[place]));
        }
        if (m_submitter.addStaticMetadata(request, fused)) {
            fused.adapterMetadata.staticMetadataList = staticMetadata;
        }
        // Each half is submitted by itself, so a refusal fails only the request it concerns.
        if (!m_submitter.trySubmit(fused)) {
            QIM_LOGE("submit dak fail %d", fused.request.requestType);
            m_results.sendErrorResult(request.requestId);
        }
    }
}

void Fusion::failPair() {
    for (const RequestPtr& request : m_fusionCaptureInfo) {
        if (request) {
            QIM_LOGE("request(%d) node(%d) fusion partner invalid", request->requestId, m_context.nodeId());
            m_results.sendErrorResult(request->requestId);
        }
    }
}

bool Fusion::holdsLocked(uint64_t requestId) const {
    return m_fusionCaptureInfo.size() < kPairSize && !m_fusionCaptureInfo.empty() &&
           m_fusionCaptureInfo.front() && m_fusionCaptureInfo.front()->requestId == requestId;
}

void Fusion::flushLocked() {
    // A whole pair has already been submitted or failed, so nothing in it is waiting.
    if (m_fusionCaptureInfo.size() == kPairSize) {
        return;
    }
    RequestList stillHeld;
    for (RequestPtr& held : m_fusionCaptureInfo) {
        // Drops a held request that is no longer pending, and a null place as well, so the next
        // request begins a new pair.
        if (held && m_pending.findLocked(held->requestId)) {
            stillHeld.push_back(std::move(held));
        }
    }
    m_fusionCaptureInfo = std::move(stillHeld);
}

}  // namespace qim
