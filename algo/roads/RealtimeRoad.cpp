#include "algo/roads/RealtimeRoad.h"

#include <algorithm>
#include <utility>

#include "algo/dak/FrameRecords.h"
#include "algo/dak/SceneGroups.h"
#include "algo/flows/VideoSnapshot.h"
#include "algo/roads/RealtimeRules.h"
#include "common/AtraceGuard.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/StreamFormats.h"
#include "config/StreamIds.h"
#include "config/VendorTags.h"
#include "platform/Performance.h"

namespace qim {
namespace {

constexpr const char* kInputLockUser = "ALG_RT_IN";
constexpr const char* kOutputLockUser = "ALG_RT_OUT";

constexpr std::array kRawFormats = {Format_RawPlain16, Format_RawOpaque, Format_RawPlain10,
                                    Format_RawPlain12};

constexpr int32_t kBufferStatusDummy = 0;
constexpr size_t kActiveCameraIndex = 1;  // In the SAT control tag.
constexpr int32_t kLivePhotoRestoreMode = 3;

const char* outputLabel(GRAPH_NODE_ID node) {
    switch (node) {
        case RTYP_NODE:
            return "RTYPNode";
        case RTYP2_NODE:
            return "RTYP2Node";
        case RTYP3_NODE:
            return "RTYP3Node";
        default:
            return "RTRproc";
    }
}

}  // namespace

bool RealtimeRoad::process(const RequestPtr& request) {
    if (m_context.isBufCompressEnabled()) {
        m_compress.processBufCompressBeforeProcess(*request);
    }
    dropDummyBuffers(*request);

    Frames inputs;
    EncodeInputInfo codecInput;
    if (!describeInputs(request, inputs, codecInput)) {
        return m_results.sendErrorResult(request->requestId);
    }
    applyLivePhotoPolicy(*request);
    if (!m_compress.processBufCompressVideoEncoding(codecInput)) {
        return false;
    }
    Frames outputs;
    if (sendsOutputFrames(m_context.sceneMode(), *request) && !describeOutputs(request, outputs)) {
        return m_results.sendErrorResult(request->requestId);
    }
    submit(*request, std::move(inputs), std::move(outputs));
    return true;
}

bool RealtimeRoad::checkIsBufferDummy(const MetadataPtr& physicalMeta) const {
    const auto status = m_context.tags().read<int32_t>(physicalMeta, TAMO_FEEDBACK_MCSS_BUFFERSTATUS);
    if (!status) {
        QIM_LOGE("Can't get buffer state form TAMO_FEEDBACK_MCSS_BUFFERSTATUS");
    }
    return status == kBufferStatusDummy;
}

// When one camera of a zoom delivered a dummy, only the buffers of the active camera go on.
void RealtimeRoad::dropDummyBuffers(Request& request) const {
    const uint32_t scene = m_context.sceneMode();
    if (m_context.nodeId() != RTYP_NODE || scene == SCENE_BOKEH_ZOOM || !isSatSceneMode(scene)) {
        return;
    }
    for (const MetadataPtr& physicalMeta : request.physicalMetas) {
        if (!checkIsBufferDummy(physicalMeta)) {
            QIM_LOGD("buffer type is BUFFER_NORMAL");
            continue;
        }
        const auto cameraId = m_context.tags().read<uint32_t>(physicalMeta, TAMO_CONTROL_SAT_APP_CONTROL_INFO,
                                                              kActiveCameraIndex);
        if (!cameraId) {
            QIM_LOGE("BUFFER_DUMMY but SATAPPCONTROLINFO absent, skip filtering");
            return;
        }
        const auto isOfOtherCamera = [&](const StreamBufferPtr& buffer) {
            return !isInternalMaskEn(streamIdOf(buffer), transCamidToMask(*cameraId));
        };
        m_handBack.dropUnwanted(request.inputBuffers, request.inputNeedLock, isOfOtherCamera);
        m_handBack.dropUnwanted(request.outputBuffers, request.outputNeedLock, isOfOtherCamera);
        return;
    }
}

bool RealtimeRoad::describeInputs(const RequestPtr& request, Frames& frames, EncodeInputInfo& codecInput) {
    frames.reserve(request->inputBuffers.size());
    for (size_t i = 0; i < request->inputBuffers.size(); ++i) {
        const StreamBufferPtr& input = request->inputBuffers[i];
        if (!m_submitter.checkInput(*request, input)) {
            return false;
        }
        const ImagePtr image = input->getImageBuffer();
        const StreamInfoPtr stream = input->getStreamInfo();
        const bool needsLock = isMarked(request->inputNeedLock, i);
        if (needsLock) {
            image->lock(kInputLockUser, false);
        }
        DAKFrameBuffer& frame = frames.emplace_back(describe(image, stream, false));
        frame.bufferType = m_hooks.convertSATBufferInfoType(stream->streamId);
        if (m_context.nodeId() != RTRP_NODE || m_context.sceneMode() == SCENE_SINGLE_VIDEO_LOG_HIGH_FPS) {
            printAlgoFrame(image->getNativeHandle(), frame, m_context.displayName());
        }
        if (needsLock) {
            m_hooks.lockedImgBufHook(request, image, kInputLockUser);
        }
        if (m_context.isBufCompressEnabled()) {
            m_compress.updateBufCompressCodecBuffer(*request, image, stream, codecInput);
        }
    }
    return true;
}

bool RealtimeRoad::describeOutputs(const RequestPtr& request, Frames& frames) {
    frames.reserve(request->outputBuffers.size());
    for (size_t i = 0; i < request->outputBuffers.size(); ++i) {
        const StreamBufferPtr& output = request->outputBuffers[i];
        if (!m_submitter.checkLateOutput(*request, output)) {
            return false;
        }
        const ImagePtr image = output->getImageBuffer();
        const StreamInfoPtr stream = output->getStreamInfo();
        if (!image) {
            if (m_context.isBufCompressEnabled()) {
                frames.push_back(m_compress.handleBufCompressHBMOutBuffer(*request, stream));
            }
            continue;
        }
        const bool needsLock = isMarked(request->outputNeedLock, i);
        if (needsLock) {
            image->lock(kOutputLockUser, false);
        }
        frames.push_back(
            describe(image, stream, isOneOf(stream->streamId, {EXT_Y8_OUT, EXT_AI_SEGMENT_OUT})));
        printAlgoFrame(image->getNativeHandle(), frames.back(), outputLabel(m_context.nodeId()));
        if (needsLock) {
            m_hooks.lockedImgBufHook(request, image, kOutputLockUser);
        }
    }
    return true;
}

DAKFrameBuffer RealtimeRoad::describe(const ImagePtr& image, const StreamInfoPtr& stream,
                                      bool hasPackedRows) const {
    const uint32_t format = image->getFormat();
    DAKFrameBuffer frame = describeImage(image);
    frame.format = isOneOf(format, kRawFormats) ? rawAlgoFormat(format)
                                                : ImageBufferUtils::convertToAlgoImageFormat(format, stream);
    if (hasPackedRows) {
        frame.stride[0] = frame.width;
        frame.planeSize[0] = planeBytes(frame.stride[0], frame.scanline[0]);
    }
    frame.fdSize[0] = fdBytes(format, frame);
    if (isOneOf(format, kFrameCompressedFormats)) {
        frame.stride[0] = frame.width;
        frame.scanline[0] = frame.height;
    }
    const uint32_t planes = ImageBufferUtils::getNumberOfPlanes(format);
    frame.planeNum = static_cast<int32_t>(planes);
    for (uint32_t plane = 0; plane < std::min<uint32_t>(planes, DAK_MAX_PLANES); ++plane) {
        frame.planeData[plane] = image->getPlaneAddr(plane);
    }
    if (m_context.sceneMode() != SCENE_SLOWSHUTTER) {
        frame.nativeHandle = image->getNativeHandle();
    }
    return frame;
}

void RealtimeRoad::applyLivePhotoPolicy(const Request& request) const {
    if (m_context.tags().read<uint8_t>(request.settings, TAMO_CONTROL_IS_COMMON_LIVEPHOTO) == 1) {
        TOLB::VPPCRestore restore{.mode = kLivePhotoRestoreMode};
        perfUtils::TamoCamPerf::getInstance().puxTolbExecutePolicy(m_context.config().uiMode, "livephoto",
                                                                   restore);
    }
}

void RealtimeRoad::resetSatUseCase(const Request& request) const {
    const TagAccess& tags = m_context.tags();
    const auto logUseCase = [&] {
        if (const auto useCase = tags.read<int32_t>(request.settings, TAMO_PARAMETER_SAT_USECASE)) {
            QIM_LOGE("request(%d) node(%d) sat_usecase[%d]", request.requestId, m_context.nodeId(), *useCase);
        }
    };
    logUseCase();
    tags.write(request.settings, TAMO_PARAMETER_SAT_USECASE, 0);
    logUseCase();
    if (!request.physicalCameraIds.empty()) {
        tags.write(request.settings, TAMO_CONTROL_CAMERA_ID, request.physicalCameraIds.front());
    }
}

void RealtimeRoad::addPhysicalMetadata(const Request& request, QIMRequestInterface& adapterRequest) const {
    std::vector<void*>& list = adapterRequest.adapterMetadata.physicalMetadataList;
    list.reserve(request.physicalMetas.size());
    for (const MetadataPtr& physicalMeta : request.physicalMetas) {
        list.push_back(physicalMeta.get());
        if (checkIsBufferDummy(physicalMeta)) {
            break;
        }
    }
}

void RealtimeRoad::submit(const Request& request, Frames inputs, Frames outputs) {
    const GRAPH_NODE_ID node = m_context.nodeId();
    const uint32_t scene = m_context.sceneMode();
    const DAK_REQUEST_TYPE type = realtimeRequestType(node, scene, request);
    QIM_LOGV("request(%d) node(%d) requestType[%d] isLastNode[%d]", request.requestId, node, type,
             request.isLastNode);
    if (node == RTYP_NODE && scene == SCENE_BOKEH_ZOOM && isVideoBuilder(request)) {
        resetSatUseCase(request);
    }

    QIMRequestInterface adapterRequest = m_submitter.makeProcessRequest(request, type);
    adapterRequest.request.inputFrame = std::move(inputs);
    adapterRequest.request.outputFrame = std::move(outputs);
    if (node == RTRP_NODE) {
        adapterRequest.request.algoNames = request.rawAlgoNames;
    }
    if (sendsPhysicalMetadata(m_context, request)) {
        addPhysicalMetadata(request, adapterRequest);
    }
    m_submitter.addStaticMetadata(request, adapterRequest);
    if (!m_context.isVideoSrAlgoUse() && !isOneOf(scene, kLogVideoScenes)) {
        handleVssBuffer(m_context, request, adapterRequest.request);
    }

    const AtraceGuard trace(m_context.atraceDetail(), AtraceGuard::kDefaultLabel,
                            "QIM send req to Algo | reqNum: ", request.requestId, " ,nodeId: ", node);
    m_submitter.submit(adapterRequest);
}

}  // namespace qim
