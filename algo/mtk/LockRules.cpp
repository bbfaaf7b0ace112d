/*
 * Works out which images of a request get a lock mark. A request without settings, or in a scene
 * that is never locked, gets none. Otherwise a yes from the last-node rule or from the scene rule
 * marks all images, and then exemptions and shared images take marks away again. The order
 * matters, because the later steps index and correct the lists that setAllMarks has sized.
 */
#include "algo/mtk/LockRules.h"

#include <algorithm>
#include <string>

#include "algo/dak/SceneGroups.h"
#include "common/ISingleton.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/StreamIds.h"
#include "config/UiModes.h"
#include "config/VendorTags.h"
#include "platform/ConfigProvider.h"

namespace qim {
namespace {

// The scenes in which RTYP2_NODE always works with the CPU.
constexpr std::array kSecondNodeCpuScenes = {
    SCENE_EIS_SAT_VIDEO_SW_BEAUTY,
    SCENE_EIS_SINGLE_2PASS_VIDEO_SW_BEAUTY,
    SCENE_EIS_SINGLE_VIDEO_SW_BEAUTY,
    SCENE_EIS_4K_SAT_VIDEO_SW_BEAUTY,
    SCENE_EIS_4K_SINGLE_2PASS_VIDEO_SW_BEAUTY,
    SCENE_EIS_SINGLE_STYLE_LOG2,
    SCENE_EIS_SINGLE_STYLE_LOG2_4K,
    SCENE_EIS_SINGLE_FILM_STYLE_LOG2_4K,
};

// In the movie portrait scenes these streams lose their mark as inputs and as outputs, whatever
// the node and the sat3 switch.
constexpr std::array kMoviePortraitUnlockedStreams = {
    REAL_YUV_WIDE_INPLACE_DOLBY_OUT,
    REAL_YUV_TELE_INPLACE_DOLBY_OUT,
    REAL_YUV_FRONT_INPLACE_DOLBY_OUT,
};

// Assigning sets the size as well as the values: marks from an earlier pass vanish, and the writes
// by index further down stay in range.
void setAllMarks(Request& request, bool mark) {
    request.inputNeedLock.assign(request.inputBuffers.size(), mark);
    request.outputNeedLock.assign(request.outputBuffers.size(), mark);
}

bool isNeverLocked(GRAPH_NODE_ID node, uint32_t scene) {
    // For these scenes the configuration alone decides, on whatever node; the log-video rule below
    // is not asked.
    if (isOneOf(scene, {SCENE_SAT_VIDEO_ALGO_MEMC, SCENE_PLATFORM_SAT_ALGO_MEMC})) {
        return ISingleton<ConfigProvider>::getInstance().getInt("SUPPORT_DYNAMIC_AFBC", 0) != 0;
    }
    return node == RTRP_NODE && isOneOf(scene, kLogVideoScenes);
}

void notifyNoLock(const StreamBufferList& buffers) {
    for (const StreamBufferPtr& buffer : buffers) {
        if (const ImagePtr image = imageOf(buffer)) {
            image->notifyNoLock();
        }
    }
}

// The last node of a video draws watermarks, and detects scene changes, with the CPU.
bool lastNodeNeedsLock(const EntranceContext& context, const Request& request) {
    const uint32_t id = request.requestId;
    const char* node = context.displayName();
    if (!request.isLastNode || !isVideoBuilder(request)) {
        QIM_LOGV("request(%u) node(%s) check by isLastNode(%d) isVideoBuilder(%d)", id, node,
                 request.isLastNode, isVideoBuilder(request));
        return false;
    }
    const auto sceneChange =
        context.tags().read<int32_t>(request.settings, TAMO_CAPABILITY_DETECT_SCENE_CHANGE);
    if (sceneChange) {
        QIM_LOGD("request(%u) node(%s) check by isLastNode(%d) isVideoBuilder(%d) sceneChange(%d)", id, node,
                 1, 1, *sceneChange);
        // A positive value settles the matter. With zero, or without the tag, the watermark still
        // decides.
        if (*sceneChange > 0) {
            return true;
        }
    }
    const auto watermark = context.tags().read<int32_t>(request.settings, TAMO_CONTROL_WATERMARK);
    if (!watermark) {
        QIM_LOGD(
            "request(%u) node(%s) check by isLastNode(%d) isVideoBuilder(%d) watermarkValue(%d) "
            "sceneChange(%d)",
            id, node, 1, 1, -1, sceneChange.value_or(0));
        // This is no final refusal: markBuffersToLock goes on to ask the scene rule.
        return false;
    }
    QIM_LOGD("request(%u) node(%s) check by isLastNode(%d) isVideoBuilder(%d) watermarkValue(%d)", id, node,
             1, 1, *watermark);
    // A watermark value without any of these bits asks for no lock, even if it is not zero.
    return (*watermark & kVideoWatermarkBits) != 0;
}

// False means only that the scene does not rule the lock out; sceneNeedsLock then goes on with its
// other tests.
bool isSceneWithoutLock(GRAPH_NODE_ID node, const QimConfigInfo& config) {
    const bool secondNodeOptsOut = node == RTYP2_NODE && config.lockRuleWord != 0;
    switch (config.sceneMode) {
        case SCENE_TORVIS_SINGLE_VIDEO:
        case SCENE_TORVIS_SINGLE_VIDEO_AFBC:
            return true;
        case SCENE_EIS_SINGLE_FILM:
        case SCENE_TORVIS_SINGLE_FILM_VIDEO:
            return node == RTYP_NODE;
        case SCENE_TORVIS_SAT_VIDEO_AFBC:
        case SCENE_TORVIS_4K_SAT_VIDEO:
            // RTYP3_NODE goes without a lock in any case, RTYP2_NODE only if lockRuleWord is not
            // zero. RTYP_NODE falls through to the later rules.
            return node == RTYP3_NODE || secondNodeOptsOut;
        case SCENE_TORVIS_SAT_VIDEO_AISEGMENT:
            return secondNodeOptsOut;
        default:
            return false;
    }
}

// The last of the three cases looks at the request too, so the answer can differ between requests
// under one configuration.
bool secondNodeUsesCpu(const QimConfigInfo& config, const Request& request) {
    return isOneOf(config.sceneMode, kSecondNodeCpuScenes) ||
           (config.sceneMode == SCENE_TORVIS_SAT_VIDEO &&
            (config.featureMask & FEATURE_VIDEO_CPU_EFFECT) != 0) ||
           (config.sceneMode == SCENE_EIS_SAT_VIDEO && config.uiMode == MODE_VIDEO_STAGE &&
            isVideoBuilder(request));
}

// The order gives the priority: a scene without lock beats the CPU rule, and the CPU rule beats
// the exception for stabilised video. What no rule catches is locked.
bool sceneNeedsLock(GRAPH_NODE_ID node, const QimConfigInfo& config, const Request& request) {
    if (isSceneWithoutLock(node, config)) {
        return false;
    }
    if (node == RTYP2_NODE && secondNodeUsesCpu(config, request)) {
        return true;
    }
    const uint32_t scene = config.sceneMode;
    const bool isStabilisedInline =
        isInlineEisScene(scene) && scene != SCENE_SPATIAL_VIDEO2_0 && !isOneOf(scene, kMoviePortraitScenes);
    // Example: in an inline EIS scene that passes the test above, a video request on RTYP_NODE
    // gets no lock, while the same request on RTYP3_NODE does, as does a request on RTYP_NODE that
    // is not built for video.
    return !(isStabilisedInline && isOneOf(node, {RTYP_NODE, RTYP2_NODE}) && isVideoBuilder(request));
}

bool isSatOrEisStream(uint64_t id) {
    return isInternalMaskEn(id, SAT_MASK) || isInternalMaskEn(id, EIS_MASK);
}

// Writes true as well as false, so it may run only for a request that is to be locked, and before
// unmarkSharedOutputs, whose cleared marks it would set again.
void exemptBuffers(const EntranceContext& context, bool sat3, Request& request) {
    const auto satEisCount =
        std::count_if(request.inputBuffers.begin(), request.inputBuffers.end(),
                      [](const StreamBufferPtr& input) { return isSatOrEisStream(streamIdOf(input)); });
    const bool isMoviePortrait = isOneOf(context.sceneMode(), kMoviePortraitScenes);
    const auto isExempt = [&](uint64_t id) {
        // The zoom works on its small stream, and the codec on the video, without touching the others.
        const bool isUntouched =
            satEisCount == 1 || (isInternalMaskEn(id, VIDEO_MASK) && context.isBufCompressEnabled());
        // Example for the sat3 case on RTYP_NODE: with one SAT input and one plain input the count
        // is 1, so the plain one is exempt and the SAT one keeps its mark. With two SAT inputs,
        // the plain one is exempt only if it is a video stream and buffer compression is on.
        return (sat3 && context.nodeId() == RTYP_NODE && !isSatOrEisStream(id) && isUntouched) ||
               (isMoviePortrait && isOneOf(id, kMoviePortraitUnlockedStreams));
    };
    for (size_t i = 0; i < request.inputBuffers.size(); ++i) {
        const bool mark = !isExempt(streamIdOf(request.inputBuffers[i]));
        request.inputNeedLock[i] = mark;
        QIM_LOGD(
            "INPUT LOCK algoRequest->vInNeedLock[idx] %d && idx = %d isVideoBuilder = %d && "
            "satEisBufferCount = %d",
            mark, asInt(i), isVideoBuilder(request), asInt(satEisCount));
    }
    for (size_t i = 0; i < request.outputBuffers.size(); ++i) {
        const uint64_t id = streamIdOf(request.outputBuffers[i]);
        // The preview stream is exempt here as an output only; the input loop has no such rule.
        request.outputNeedLock[i] = !isExempt(id) && !(isMoviePortrait && id == EXT_PREVIEW_OUT);
    }
}

// An image that is both input and output is locked once, as the input.
void unmarkSharedOutputs(Request& request) {
    const StreamBufferList& inputs = request.inputBuffers;
    // A look at the stream ids first: if no input can be shared, the loop below does not run and
    // no images are compared.
    const bool mayShare = std::any_of(inputs.begin(), inputs.end(), [](const StreamBufferPtr& input) {
        const uint64_t id = streamIdOf(input);
        return id <= EXT_MAX_STREAM_ID || isInternalMaskEn(id, INPLACE_MASK);
    });
    for (size_t i = 0; mayShare && i < request.outputBuffers.size(); ++i) {
        const ImagePtr image = imageOf(request.outputBuffers[i]);
        // Compares the images and not the stream ids, since one image can appear under two
        // streams. With a mark in both lists, flushUnlockProcess would unlock it twice.
        if (std::any_of(inputs.begin(), inputs.end(),
                        [&](const StreamBufferPtr& input) { return imageOf(input) == image; })) {
            request.outputNeedLock[i] = false;
        }
    }
}

// Example: the marks {true, false} become "1 0 ".
std::string marksText(const std::vector<bool>& marks) {
    std::string text;
    for (const bool mark : marks) {
        text += mark ? "1 " : "0 ";
    }
    return text;
}

std::string marksText(const Request& request) {
    return "in: " + marksText(request.inputNeedLock) + " out: " + marksText(request.outputNeedLock);
}

}  // namespace

void markBuffersToLock(const EntranceContext& context, LockSwitches switches, Request& request) {
    if (!request.settings) {
        // Without settings no tag can be read. The lists still get their full size, with every
        // mark false.
        setAllMarks(request, false);
        return;
    }
    if (isNeverLocked(context.nodeId(), context.sceneMode())) {
        // Here the images are told as well that no lock will come, which the other ways to a
        // request without marks do not do.
        notifyNoLock(request.inputBuffers);
        notifyNoLock(request.outputBuffers);
        setAllMarks(request, false);
        return;
    }
    // The last-node rule can overrule a scene without lock: in SCENE_TORVIS_SINGLE_VIDEO a last
    // node that draws a video watermark still gets its images locked.
    const bool needLock =
        lastNodeNeedsLock(context, request) || sceneNeedsLock(context.nodeId(), context.config(), request);
    setAllMarks(request, needLock);
    if (needLock) {
        if (!switches.lockAllBuffers) {
            exemptBuffers(context, switches.sat3, request);
        }
        // Runs even with lockAllBuffers, because it prevents a double lock and is no exemption to
        // save work.
        unmarkSharedOutputs(request);
    }
    QIM_LOGV("request(%u) node(%s) isLastNode(%d) isVideoBuilder(%d) needLock(%d)(%s)", request.requestId,
             context.displayName(), request.isLastNode, isVideoBuilder(request), needLock,
             context.logLevel() >= 1 ? marksText(request).c_str() : "");
}

}  // namespace qim
