/*
 * Decides from node, scene and request what a realtime request carries: its type for the adapter,
 * whether output frames go along, and whether physical metadata does. The three functions keep no
 * state and only test scene lists, some of them defined here and some shared. A scene that is in
 * none of the lists gets the plain answer of its branch, so a new scene needs an entry wherever it
 * must differ.
 */
#include "algo/roads/RealtimeRules.h"

#include "algo/dak/SceneGroups.h"
#include "common/ImageAccess.h"
#include "config/StreamIds.h"

namespace qim {
namespace {

// Beside the movie portraits: the scenes in which RTYP3_NODE works for the preview.
constexpr std::array kThirdNodePreviewScenes = {
    SCENE_EIS_SINGLE_2PASS_VIDEO_PORTRAIT4,
    SCENE_EIS_4K_SINGLE_VIDEO_PORTRAIT4,
    SCENE_EIS_SINGLE_VIDEO_PORTRAIT4,
    SCENE_EIS_4K_SINGLE_VIDEO_PORTRAIT4_NOWM,
    SCENE_PLATFORM_SAT_PORTRAIT4,
    SCENE_TORVIS_SAT_VIDEO_AISEGMENT,
    SCENE_SAT_PORTRAIT4_BEAUTY,
    SCENE_SAT_PORTRAIT4_BEAUTY_4K,
};

// Beside the movie portraits: the scenes that fill their outputs whatever the inputs are.
constexpr std::array kAlwaysOutputScenes = {
    SCENE_SAT_VIDEO_ALGO_MEMC,
    SCENE_PLATFORM_SAT_ALGO_MEMC,
    SCENE_SINGLE_VIDEO_ALGO_MEMC,
    SCENE_SOFTWARE_REPROCESS,
};

// The scenes in which an in-place input is its own output.
constexpr std::array kInPlaceOutputScenes = {
    SCENE_SPATIAL_VIDEO2_0,           SCENE_EIS_SINGLE_VIDEO,
    SCENE_EIS_SINGLE_VIDEO_SW_BEAUTY, SCENE_EIS_SINGLE_VIDEO_AFBC,
    SCENE_EIS_SINGLE_VIDEO_PORTRAIT4, SCENE_TORVIS_SINGLE_VIDEO,
    SCENE_TORVIS_SINGLE_VIDEO_FAST,   SCENE_TORVIS_SINGLE_FILM_VIDEO,
    SCENE_TORVIS_SINGLE_VIDEO_AFBC,   SCENE_EIS_4K_FILM,
};

}  // namespace

// The node is tested first because one scene can differ by node. SCENE_SPATIAL_VIDEO2_0 is VIDEO
// on RTYP2_NODE in every case, but on RTYP_NODE only for a video builder's request that is marked
// as the last node.
DAK_REQUEST_TYPE realtimeRequestType(GRAPH_NODE_ID node, uint32_t scene, const Request& request) {
    switch (node) {
        case RTYP_NODE:
            if (scene == SCENE_OIS_STATIC_CALIBRATION ||
                (scene == SCENE_SPATIAL_VIDEO2_0 && isVideoBuilder(request) && request.isLastNode)) {
                return DAK_REQUEST_TYPE_VIDEO;
            }
            return isOneOf(scene, kAutoCompositionScenes) ? DAK_REQUEST_TYPE_AUTO_COMPOSITION
                                                          : DAK_REQUEST_TYPE_PREVIEW;
        case RTYP2_NODE:
            return isOneOf(scene, {SCENE_SPATIAL_VIDEO2_0, SCENE_NORMAL_LIVE}) ? DAK_REQUEST_TYPE_VIDEO
                                                                               : DAK_REQUEST_TYPE_PREVIEW;
        case RTYP3_NODE:
            return isOneOf(scene, kThirdNodePreviewScenes) || isOneOf(scene, kMoviePortraitScenes)
                       ? DAK_REQUEST_TYPE_PREVIEW
                       : DAK_REQUEST_TYPE_VIDEO;
        // The remaining nodes get the RAW form of auto composition, where RTYP_NODE gets the plain
        // one.
        default:
            if (isOneOf(scene, kAutoCompositionScenes)) {
                return DAK_REQUEST_TYPE_AUTO_COMPOSITION_RAW;
            }
            return scene == SCENE_SAT_SLOWSHUTTER ? DAK_REQUEST_TYPE_CAPTURE : DAK_REQUEST_TYPE_PREVIEW;
    }
}

bool sendsOutputFrames(uint32_t scene, const Request& request) {
    if (isOneOf(scene, kAlwaysOutputScenes) || isOneOf(scene, kMoviePortraitScenes)) {
        return true;
    }
    // Must stay ahead of front() below, which is undefined on an empty container.
    if (request.inputBuffers.empty()) {
        return false;
    }
    // Outputs are left out only when both hold: the scene is listed and the first input's stream
    // has the in-place mask. SCENE_EIS_SINGLE_VIDEO with an unmasked first input still sends them.
    // Later inputs are not looked at.
    return !isOneOf(scene, kInPlaceOutputScenes) ||
           !isInternalMaskEn(streamIdOf(request.inputBuffers.front()), INPLACE_MASK);
}

bool sendsPhysicalMetadata(const EntranceContext& context, const Request& request) {
    const uint32_t scene = context.sceneMode();
    switch (context.nodeId()) {
        case RTYP_NODE:
            // A SAT scene counts here only without a video builder; the other three conditions
            // hold with or without one.
            return (isSatSceneMode(scene) && !isVideoBuilder(request)) || scene == SCENE_SPATIAL_VIDEO ||
                   isInlineEisScene(scene) || context.isSupportLivePhotoScene();
        case RTYP2_NODE:
            return isOneOf(scene, kTorvisSatScenes);
        case RTRP_NODE:
            return isOneOf(scene, kAutoCompositionScenes);
        default:
            return false;
    }
}

}  // namespace qim
