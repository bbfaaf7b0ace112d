#include "algo/roads/MasterStream.h"

#include <algorithm>
#include <bit>

#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/SceneIds.h"
#include "config/StreamIds.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

constexpr uint32_t kNoMasterCamera = UINT32_MAX;
constexpr uint32_t kActiveCameraBits = 0b111;  // In the first word of the SAT control tag.

StreamBufferPtr findByCamera(const StreamBufferList& buffers, uint32_t cameraId) {
    const auto found = std::find_if(buffers.begin(), buffers.end(), [&](const StreamBufferPtr& buffer) {
        const StreamInfoPtr stream = streamInfoOf(buffer);
        return stream && stream->cameraId == cameraId;
    });
    return found != buffers.end() ? *found : nullptr;
}

// A request that failed for want of an image, or of its memory, comes this way too.
void transfer(const ImagePtr& source, const ImagePtr& destination) {
    if (fdOf(source) && fdOf(destination)) {
        source->transferTo(destination, 0);
    } else {
        QIM_LOGW("src is empty: %d, dst is empty: %d", !fdOf(source), !fdOf(destination));
    }
}

// While two cameras are fused, the frame shown is the master camera's.
void handOverFusedMaster(const TagAccess& tags, const Request& request) {
    const bool isFusion =
        tags.read<int32_t>(request.halMeta, QIM_PARAMETER_IS_IN_PREVIEW_FUSION).value_or(0) != 0;
    QIM_LOGD("isFusion:%d", isFusion);
    if (!isFusion) {
        return;
    }
    const uint32_t masterId =
        tags.read<uint32_t>(request.halMeta, TAMO_CONTROL_SAT_RECOMMAND_MASTER).value_or(kNoMasterCamera);
    const StreamBufferPtr output = findByCamera(request.outputBuffers, masterId);
    if (!output) {
        QIM_LOGE("Cannot find F0 output stream with masterID :%d", masterId);
    } else if (isInternalMaskEn(streamIdOf(output), INPLACE_MASK)) {
        if (const ImagePtr image = imageOf(output)) {
            image->setIntParam(0);
        }
    } else if (const StreamBufferPtr input = findByCamera(request.inputBuffers, masterId)) {
        transfer(imageOf(input), imageOf(output));
    } else {
        QIM_LOGE("Cannot find F0 input with masterID: %d", masterId);
    }
}

}  // namespace

void handOverMasterStream(const EntranceContext& context, const Request& request) {
    const uint32_t scene = context.sceneMode();
    if (scene == SCENE_SAT) {
        if (request.outputBuffers.size() >= 2) {
            handOverFusedMaster(context.tags(), request);
        }
    } else if (!isVideoSceneMode(scene) && !request.inputBuffers.empty() && !request.outputBuffers.empty() &&
               !isInternalMaskEn(streamIdOf(request.outputBuffers.front()), INPLACE_MASK)) {
        const ImagePtr source = imageOf(request.inputBuffers.front());
        const ImagePtr destination = imageOf(request.outputBuffers.front());
        if (!source || source != destination) {
            transfer(source, destination);
        }
    }
}

void recommendMasterForTest(const EntranceContext& context, const Request& request) {
    const uint32_t control =
        context.tags().read<uint32_t>(request.halMeta, TAMO_CONTROL_SAT_APP_CONTROL_INFO).value_or(0);
    const int activeCameras = std::popcount(control & kActiveCameraBits);
    if (activeCameras == 0) {
        return;
    }
    QIM_LOGD("activeCameNum=%d", activeCameras);
    if (const StreamInfoPtr stream =
            request.inputBuffers.empty() ? nullptr : streamInfoOf(request.inputBuffers.front())) {
        QIM_LOGD("forceTest Hardcode SAT recommand as %d", stream->cameraId);
        context.tags().write(request.halMeta, TAMO_CONTROL_SAT_RECOMMAND_MASTER, stream->cameraId);
    }
}

}  // namespace qim
