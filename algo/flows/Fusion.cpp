#include "algo/flows/Fusion.h"

#include <algorithm>
#include <utility>

#include "algo/dak/FrameRecords.h"
#include "common/ImageAccess.h"
#include "common/Log.h"

namespace qim {
namespace {

// The buffer type says which request of the pair an image belongs to.
constexpr std::array kBufferTypeByPlace = {DAK_BUFFER_TYPE_MAIN, DAK_BUFFER_TYPE_SUB};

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
    m_fusionCaptureInfo.push_back(isComplete ? request : nullptr);
    if (m_fusionCaptureInfo.size() == kPairSize) {
        QIM_LOGE("m_fusionCaptureInfo size(%d)", asInt(m_fusionCaptureInfo.size()));
        if (isOneOf(nullptr, m_fusionCaptureInfo)) {
            failPair();
        } else {
            submitPair();
        }
    }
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
    SubmittedPair& submitted = m_submittedPairs.emplace_back(
        SubmittedPair{{m_fusionCaptureInfo[0]->requestId, m_fusionCaptureInfo[1]->requestId}});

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
        if (!m_submitter.trySubmit(fused)) {
            QIM_LOGE("submit dak fail %d", fused.request.requestType);
            submitted.isInAdapter[place] = false;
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

void Fusion::processFusionResult(QIMResultInterface& result) {
    if (result.frames.empty()) {
        return;
    }
    const uint64_t requestId = result.frames.front().requestId;
    const auto pair = std::find_if(
        m_submittedPairs.begin(), m_submittedPairs.end(),
        [&](const SubmittedPair& submitted) { return isOneOf(requestId, submitted.requestIds); });
    if (pair == m_submittedPairs.end()) {
        return;
    }
    const size_t place = pair->requestIds[0] == requestId ? 0 : 1;
    pair->isInAdapter[place] = false;
    if (pair->isInAdapter[1 - place]) {
        QIM_LOGD("req:%llu waits for its fusion partner req:%llu", asLlu(requestId),
                 asLlu(pair->requestIds[1 - place]));
        pair->keptBack = result;
        result.frames.clear();
        return;
    }
    std::optional<QIMResultInterface> keptBack = std::move(pair->keptBack);
    m_submittedPairs.erase(pair);
    if (keptBack) {
        // Both go on, in the order in which their results came.
        QIMResultInterface last = result;
        result.frames.clear();
        m_results.send(*keptBack);
        m_results.send(last);
    }
}

void Fusion::flushLocked() {
    if (m_fusionCaptureInfo.size() < kPairSize) {
        std::erase_if(m_fusionCaptureInfo,
                      [](const RequestPtr& held) { return !held || !survivesFlush(*held); });
    }
    // A pair that survives whole waits for the adapter as before; once the flush has taken one of its
    // requests, the other goes on alone.
    for (SubmittedPair& pair : std::exchange(m_submittedPairs, {})) {
        if (m_pending.findLocked(pair.requestIds[0]) && m_pending.findLocked(pair.requestIds[1])) {
            m_submittedPairs.push_back(std::move(pair));
        } else if (pair.keptBack && m_pending.findLocked(pair.keptBack->frames.front().requestId)) {
            m_results.send(*pair.keptBack);
        }
    }
}

}  // namespace qim
