// How the requests of a super-moon capture become the adapter's night and final requests.
#include <algorithm>
#include <utility>

#include "algo/dak/FrameRecords.h"
#include "algo/flows/SuperMoonCapture.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/StreamIds.h"
#include "config/VendorTags.h"
#include "platform/Seamless.h"

namespace qim {
namespace {

using Frames = std::vector<DAKFrameBuffer>;

// The chip platform's own tag, which the vendor-tag manager does not know.
constexpr uint32_t kSeamlessModeLocation = 0x90200025;
constexpr int32_t kSeamlessModeValues = 3;

Frames describeInputs(const Request& request, DAK_BUFFER_TYPE bufferType, bool isMultiCapture) {
    Frames frames;
    for (const StreamBufferPtr& input : request.inputBuffers) {
        const ImagePtr image = imageOf(input);
        const uint32_t planes = ImageBufferUtils::getNumberOfPlanes(image->getFormat());
        if (isMultiCapture) {
            QIM_LOGD("planeNum.size %d", planes);
        } else {
            QIM_LOGD("req:%d planeNum.size %d", request.requestId, planes);
        }
        frames.push_back(describeRawInput(image, bufferType, "RawInputImage"));
    }
    return frames;
}

Frames describeOutputs(const Request& request) {
    Frames frames;
    for (const StreamBufferPtr& output : request.outputBuffers) {
        const ImagePtr image = imageOf(output);
        const uint32_t format = image->getFormat();
        const ScopedImageLock lock(image, kAlgoLockUser);
        DAKFrameBuffer& frame = frames.emplace_back(describeImage(image));
        frame.format = ImageBufferUtils::convertToAlgoImageFormat(format, streamInfoOf(output));
        frame.fdSize[0] = fdBytes(format, frame);
        if (!isYuvBuffFormat(format)) {
            frame.stride[0] = frame.width;
        }
        printAlgoFrame(image->getNativeHandle(), frame,
                       isYuvBuffFormat(format) ? "YuvOutImage" : "RawOutImage");
    }
    return frames;
}

Frames joined(Frames head, const Frames& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

Frames interleaved(const Frames& first, const Frames& second) {
    Frames frames;
    for (size_t i = 0; i < std::min(first.size(), second.size()); ++i) {
        frames.push_back(first[i]);
        frames.push_back(second[i]);
    }
    return frames;
}

int32_t seamlessModeOf(const Request& request) {
    const MetadataEntry entry = findEntry(request.settings.get(), kSeamlessModeLocation);
    if (entry.count >= kSeamlessModeValues) {
        return valueOf<int32_t>(entry).value_or(0);
    }
    if (entry.count > 0) {
        QIM_LOGW("data error %d", entry.count);
    }
    return 0;
}

// The request carries both long and short exposures; the sensor mode decides which the algorithm gets.
StreamBufferList dropUnwantedExposures(Request& request) {
    const bool wantsShort = SeamlessUtil::isNeedShortFrameModeForSuperMoon(seamlessModeOf(request));
    return dropBuffersIf(request.inputBuffers, request.inputNeedLock, [&](const StreamBufferPtr& input) {
        const uint64_t id = streamIdOf(input);
        if (isInternalMaskEn(id, SHORTEXRAW_MASK) == wantsShort) {
            return false;
        }
        QIM_LOGV("streamId:%s will erase", StreamIdToString(id));
        return true;
    });
}

void logUnknownStep(const char* road) {
    QIM_LOGE("%s: unknow step of SuperMoon 1x capture", road);
}

}  // namespace

bool SuperMoonCapture::processSuperMoonMCRequest(Request& request) {
    return carryOut(planMultiCapture(request), request);
}

bool SuperMoonCapture::processSuperMoonSCRequest(Request& request) {
    std::optional<StreamBufferList> dropped;
    Plan plan = planSingleCapture(request, dropped);
    if (dropped) {
        notifyFramework(request, IAlgoEntrance::STATUS_BUFFERS_RELEASED, std::move(*dropped));
    }
    return carryOut(std::move(plan), request);
}

void SuperMoonCapture::advanceMultiCaptureLocked(SuperMoonCaptureInfo& capture, const Request& request) {
    const bool needsTwoInputs = isOneOf(m_superMoonRequestStep, {NIGHT, THIRD});
    if (request.inputBuffers.size() >= (needsTwoInputs ? 2 : 1)) {
        m_superMoonRequestStep = static_cast<Step>(m_superMoonRequestStep + 1);
        if (m_superMoonRequestStep == NIGHT) {
            capture.nightReqId = request.requestId;
        } else if (m_superMoonRequestStep == FOURTH) {
            capture.finalReqId = request.requestId;
        }
    }
    if (m_superMoonRequestStep == OPENED) {
        logUnknownStep("processSuperMoonMCRequest");
    } else {
        capture.requestIds.push_back(request.requestId);
    }
    QIM_LOGD("superMoonRequestStep %d validInputFrameNum %d", m_superMoonRequestStep,
             m_superMoonRequestStep == THIRD ? 0 : asInt(request.inputBuffers.size()));
}

SuperMoonCapture::Plan SuperMoonCapture::planMultiCapture(const Request& request) {
    const MutexLock lock(m_superMoonLock);
    SuperMoonCaptureInfo& capture =
        openCaptureLocked(request.physicalCameraIds.empty() ? 0 : request.physicalCameraIds.front());
    advanceMultiCaptureLocked(capture, request);
    const Step step = m_superMoonRequestStep;
    if (step == OPENED) {
        return {Plan::FAIL_REQUEST, capture.serial};
    }
    if ((step != THIRD && !m_submitter.checkInputs(request)) || !m_submitter.checkOutputs(request)) {
        return {Plan::FAIL_INVALID, capture.serial};
    }

    if (step == FOURTH) {
        capture.finalInputFrames = describeInputs(request, DAK_BUFFER_TYPE_SUB, true);
    } else if (step != THIRD) {
        capture.inputFrames = describeInputs(request, DAK_BUFFER_TYPE_MAIN, true);
    }
    const Frames outputs = describeOutputs(request);

    Plan plan = makePlan(Plan::HOLD, capture, request);
    DAKRequestParams& params = plan.adapterRequest.request;
    if (step == NIGHT) {
        // Only the first night output is ever built on.
        if (!outputs.empty()) {
            capture.nightOutputFrames.push_back(outputs.front());
        }
        plan.action = Plan::SUBMIT_NIGHT;
        params.inputFrame = capture.inputFrames;
        params.outputFrame = outputs;
    } else if (step != FOURTH) {
        capture.frameIds.push_back(request.requestId);
    } else if (capture.nightOutputFrames.empty()) {
        plan.action = Plan::FAIL_CAPTURE;
    } else {
        const DAKFrameBuffer& night = capture.nightOutputFrames.front();
        plan.action = Plan::START_FINAL;
        params.inputFrame = joined({night}, interleaved(capture.inputFrames, capture.finalInputFrames));
        params.outputFrame = joined({night}, outputs);
        plan.adapterRequest.adapterMetadata.staticMetadataList = {
            m_context.getStaticMetadata(capture.cameraId).get()};
        m_superMoonRequestStep = NO_CAPTURE;
    }
    m_submitter.addStaticMetadata(request, plan.adapterRequest);
    return plan;
}

SuperMoonCapture::Plan SuperMoonCapture::planSingleCapture(Request& request,
                                                           std::optional<StreamBufferList>& dropped) {
    const MutexLock lock(m_superMoonLock);
    SuperMoonCaptureInfo& capture = openCaptureLocked(0);
    const TagAccess& tags = m_context.tags();
    const bool hasShortFrames =
        tags.read<int32_t>(request.settings, TAMO_CONTROL_IS_SHORT_FRAME_SNAPSHOT).value_or(0) != 0;
    // With short frames, two inputs are the two exposures of one frame.
    const size_t finalInputs = hasShortFrames ? 3 : 2;
    if (m_superMoonRequestStep == OPENED && !request.inputBuffers.empty()) {
        m_superMoonRequestStep = NIGHT;
        capture.nightReqId = request.requestId;
    } else if (m_superMoonRequestStep == NIGHT && request.inputBuffers.size() >= finalInputs) {
        m_superMoonRequestStep = SECOND;
        capture.finalReqId = request.requestId;
    }

    const Step step = m_superMoonRequestStep;
    const bool isKnownStep = isOneOf(step, {NIGHT, SECOND});
    if (!isKnownStep) {
        logUnknownStep("processSuperMoonSCRequest");
    } else if (step == SECOND && hasShortFrames) {
        dropped = dropUnwantedExposures(request);
    }
    QIM_LOGD("req:%d superMoonRequestStep %d validInputFrameNum %d", request.requestId, step,
             isKnownStep ? asInt(request.inputBuffers.size()) : 0);
    if (!isKnownStep) {
        return {Plan::FAIL_REQUEST, capture.serial};
    }
    capture.requestIds.push_back(request.requestId);
    if (!m_submitter.checkInputs(request) || !m_submitter.checkOutputs(request)) {
        return {Plan::FAIL_INVALID, capture.serial};
    }

    capture.inputFrames = describeInputs(request, DAK_BUFFER_TYPE_MAIN, false);
    const Frames outputs = describeOutputs(request);

    Plan plan = makePlan(Plan::SUBMIT_NIGHT, capture, request);
    DAKRequestParams& params = plan.adapterRequest.request;
    if (step == NIGHT) {
        capture.nightOutputFrames = joined(capture.nightOutputFrames, outputs);
        params.inputFrame = capture.inputFrames;
        params.outputFrame = outputs;
    } else if (capture.nightOutputFrames.empty()) {
        plan.action = Plan::FAIL_CAPTURE;
    } else {
        plan.action = Plan::START_FINAL;
        params.inputFrame = joined({capture.nightOutputFrames.front()}, capture.inputFrames);
        params.outputFrame = joined(capture.nightOutputFrames, outputs);
        if (request.halMeta) {
            request.halMeta->eraseEntry(tags.locate(TAMO_PARAMETER_TAMO_ALGO_AEC_FRAME_CONTROL), 0);
        }
        m_superMoonRequestStep = NO_CAPTURE;
    }
    m_submitter.addStaticMetadata(request, plan.adapterRequest);
    return plan;
}

}  // namespace qim
