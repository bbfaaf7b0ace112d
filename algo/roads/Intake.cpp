#include "algo/roads/Intake.h"

#include <algorithm>

#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/SceneIds.h"
#include "config/StreamIds.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

constexpr std::array kWidestOutputFirstScenes = {SCENE_NONEIS_VIDEO, SCENE_SINGLE_VIDEO_BLUR,
                                                 SCENE_EIS_SINGLE_FILM};

constexpr int32_t kPreviewPortraitStyle = 31;

// A frame of this kind is interpolated, and needs no input.
constexpr int32_t kMemcFrameWithoutInput = 10;

StreamInfo streamOf(const StreamBufferPtr& buffer) {
    const StreamInfoPtr stream = streamInfoOf(buffer);
    return stream ? *stream : StreamInfo{};
}

}  // namespace

bool Intake::processRequest(const RequestPtr& request) {
    if (!request) {
        QIM_LOGE("node(%d) request is null", m_context.nodeId());
        return false;
    }
    const auto deferredWakes = m_roads.result.deferWakes();
    const RequestLock lock(m_pending);
    if (!admit(*request)) {
        return false;
    }
    m_roads.result.ensureThreadLocked();
    sortOutputs(*request);
    m_pending.addLocked(request);
    QIM_LOGD("[req:%d][frame:%d] m_nodeId=%d buffer list size(I=%d,O=%d) ALGO_NAME(%s)", request->requestId,
             request->frameNumber, m_context.nodeId(), asInt(request->inputBuffers.size()),
             asInt(request->outputBuffers.size()), m_context.algoName());

    if (!request->physicalCameraIds.empty()) {
        m_context.getStaticMetadata(request->physicalCameraIds.front());
    }
    handleAlgoSettingsMeta(*request);
    handleAlgoBuffer(*request);
    m_hooks.isNeedLock(request);
    return m_roads.bypass.enableSkipping(*request) ? m_roads.bypass.skipProcessRequest(*request)
                                                   : dispatch(request);
}

bool Intake::admit(const Request& request) {
    if (request.aborted && isOneOf(m_context.nodeId(), kCaptureNodes)) {
        QIM_LOGD("Reject aborted OL algo request req:%u frame:%u m_nodeId=%d ALGO_NAME(%s)",
                 request.requestId, request.frameNumber, m_context.nodeId(), m_context.algoName());
        return false;
    }
    const MutexLock lock(m_state.m_stateLock);
    if (!m_state.ruleOfCheckFSM(ALGO_ENTRANCE_STATE_PROCESSING) && !survivesFlush(request)) {
        QIM_LOGE("checkFSM fail");
        return false;
    }
    if (m_pending.isClosedLocked()) {
        QIM_LOGE("req:%u is refused on node(%d): the entrance is being replaced", request.requestId,
                 m_context.nodeId());
        return false;
    }
    // Results, releases and buffer calls name a request by its id alone, so a second request with a pending
    // id would be answered by the first one's results, and the first one's images handed back under it.
    if (m_pending.isPendingLocked(request.requestId)) {
        QIM_LOGE("req:%u is refused on node(%d): a request with this id is still pending", request.requestId,
                 m_context.nodeId());
        return false;
    }
    return true;
}

void Intake::sortOutputs(Request& request) const {
    if (!request.isLastNode || !isOneOf(m_context.sceneMode(), kWidestOutputFirstScenes)) {
        return;
    }
    StreamBufferList& outputs = request.outputBuffers;
    for (const StreamBufferPtr& output : outputs) {
        const StreamInfo stream = streamOf(output);
        QIM_LOGD("before sort [%dx%d] streamName(%s)", stream.width, stream.height,
                 StreamIdToString(stream.streamId));
    }
    std::stable_sort(outputs.begin(), outputs.end(), [](const StreamBufferPtr& a, const StreamBufferPtr& b) {
        return streamOf(a).width > streamOf(b).width;
    });
    for (const StreamBufferPtr& output : outputs) {
        const StreamInfo stream = streamOf(output);
        QIM_LOGD("after sort [%dx%d] streamName(%s)", stream.width, stream.height,
                 StreamIdToString(stream.streamId));
    }
}

void Intake::handleAlgoSettingsMeta(const Request& request) const {
    if (!request.settings) {
        QIM_LOGW("requestId(%u) meta is empty", request.requestId);
        return;
    }
    const TagAccess& tags = m_context.tags();
    if (m_context.sceneMode() == SCENE_VIDEO_DIMENSION && m_context.nodeId() == RTYP_NODE &&
        !request.outputBuffers.empty()) {
        const bool endsInPreview = streamIdOf(request.outputBuffers.back()) == EXT_PREVIEW_OUT;
        tags.write(request.settings, TAMO_CONTROL_PORTRAIT_STYLE, endsInPreview ? kPreviewPortraitStyle : 0);
    }

    const auto updateTag = [&](VendorTagUtils::tagId tag, int32_t value) {
        const char* node = m_context.displayName();
        const char* name = VendorTagUtils::tagStringMap[tag].c_str();
        if (tags.write(request.settings, tag, value)) {
            QIM_LOGV("[handleAlgoSettingsMeta] request(%u) node(%s) update tag(%s) data(%d) success",
                     request.requestId, node, name, value);
        } else if (tags.locate(tag) == 0) {
            QIM_LOGV("[handleAlgoSettingsMeta] request(%u) node(%s) unknown tag(%s)", request.requestId, node,
                     name);
        } else {
            QIM_LOGV("[handleAlgoSettingsMeta] request(%u) node(%s) update tag(%s) fail", request.requestId,
                     node, name);
        }
    };
    if (isRealtimeNode(m_context.nodeId())) {
        updateTag(QIM_PARAMETER_LAST_NODE, request.isLastNode ? 1 : 0);
    }
}

void Intake::handleAlgoBuffer(Request& request) const {
    if (m_context.sceneMode() == SCENE_SOFTWARE_REPROCESS &&
        m_context.tags().read<int32_t>(request.settings, QIM_PARAMETER_MEMC_FRAME) ==
            kMemcFrameWithoutInput) {
        request.inputBuffers.clear();
        request.inputNeedLock.clear();
    }
}

bool Intake::dispatch(const RequestPtr& request) {
    switch (m_context.nodeId()) {
        case RTYP_NODE:
        case RTYP2_NODE:
        case RTYP3_NODE:
        case RTRP_NODE:
            return m_roads.realtime.process(request);
        case RTCPY_NODE:
        case COPY_NODE:
            return m_roads.offline.processCopy(*request);
        case RAWPROC_NODE:
            return m_roads.offline.processRaw(request);
        case YUVPROC_NODE:
        case YUVPROC_ECHO_NODE:
            return m_roads.offline.processYuv(request);
        case JPGPACK_NODE:
            // The packing is done when this result is delivered, off the framework's thread.
            return m_results.sendSuccessResult(request->requestId);
        default:
            // No road leads on from here: the request waits for a flush, which answers also one that
            // survives it.
            m_pending.setOwnerLocked(request->requestId, AnswerOwner::NOBODY);
            return true;
    }
}

}  // namespace qim
