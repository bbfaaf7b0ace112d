#include "algo/roads/OfflineRoad.h"

#include <optional>

#include "algo/dak/FrameRecords.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/SceneIds.h"
#include "config/StreamIds.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

struct Size {
    uint32_t width = 0;
    uint32_t height = 0;

    bool operator==(const Size&) const = default;
};

Size sizeOf(const StreamBufferPtr& buffer) {
    const ImagePtr image = buffer->getImageBuffer();
    return {image->getWidth(), image->getHeight()};
}

// A 4:2:0 image has half as many chroma bytes as luma bytes.
int32_t chromaBytes(const DAKFrameBuffer& frame) {
    return frame.planeSize[0] / 2;
}

// An output without an image gets it when the adapter asks, by the index left in its record.
void describeRawOutput(const Request& request, size_t index, DAKRequestParams& params) {
    const StreamBufferPtr& output = request.outputBuffers[index];
    DAKFrameBuffer& frame = params.outputFrame.emplace_back(describeStream(*output->getStreamInfo()));
    if (const ImagePtr image = output->getImageBuffer()) {
        fillDakHalBufferOutImage(image, output, frame);
        return;
    }
    frame.extraMap[DAK_KEY_OUT_BUFFER_INDEX].value = static_cast<int64_t>(index);
    params.extraMap[DAK_KEY_REQUEST_ID].value = request.requestId;
    QIM_LOGD("[%d] do HBM for buffer %s", asInt(index), StreamIdToString(streamIdOf(output)));
}

DAKFrameBuffer describeYuvInput(const StreamBufferPtr& input, DAK_BUFFER_TYPE bufferType) {
    const ImagePtr image = input->getImageBuffer();
    const uint32_t format = image->getFormat();
    const auto planes = static_cast<int32_t>(ImageBufferUtils::getNumberOfPlanes(format));
    QIM_LOGD("planeNum.size %d, format:%d", planes, format);
    const ScopedImageLock lock(image, kAlgoLockUser);
    DAKFrameBuffer frame = describeImage(image);
    frame.bufferType = bufferType;
    frame.format = ImageBufferUtils::convertToAlgoImageFormat(format, input->getStreamInfo());
    frame.planeNum = planes;
    frame.fdSize[0] += chromaBytes(frame);
    frame.planeSize[1] = isYuvBuffFormat(format) ? chromaBytes(frame) : 0;
    printAlgoFrame(image->getNativeHandle(), frame, "YuvInputImage");
    return frame;
}

DAKFrameBuffer describeYuvOutput(const StreamBufferPtr& output, std::optional<Size> size,
                                 bool watermarkMoveUp) {
    const ImagePtr image = output->getImageBuffer();
    const StreamInfoPtr stream = output->getStreamInfo();
    const uint32_t format = image->getFormat();
    const ScopedImageLock lock(image, kAlgoLockUser);
    DAKFrameBuffer frame = describeImage(image);
    frame.bufferType = convert2BufferType(*stream, watermarkMoveUp);
    frame.planeNum = static_cast<int32_t>(ImageBufferUtils::getNumberOfPlanes(format));
    frame.format = DAK_FORMAT_BLOB;
    if (isYuvBuffFormat(format)) {
        frame.format = ImageBufferUtils::convertToAlgoImageFormat(format, stream);
        frame.planeSize[1] = chromaBytes(frame);
        frame.fdSize[0] += frame.planeSize[1];
    }
    if (size) {
        frame.width = static_cast<int32_t>(size->width);
        frame.height = static_cast<int32_t>(size->height);
    }
    QIM_LOGD("Algo streamid %s buffer type %d buffer format %d", StreamIdToString(stream->streamId),
             frame.bufferType, frame.format);
    printAlgoFrame(image->getNativeHandle(), frame, "YuvOutImage");
    return frame;
}

// A blob's own size says nothing of the picture that is to be encoded into it.
std::optional<Size> pictureSizeOfOutputs(const EntranceContext& context, const Request& request)
    REQUIRES(theRequestLock) {
    const bool encodesJpeg = isContainsYuvAlgo(request, "jpegEncode");
    const bool isEchoNode = context.nodeId() == YUVPROC_ECHO_NODE;
    const bool hasWatermarkFrame =
        context.config().watermarkMoveUp == 0 &&
        context.tags().find(request.settings, TAMO_PARAMETER_WATERMARK_FRAME_SIZE).count > 0;
    if (hasWatermarkFrame) {
        if (encodesJpeg && isEchoNode && !request.outputBuffers.empty()) {
            const StreamInfoPtr stream = request.outputBuffers.front()->getStreamInfo();
            return Size{stream->width, stream->height};
        }
    } else if (isEchoNode || (encodesJpeg && !isContainsYuvAlgo(request, "watermarkJpegPack"))) {
        return request.inputBuffers.empty() ? Size{} : sizeOf(request.inputBuffers.front());
    }
    return std::nullopt;
}

}  // namespace

bool OfflineRoad::processCopy(const Request& request) {
    if (request.outputBuffers.empty()) {
        return m_results.sendSuccessResult(request.requestId);  // Nothing to copy, so nothing to copy from.
    }
    const StreamBufferList& inputs = request.inputBuffers;
    if (!m_submitter.checkInput(request, inputs.empty() ? nullptr : inputs.front())) {
        return m_results.sendErrorResult(request.requestId);
    }
    for (size_t i = 0; i < request.outputBuffers.size(); ++i) {
        const StreamBufferPtr& source = inputs[i < inputs.size() ? i : 0];
        const StreamBufferPtr& output = request.outputBuffers[i];
        if (!m_submitter.checkInput(request, source) || !m_submitter.checkOutput(request, output)) {
            return m_results.sendErrorResult(request.requestId);
        }
        if (needsCopy(source, output) && !copyStreamBuffer(source, output)) {
            QIM_LOGE("request(%d) node(%d) copyBuffer fail", request.requestId, m_context.nodeId());
            m_results.sendErrorResult(request.requestId);
            return true;
        }
        m_handBack.releaseFilled(output);
    }
    return m_results.sendSuccessResult(request.requestId);
}

// Across a seamless switch of the professional mode, a frame of the wrong size is left out.
bool OfflineRoad::needsCopy(const StreamBufferPtr& source, const StreamBufferPtr& destination) const {
    return !m_context.professionSeamless() || m_context.sceneMode() != SCENE_PROFESSION ||
           sizeOf(source) == sizeOf(destination);
}

bool OfflineRoad::processRaw(const RequestPtr& request) {
    const QimConfigInfo& config = m_context.config();
    QIM_LOGD(
        "requestId=%d ALGO_NAME2(%s) m_nodeId == RAWPROC_NODE, inBufferNum: %d outputBufferNum: %d "
        "sceneMode:%d videoAdvCapEnable:%d",
        request->requestId, m_context.algoName(), asInt(request->inputBuffers.size()),
        asInt(request->outputBuffers.size()), config.sceneMode, config.videoAdvCapEnable);
    if (failIfAborted(*request)) {
        return true;
    }
    if (isContainsRawAlgo(*request, "supermoonRaw")) {
        return config.isSuperMoonMultiCapture() ? m_superMoon.processSuperMoonMCRequest(*request)
                                                : m_superMoon.processSuperMoonSCRequest(*request);
    }
    if (isContainsRawAlgo(*request, "fusion") || isContainsYuvAlgo(*request, "fusion")) {
        QIM_LOGD("process fusion");
        return m_fusion.processFusionRequest(request);
    }
    registerEarlyRelease(*request);
    skipShortExposure(*request);
    return submitRaw(*request) || m_results.sendErrorResult(request->requestId);
}

void OfflineRoad::registerEarlyRelease(const Request& request) {
    const bool selectsFrames =
        IS_BOKEH_ALGO(request) || IS_NICE_EARLYRELEASE_SCENE(request, m_context.config().uiMode);
    if ((selectsFrames && request.captureFlag) || isContainsYuvAlgo(request, "aidebanding")) {
        m_partial.deferReleases(request.frameNumber);
    }
}

void OfflineRoad::skipShortExposure(Request& request) const {
    if (m_context.config().videoAdvCapEnable == 0 || !request.needSkipRawStream) {
        return;
    }
    for (size_t i = 0; i < request.inputBuffers.size(); ++i) {
        if (const uint64_t id = streamIdOf(request.inputBuffers[i]); isInternalMaskEn(id, SHORTEXRAW_MASK)) {
            removeInput(request, i);
            QIM_LOGD("req:%d qimStreamId:%s needSkipRawStream:%d ", request.requestId, StreamIdToString(id),
                     1);
            return;
        }
    }
}

bool OfflineRoad::submitRaw(const Request& request) {
    if (!m_submitter.checkInputs(request)) {
        return false;
    }
    QIMRequestInterface adapterRequest = m_submitter.makeProcessRequest(request, DAK_REQUEST_TYPE_CAPTURE);
    DAKRequestParams& params = adapterRequest.request;
    params.algoNames = request.rawAlgoNames;
    for (const StreamBufferPtr& input : request.inputBuffers) {
        const ImagePtr image = input->getImageBuffer();
        QIM_LOGD("planeNum.size %d", ImageBufferUtils::getNumberOfPlanes(image->getFormat()));
        params.inputFrame.push_back(describeRawInput(image, DAK_BUFFER_TYPE_MAIN, "RawInputImage"));
    }
    for (size_t i = 0; i < request.outputBuffers.size(); ++i) {
        if (!m_submitter.checkLateOutput(request, request.outputBuffers[i])) {
            return false;
        }
        describeRawOutput(request, i, params);
    }
    if (!checkHalMeta(request)) {
        return false;
    }
    m_submitter.addStaticMetadata(request, adapterRequest);
    m_submitter.submit(adapterRequest);
    return true;
}

bool OfflineRoad::processYuv(const RequestPtr& request) {
    QIM_LOGD(
        "requestId=%d ALGO_NAME2(%s) m_nodeType == YUVPROC_NODE, SubDepthRequest: %d inBufferNum: %d "
        "outputBufferNum: %d",
        request->requestId, m_context.algoName(), request->isSubDepthRequest,
        asInt(request->inputBuffers.size()), asInt(request->outputBuffers.size()));
    if (failIfAborted(*request)) {
        return true;
    }
    if (!m_submitter.checkInputs(*request) || !m_submitter.checkOutputs(*request)) {
        return m_results.sendErrorResult(request->requestId);
    }
    QIMRequestInterface adapterRequest = m_submitter.makeProcessRequest(*request, DAK_REQUEST_TYPE_CAPTURE);
    DAKRequestParams& params = adapterRequest.request;
    params.algoNames = request->yuvAlgoNames;
    for (const StreamBufferPtr& input : request->inputBuffers) {
        params.inputFrame.push_back(
            describeYuvInput(input, request->isSubDepthRequest ? DAK_BUFFER_TYPE_SUB : DAK_BUFFER_TYPE_MAIN));
    }
    const std::optional<Size> pictureSize = pictureSizeOfOutputs(m_context, *request);
    for (const StreamBufferPtr& output : request->outputBuffers) {
        params.outputFrame.push_back(
            describeYuvOutput(output, pictureSize, m_context.config().watermarkMoveUp != 0));
    }
    if (!checkHalMeta(*request)) {
        return m_results.sendErrorResult(request->requestId);
    }
    m_hooks.setupPhysicalMeta(request, adapterRequest);
    m_submitter.addStaticMetadata(*request, adapterRequest);
    m_submitter.submit(adapterRequest);
    return true;
}

bool OfflineRoad::failIfAborted(const Request& request) const {
    const int32_t abortFrame = m_context.abortFrameNumber();
    if (abortFrame < 1 || static_cast<uint32_t>(abortFrame) != request.frameNumber) {
        return false;
    }
    QIM_LOGE("request(%d) node(%d) need abort!", request.requestId, m_context.nodeId());
    m_results.sendErrorResult(request.requestId);
    return true;
}

bool OfflineRoad::checkHalMeta(const Request& request) const {
    if (!request.halMeta) {
        QIM_LOGE("request(%d) node(%d) metaData null", request.requestId, m_context.nodeId());
    }
    return request.halMeta != nullptr;
}

}  // namespace qim
