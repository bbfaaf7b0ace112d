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
StreamBufferList dropUnwantedExposures(const HandBack& handBack, Request& request) {
    const bool wantsShort = SeamlessUtil::isNeedShortFrameModeForSuperMoon(seamlessModeOf(request));
    return handBack.dropUnwanted(request.inputBuffers, request.inputNeedLock,
                                 [&](const StreamBufferPtr& input) {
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
        m_handBack.announceReleased(request, std::move(*dropped));
    }
    return carryOut(std::move(plan), request);
}

SuperMoonCapture::Plan SuperMoonCapture::planMultiCapture(const Request& request) {
    const MutexLock lock(m_superMoonLock);
    SuperMoonCaptureInfo& capture =
        openCaptureLocked(request.physicalCameraIds.empty() ? 0 : request.physicalCameraIds.front());
    const Step step = advanceMultiCaptureLocked(capture, request);
    if (step == OPENED) {
        return {Plan::FAIL_REQUEST, capture.serial};
    }
    joinLocked(capture, request, step);
    if ((step != THIRD && !m_submitter.checkInputs(request)) || !m_submitter.checkOutputs(request)) {
        return {Plan::FAIL_INVALID, capture.serial};
    }

    if (step == FOURTH) {
        capture.finalInputFrames = describeInputs(request, DAK_BUFFER_TYPE_SUB, true);
    } else if (step != THIRD) {
        capture.inputFrames = describeInputs(request, DAK_BUFFER_TYPE_MAIN, true);
    }
    const Frames outputs = describeOutputs(request);
    if (step == NIGHT) {
        return planNight(capture, request, outputs);
    }
    if (step != FOURTH) {
        capture.frameIds.push_back(request.requestId);
        return makePlan(Plan::HOLD, capture, request);
    }
    // Only the first night output is built on, and it comes with the first camera's characteristics.
    capture.nightOutputFrames.resize(std::min<size_t>(capture.nightOutputFrames.size(), 1));
    Plan plan = planFinalLocked(capture, request, interleaved(capture.inputFrames, capture.finalInputFrames),
                                outputs);
    std::vector<void*>& staticMetadata = plan.adapterRequest.adapterMetadata.staticMetadataList;
    staticMetadata.insert(staticMetadata.begin(), m_context.getStaticMetadata(capture.cameraId).get());
    return plan;
}

SuperMoonCapture::Step SuperMoonCapture::advanceMultiCaptureLocked(SuperMoonCaptureInfo& capture,
                                                                   const Request& request) {
    Step step = m_superMoonRequestStep;
    if (request.inputBuffers.size() >= (isOneOf(step, {NIGHT, THIRD}) ? 2 : 1)) {
        step = m_superMoonRequestStep = static_cast<Step>(step + 1);
        if (step == NIGHT) {
            capture.nightReqId = request.requestId;
        } else if (step == FOURTH) {
            capture.finalReqId = request.requestId;
        }
    }
    if (step == OPENED) {
        logUnknownStep("processSuperMoonMCRequest");
    }
    QIM_LOGD("superMoonRequestStep %d validInputFrameNum %d", step,
             step == THIRD ? 0 : asInt(request.inputBuffers.size()));
    return step;
}

SuperMoonCapture::Plan SuperMoonCapture::planSingleCapture(Request& request,
                                                           std::optional<StreamBufferList>& dropped) {
    const MutexLock lock(m_superMoonLock);
    SuperMoonCaptureInfo& capture = openCaptureLocked(0);
    const Step step = advanceSingleCaptureLocked(capture, request, dropped);
    if (!isOneOf(step, {NIGHT, SECOND})) {
        return {Plan::FAIL_REQUEST, capture.serial};
    }
    joinLocked(capture, request, step);
    if (!m_submitter.checkInputs(request) || !m_submitter.checkOutputs(request)) {
        return {Plan::FAIL_INVALID, capture.serial};
    }

    capture.inputFrames = describeInputs(request, DAK_BUFFER_TYPE_MAIN, false);
    const Frames outputs = describeOutputs(request);
    if (step == NIGHT) {
        return planNight(capture, request, outputs);
    }
    // Location 0 is a standard tag's, not the sign of one that the manager lacks.
    const uint32_t frameControl = m_context.tags().locate(TAMO_PARAMETER_TAMO_ALGO_AEC_FRAME_CONTROL);
    if (request.halMeta && frameControl != 0) {
        request.halMeta->eraseEntry(frameControl, 0);
    }
    return planFinalLocked(capture, request, capture.inputFrames, outputs);
}

SuperMoonCapture::Step SuperMoonCapture::advanceSingleCaptureLocked(
    SuperMoonCaptureInfo& capture, Request& request, std::optional<StreamBufferList>& dropped) {
    const bool hasShortFrames =
        m_context.tags().read<int32_t>(request.settings, TAMO_CONTROL_IS_SHORT_FRAME_SNAPSHOT).value_or(0) !=
        0;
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
        dropped = dropUnwantedExposures(m_handBack, request);
    }
    QIM_LOGD("req:%d superMoonRequestStep %d validInputFrameNum %d", request.requestId, step,
             isKnownStep ? asInt(request.inputBuffers.size()) : 0);
    return step;
}

// A request that repeats the night step does not join: its own result answers it, whenever that comes, so
// none of its images may go into the final request.
void SuperMoonCapture::joinLocked(SuperMoonCaptureInfo& capture, const Request& request, Step step) {
    if (step == NIGHT && capture.nightReqId != request.requestId) {
        return;
    }
    capture.requestIds.push_back(request.requestId);
    m_pending.setOwnerLocked(request.requestId, AnswerOwner::CAPTURE);
}

SuperMoonCapture::Plan SuperMoonCapture::planNight(SuperMoonCaptureInfo& capture, const Request& request,
                                                   const Frames& outputs) const {
    const bool isFirstNight = capture.nightReqId == request.requestId;
    // The final request builds on the first night request alone, which only its result answers. It is in
    // the adapter from before its submit call, inside which the adapter may answer.
    if (isFirstNight) {
        capture.nightOutputFrames = joined(capture.nightOutputFrames, outputs);
        capture.phase = Phase::NIGHT_IN_ADAPTER;
    }
    Plan plan = makePlan(Plan::SUBMIT_NIGHT, capture, request);
    plan.isFirstNight = isFirstNight;
    plan.adapterRequest.request.inputFrame = capture.inputFrames;
    plan.adapterRequest.request.outputFrame = outputs;
    return plan;
}

// The night output is both the first input and the first output of the final request.
SuperMoonCapture::Plan SuperMoonCapture::planFinalLocked(const SuperMoonCaptureInfo& capture,
                                                         const Request& request, const Frames& inputs,
                                                         const Frames& outputs) {
    const Frames& nightOutputs = capture.nightOutputFrames;
    if (nightOutputs.empty()) {
        return {Plan::FAIL_CAPTURE, capture.serial};
    }
    m_superMoonRequestStep = NO_CAPTURE;
    Plan plan = makePlan(Plan::START_FINAL, capture, request);
    plan.adapterRequest.request.inputFrame = joined({nightOutputs.front()}, inputs);
    plan.adapterRequest.request.outputFrame = joined(nightOutputs, outputs);
    return plan;
}

SuperMoonCapture::Plan SuperMoonCapture::makePlan(Plan::Action action, const SuperMoonCaptureInfo& capture,
                                                  const Request& request) const {
    Plan plan{action, capture.serial, m_submitter.makeProcessRequest(request, DAK_REQUEST_TYPE_CAPTURE)};
    plan.adapterRequest.request.algoNames = request.rawAlgoNames;
    m_submitter.addStaticMetadata(request, plan.adapterRequest);
    return plan;
}

}  // namespace qim
