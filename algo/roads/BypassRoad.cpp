/*
 * Answers requests with results made here instead of running an algorithm. skipProcessRequest may
 * first send an early frame selection; then it reports success at once, gathers the request with
 * others of the same frame number, or fills the outputs and reports success. The two maps of
 * gathered captures are guarded by m_bypassLock, which gather takes while theRequestLock is
 * already held, so code that needs both must take them in that order.
 */
#include "algo/roads/BypassRoad.h"

#include <string>
#include <utility>

#include "algo/dak/FrameRecords.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/SceneIds.h"
#include "config/StreamIds.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

// What stands in for the maps that the algorithm would have made.
struct DebugImage {
    QIM_STREAM_ID streamId;
    const char* name;
    const char* path;
};

// Although these ids end in IN, fillOutputs looks for them among the outputs of a request.
constexpr DebugImage kDebugImages[] = {
    {REAL_Y2Y2_DEPTH_DFP_IN, "DEPTH", "/data/vendor/camera/outStreamDEPTH.Y8"},
    {REAL_Y2Y_SKIN_IN, "SKIN", "/data/vendor/camera/outStreamSKIN.Y8"},
    {REAL_Y2Y2_SEGMENT_DFP_IN, "SEGMENT", "/data/vendor/camera/outStreamSEGMENT.Y8"},
};

const DebugImage* findDebugImage(uint64_t streamId) {
    for (const DebugImage& image : kDebugImages) {
        if (image.streamId == streamId) {
            return &image;
        }
    }
    return nullptr;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += name + ' ';
    }
    return text;
}

}  // namespace

bool BypassRoad::skipProcessRequest(const Request& request) {
    const TagAccess& tags = m_context.tags();
    const bool isRawNode = m_context.nodeId() == RAWPROC_NODE;
    // A missing tag counts as 0, which turns the gathering below off.
    const int32_t queryFrameNum =
        tags.read<int32_t>(request.settings, QIM_PARAMETER_CAPTURE_FRAME_CONTROL_INFO).value_or(0);
    QIM_LOGD("[pipeline_skip] raw(%s) yuv(%s) req(%d) fn(%d) queryFrameNum(%d)",
             joined(request.rawAlgoNames).c_str(), joined(request.yuvAlgoNames).c_str(), request.requestId,
             request.frameNumber, queryFrameNum);

    // The early selection goes out before any final answer. If an image is missing, the request
    // ends here with an error.
    if (isRawNode && (isImageEcho(request) || IS_BOKEH_ALGO(request)) &&
        !sendFrameSelection(request, queryFrameNum)) {
        return m_results.sendErrorResult(request.requestId);
    }
    // Any value but zero ends the request with success and leaves its outputs as they are.
    if (tags.read<int32_t>(request.settings, TAMO_FEEDBACK_SUPER_MOON_SKIP_FRAMES).value_or(0) != 0) {
        QIM_LOGD("reqId(%d) nodeType(%d) skip ALGO", request.requestId, m_context.nodeId());
        return m_results.sendSuccessResult(request.requestId);
    }
    // A remainder means that the request carries part of a capture. With queryFrameNum 4, a
    // request with 1 input is gathered (1 % 4 = 1), while one with 4 inputs is answered at once.
    // The test for more than 0 must come first, as it keeps the division from a zero divisor.
    if (isRawNode && queryFrameNum > 0 && request.inputBuffers.size() % queryFrameNum != 0) {
        gather(request, queryFrameNum);
        return true;
    }
    if (!fillOutputs(request)) {
        return m_results.sendErrorResult(request.requestId);
    }
    m_results.sendSuccessResult(request.requestId);
    QIM_LOGD("[pipeline_skip] call final for default case req(%d) node(%d)", request.requestId,
             m_context.nodeId());
    return true;
}

// Selects the first input in the algorithm's place, and in a staggered-HDR snapshot its short exposure.
bool BypassRoad::sendFrameSelection(const Request& request, int32_t queryFrameNum) const {
    const StreamBufferList& inputs = request.inputBuffers;
    StreamBufferList selected;
    if (!inputs.empty()) {
        selected.push_back(inputs.front());
    }
    // The frame count serves as an index here: with queryFrameNum 3 and 6 inputs, inputs[3] is
    // added as the second frame. With 3 inputs that index is out of range and the first input goes
    // alone.
    if (m_context.sceneMode() == SCENE_SHDR_SNAPSHOT && queryFrameNum >= 0 &&
        std::cmp_less(queryFrameNum, inputs.size())) {
        selected.push_back(inputs[queryFrameNum]);
    }

    QIMResultInterface result{
        .result = {.requestId = request.requestId, .resultType = DAK_RESULT_TYPE_EARLY}};
    // The reference points into result.frames, so no further frame may be added while it is in
    // use.
    DAKFrameBuffer& frame = result.frames.emplace_back(QIMFrame{.requestId = request.requestId}).frame;
    for (const StreamBufferPtr& input : selected) {
        if (!m_submitter.checkInput(request, input)) {
            // Nothing has been sent at this point, so the caller's error is the only answer.
            return false;
        }
        const ImagePtr image = input->getImageBuffer();
        const ScopedImageLock lock(image, kAlgoLockUser);
        // The lock lasts for one round of the loop. An image without an fd still takes its place,
        // as -1.
        frame.fd[frame.fdNum++] = fdOf(image).value_or(-1);
    }
    if (isImageEcho(request)) {
        result.result.partialResultType = DAK_PARTIAL_RESULT_IMAGE_ECHO;
        m_results.send(result);
    }
    // Not an else: a request that is both gets the same frames twice, under two partial types.
    if (IS_BOKEH_ALGO(request)) {
        result.result.partialResultType = DAK_PARTIAL_RESULT_FRAME_SELECT;
        m_results.send(result);
    }
    return true;
}

// Example with queryFrameNum 4 and one input per request: the first three raise the count to 1, 2
// and 3 and wait; the fourth reaches 4 and sends one result with four frames.
void BypassRoad::gather(const Request& request, uint32_t queryFrameNum) {
    const uint32_t frameNumber = request.frameNumber;
    const MutexLock lock(m_bypassLock);
    // The first request of a frame number creates an empty entry. The reference stays valid, since
    // a std::map does not move its elements.
    QIMResultInterface& gathered = m_bypassResultMap[frameNumber];
    gathered.frames.push_back({.requestId = request.requestId});
    // Overwritten by each request, so the result finally bears the id of the one that completed
    // the capture.
    gathered.result.requestId = request.requestId;
    const uint32_t count = m_bypassBufCount[frameNumber] += request.inputBuffers.size();
    if (gathered.frames.size() == 1) {
        QIM_LOGD("[pipeline_skip] add first request req(%d) fn(%d) bufCount(%d)", request.requestId,
                 frameNumber, count);
    } else {
        QIM_LOGD("[pipeline_skip] add request req(%d) fn(%d), bufCount(%d)", request.requestId, frameNumber,
                 count);
    }
    if (count < queryFrameNum) {
        m_pending.setOwnerLocked(request.requestId, AnswerOwner::BYPASS);
    } else {
        // All gathered requests change owner before the send, because the one result answers them
        // all.
        for (const QIMFrame& frame : gathered.frames) {
            m_pending.setOwnerLocked(frame.requestId, AnswerOwner::RESULT);
        }
        m_results.send(gathered);
        // Must follow the send: gathered refers to this very entry.
        m_bypassResultMap.erase(frameNumber);
        m_bypassBufCount.erase(frameNumber);
        QIM_LOGD("[pipeline_skip] call final for reaching totalnum(%d) req(%d) fn(%d) node(%d)",
                 queryFrameNum, request.requestId, frameNumber, m_context.nodeId());
    }
}

bool BypassRoad::fillOutputs(const Request& request) const {
    const StreamBufferList& inputs = request.inputBuffers;
    const StreamBufferList& outputs = request.outputBuffers;
    for (size_t i = 0; i < outputs.size(); ++i) {
        const uint64_t streamId = streamIdOf(outputs[i]);
        if (const DebugImage* debugImage = findDebugImage(streamId)) {
            // The check comes before the image is used below; a failure becomes an error result in
            // skipProcessRequest.
            if (!m_submitter.checkOutput(request, outputs[i])) {
                return false;
            }
            QIM_LOGD("[pipeline_skip] set %s", debugImage->name);
            outputs[i]->getImageBuffer()->loadFromFile(debugImage->path);
        }
        // Example: with 1 input and 2 outputs, a snapshot at index 1 gets a copy of the input.
        // With 2 inputs and 2 outputs nothing is copied.
        const bool isSnapshot =
            streamId == EXT_VSS_YUV_OUT && i > 0 && !inputs.empty() && inputs.size() < outputs.size();
        if (isSnapshot && !copyStreamBuffer(inputs.front(), outputs[i])) {
            QIM_LOGE("request(%d) node(%d) copyBuffer fail", request.requestId, m_context.nodeId());
            return false;
        }
    }
    return true;
}

void BypassRoad::flush() {
    const MutexLock lock(m_bypassLock);
    // Both maps must be emptied together: a count left behind would make a later capture with the
    // same frame number look complete too early.
    m_bypassResultMap.clear();
    m_bypassBufCount.clear();
}

bool BypassRoad::holds(uint64_t requestId) {
    const MutexLock lock(m_bypassLock);
    // The maps are keyed by frame number, so a request id can only be found by going through the
    // frames.
    for (const auto& [frameNumber, gathered] : m_bypassResultMap) {
        for (const QIMFrame& frame : gathered.frames) {
            if (frame.requestId == requestId) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace qim
