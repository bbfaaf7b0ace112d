// Which requests take the bypass road.
#include <algorithm>

#include "algo/dak/SceneGroups.h"
#include "algo/roads/BypassRoad.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/StreamIds.h"
#include "config/UiModes.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

// The values of "vendor.debug.qim.pipeline_skip".
enum SkipType : uint32_t {
    // Skips all four of RAWPROC_NODE, YUVPROC_NODE, YUVPROC_ECHO_NODE and JPGPACK_NODE, whereas
    // each of the other values concerns a single node.
    SKIP_ALL_OFFLINE = 1,
    SKIP_RAW = 3,
    SKIP_YUV = 5,
    SKIP_YUV_ECHO = 7,
    SKIP_JPEG_PACK = 8,
    SKIP_MOVIE_PORTRAIT = 9,
};

// Serves the log line of enableSkippingByFeature and has no part in the decision.
bool hasVideoOutput(const Request& request) {
    return std::any_of(
        request.outputBuffers.begin(), request.outputBuffers.end(), [](const StreamBufferPtr& output) {
            return isOneOf(streamIdOf(output), {EXT_VIDEO_YUV_OUT, EXT_VIDEO_YUV_COMPRESSION_OUT});
        });
}

}  // namespace

// The feature rule also stores the super-resolution state of the request in the context. Behind
// the property rule, the short circuit of || would lose that update whenever the property already
// asks for a skip.
bool BypassRoad::enableSkipping(const Request& request) {
    // The feature rule comes first because it must see every request.
    const bool skip = enableSkippingByFeature(request) || enableSkippingByProperty();
    if (skip) {
        QIM_LOGD("[pipeline_skip] enable skip for graphNodeId(%d) skip_type(%d)", m_context.nodeId(),
                 m_context.skipType());
    }
    return skip;
}

bool BypassRoad::enableSkippingByProperty() const {
    const uint32_t type = m_context.skipType();
    switch (m_context.nodeId()) {
        case RTYP2_NODE:
            // The property alone is not enough here: outside the movie portrait scenes this node
            // keeps working.
            return type == SKIP_MOVIE_PORTRAIT && isOneOf(m_context.sceneMode(), kMoviePortraitScenes);
        case RAWPROC_NODE:
            return isOneOf(type, {SKIP_ALL_OFFLINE, SKIP_RAW});
        case YUVPROC_NODE:
            return isOneOf(type, {SKIP_ALL_OFFLINE, SKIP_YUV});
        case YUVPROC_ECHO_NODE:
            return isOneOf(type, {SKIP_ALL_OFFLINE, SKIP_YUV_ECHO});
        case JPGPACK_NODE:
            return isOneOf(type, {SKIP_ALL_OFFLINE, SKIP_JPEG_PACK});
        default:
            return false;
    }
}

bool BypassRoad::enableSkippingByFeature(const Request& request) {
    if (!request.settings) {
        // Without settings there are no tags to judge by, so only the property can still cause a
        // skip.
        return false;
    }
    const TagAccess& tags = m_context.tags();
    const QimConfigInfo& config = m_context.config();
    const bool isWaterMarkVideo =
        isVideoBuilder(request) && isVideoSceneMode(config.sceneMode) &&
        (tags.read<uint8_t>(request.settings, TAMO_CONTROL_WATERMARK).value_or(0) & kVideoWatermarkBits) != 0;
    // The last node of a video without watermark: there is nothing left to draw.
    const bool isPlainVideoEnd = isVideoBuilder(request) && !isWaterMarkVideo && request.isLastNode;

    // Holds in every UI mode. The branches below can add a reason to skip, but cannot take this
    // one back.
    bool needSkip =
        isPlainVideoEnd && m_context.nodeId() == RTYP3_NODE && !m_context.isSupportLivePhotoScene();
    int32_t superMoonSkipFrames = 0;
    if (config.uiMode == MODE_VIDEO_STAGE) {
        // Must run before isStageNodeIdle, which reads the stored state. A request without the tag
        // leaves the state of an earlier one in force.
        if (const auto videoSr = tags.read<uint8_t>(request.settings, TAMO_CONTROL_VIDEOSR_STATE)) {
            m_context.setVideoSrAlgoUse(*videoSr != 0);
        }
        needSkip = needSkip || (isPlainVideoEnd && isStageNodeIdle());
    } else if (isOneOf(config.uiMode, {MODE_AI_AGENT, MODE_SCENERY})) {
        superMoonSkipFrames =
            tags.read<int32_t>(request.settings, TAMO_FEEDBACK_SUPER_MOON_SKIP_FRAMES).value_or(0);
        // Exactly 1 is needed here, on the raw node, while skipProcessRequest reacts to any value
        // but zero once a request is on this road.
        needSkip = needSkip || (m_context.nodeId() == RAWPROC_NODE && superMoonSkipFrames == 1);
    } else if (isOneOf(config.uiMode, {MODE_VIDEO_ADVANCED, MODE_VIDEO_DEFAULT})) {
        // This asks neither for the last node nor for a missing watermark; the feature bits decide
        // alone.
        needSkip = needSkip || (isVideoBuilder(request) && isVideoNodeIdle());
    }
    QIM_LOGV(
        "requestId:%d, get needSkipByFeature %d isWaterMarkVideo %d isVideoSrAlgoUse %d isVideoBuilder %d "
        "superMoonSkipFrames:%d isVideoBuffer:%d videoStage:%d",
        request.requestId, needSkip, isWaterMarkVideo, m_context.isVideoSrAlgoUse(), isVideoBuilder(request),
        superMoonSkipFrames, hasVideoOutput(request), -1);
    return needSkip;
}

// Without super-resolution, the last node of a stage video has nothing to do.
bool BypassRoad::isStageNodeIdle() const {
    const QimConfigInfo& config = m_context.config();
    if (m_context.isVideoSrAlgoUse()) {
        return false;
    }
    // In these two scenes RTYP_NODE is the idle one; in SCENE_EIS_SAT_VIDEO it is RTYP2_NODE,
    // provided that FEATURE_STAGE_NEEDS_ALGO is not set. In other scenes no node counts as idle.
    if (isOneOf(config.sceneMode, {SCENE_VSS_SINGLE_VIDEOSTAGE_INPLACE, SCENE_SAT_VIDEO_INPLACE})) {
        return m_context.nodeId() == RTYP_NODE;
    }
    return config.sceneMode == SCENE_EIS_SAT_VIDEO && m_context.nodeId() == RTYP2_NODE &&
           (config.featureMask & FEATURE_STAGE_NEEDS_ALGO) == 0;
}

bool BypassRoad::isVideoNodeIdle() const {
    constexpr uint32_t kNeedsAlgo = FEATURE_VIDEO_MAY_NOT_SKIP | FEATURE_VIDEO_EFFECT |
                                    FEATURE_VIDEO_CPU_EFFECT | FEATURE_VIDEO_FORCE_ALGO;
    const QimConfigInfo& config = m_context.config();
    const GRAPH_NODE_ID effectNode =
        config.sceneMode == SCENE_PLATFORM_SAT_VIDEO_STYLE ? RTYP_NODE : RTYP2_NODE;
    // One comparison tests five bits: FEATURE_VIDEO_MAY_SKIP must be set and the four in
    // kNeedsAlgo clear. FEATURE_VIDEO_MAY_SKIP alone gives true, together with
    // FEATURE_VIDEO_EFFECT it gives false, and bits outside these five do not matter.
    return m_context.nodeId() == effectNode &&
           (config.featureMask & (FEATURE_VIDEO_MAY_SKIP | kNeedsAlgo)) == FEATURE_VIDEO_MAY_SKIP;
}

}  // namespace qim
