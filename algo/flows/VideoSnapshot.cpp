#include "algo/flows/VideoSnapshot.h"

#include "algo/dak/FrameRecords.h"
#include "algo/dak/SceneGroups.h"
#include "common/ISingleton.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/StreamIds.h"
#include "platform/ConfigProvider.h"

namespace qim {
namespace {

constexpr std::array kSoftwareBeautyScenes = {
    SCENE_EIS_SAT_VIDEO_SW_BEAUTY,
    SCENE_EIS_SINGLE_2PASS_VIDEO_SW_BEAUTY,
    SCENE_EIS_SINGLE_VIDEO_SW_BEAUTY,
    SCENE_EIS_4K_SAT_VIDEO_SW_BEAUTY,
    SCENE_EIS_4K_SINGLE_2PASS_VIDEO_SW_BEAUTY,
};

constexpr uint32_t kVssCopyModeThroughAlgo = 1;

bool needsOutputCopy(const EntranceContext& context, const ImageBuffer& source) REQUIRES(theRequestLock) {
    const uint32_t scene = context.sceneMode();
    const GRAPH_NODE_ID node = context.nodeId();
    if (isOneOf(scene, kLogVideoScenes) && isOneOf(node, {RTYP_NODE, RTYP2_NODE}) &&
        !isOneOf(source.getFormat(), kFrameCompressedFormats)) {
        return true;
    }
    if (scene == SCENE_VSS_SINGLE_VIDEOSTAGE_INPLACE) {
        return true;
    }
    if (isOneOf(scene, kMoviePortraitScenes) ||
        ISingleton<ConfigProvider>::getInstance().isSupportVssScene(scene)) {
        return false;
    }
    return isOneOf(node, {RTYP_NODE, RTYP3_NODE}) || (node == RTYP2_NODE && !context.isSatProEnabled());
}

}  // namespace

void handleVssBuffer(const EntranceContext& context, const Request& request,
                     DAKRequestParams& adapterRequest) {
    const StreamBufferList& outputs = request.outputBuffers;
    if (request.inputBuffers.empty() || outputs.size() <= request.inputBuffers.size()) {
        return;
    }
    Frames& frames = adapterRequest.outputFrame;
    for (size_t i = 1; i < outputs.size(); ++i) {
        if (streamIdOf(outputs[i]) != EXT_VSS_YUV_OUT) {
            continue;
        }
        copyStreamBuffer(request.inputBuffers.front(), outputs[i]);
        if (frames.size() != outputs.size()) {
            QIM_LOGW("invalid outputFrameSize(%zu) outBufferNum(%zu)", frames.size(), outputs.size());
        } else if (isOneOf(context.sceneMode(), kSoftwareBeautyScenes) &&
                   context.config().vssCopyMode == kVssCopyModeThroughAlgo) {
            frames[i].bufferType = DAK_BUFFER_TYPE_VIDEO_SNAPSHOT;
            QIM_LOGD("handleVssBuffer set index(%d) buffer to bufferType(%d)", asInt(i),
                     frames[i].bufferType);
        }
    }
}

void copyVssOutputs(const EntranceContext& context, const Request& request) {
    const StreamBufferList& outputs = request.outputBuffers;
    const ImagePtr source = outputs.size() >= 2 ? imageOf(outputs.front()) : nullptr;
    if (!source || !needsOutputCopy(context, *source) ||
        isInternalMaskEn(streamIdOf(outputs.front()), INPLACE_MASK)) {
        return;
    }
    for (size_t i = 1; i < outputs.size(); ++i) {
        copyStreamBuffer(outputs.front(), outputs[i]);
    }
}

}  // namespace qim
