// Plays the camera framework: configures a camera, streams a preview, takes a still, flushes and tears down.
// Given a path, it also packs an Ultra HDR photo and writes it there.
//
// The host's adapter has no algorithms and only copies. So every frame here is YUV, even the sensor's, and
// must come back exactly as it went in.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <numeric>
#include <vector>

#include "Photo.h"
#include "algo/AlgoManager.h"
#include "config/SceneIds.h"
#include "config/StreamFormats.h"
#include "config/StreamIds.h"
#include "host/Host.h"

namespace {

using namespace qim;

constexpr GRAPH_NODE_ID kNodes[] = {RTYP_NODE, RAWPROC_NODE, YUVPROC_NODE};
constexpr uint32_t kCameraId = 0;
constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr uint32_t kPreviewFrames = 5;
constexpr std::chrono::seconds kPatience{30};

using Answer = std::promise<IAlgoEntrance::ResultStatus>;

// A request on its way.
struct Frame {
    uint32_t id;
    host::HostImagePtr input;
    host::HostImagePtr output;
    std::shared_ptr<Answer> answer = std::make_shared<Answer>();
};

host::HostImagePtr blankImage() {
    return host::makeImage(kWidth, kHeight, Format_YUV420NV21);
}

host::HostImagePtr testCard(uint32_t id) {
    host::HostImagePtr image = blankImage();
    std::iota(image->bytes().begin(), image->bytes().end(), static_cast<uint8_t>(id));
    return image;
}

StreamBufferPtr bufferOf(QIM_STREAM_ID stream, const ImagePtr& image) {
    return host::makeStreamBuffer(
        {.width = kWidth, .height = kHeight, .format = image->getFormat(), .streamId = stream}, image);
}

void configure(IAlgoEntrance& entrance, const QimConfigInfo& config, const MetadataPtr& settings) {
    EndConfigParam end{kWidth, kHeight, {}, config, settings};
    entrance.configure({.configInfo = config, .metadata = settings});
    entrance.endConfigure(end);
}

// Returns at once. The answer comes later and on another thread, as exactly one final callback.
Frame sendFrame(IAlgoEntrance& entrance, uint32_t id, const host::HostImagePtr& input,
                QIM_STREAM_ID outputStream) {
    Frame frame{id, input, blankImage()};
    const auto request = std::make_shared<IAlgoEntrance::AlgoRequestData>();
    request->requestId = request->frameNumber = id;
    request->cameraId = kCameraId;
    request->physicalCameraIds = {kCameraId};
    request->settings = host::makeMetadata();
    request->halMeta = host::makeMetadata();
    request->inputBuffers = {bufferOf(REAL_YUV_WIDE_OUT, frame.input)};
    request->outputBuffers = {bufferOf(outputStream, frame.output)};
    request->callback = [answer = frame.answer](const IAlgoEntrance::AlgoResultData& result) {
        if (result.status != IAlgoEntrance::STATUS_BUFFERS_RELEASED) {
            answer->set_value(result.status);
        }
    };
    entrance.processRequest(request);
    return frame;
}

// Waits for the frame, prints what came back and says whether that is right.
bool receive(const char* what, const Frame& frame) {
    const auto report = [&](const char* outcome, bool right) {
        std::printf("request %u  %-11s %s\n", frame.id, what, outcome);
        return right;
    };
    auto status = frame.answer->get_future();
    if (status.wait_for(kPatience) != std::future_status::ready) {
        return report("was never answered", false);
    }
    if (status.get() != IAlgoEntrance::STATUS_SUCCEEDED) {
        return report("failed", false);
    }
    const bool same = std::ranges::equal(frame.input->bytes(), frame.output->bytes());
    return report(same ? "succeeded, every pixel as sent" : "succeeded, but its pixels differ", same);
}

// The preview has several frames in flight.
bool streamPreview(AlgoUtils::AlgoManager& manager) {
    std::vector<Frame> frames;
    for (uint32_t id = 1; id <= kPreviewFrames; ++id) {
        frames.push_back(sendFrame(*manager.getAlgoEntrance(RTYP_NODE), id, testCard(id), EXT_PREVIEW_OUT));
    }
    return std::ranges::all_of(frames, [](const Frame& frame) { return receive("preview", frame); });
}

// A still goes from node to node.
bool takeStill(AlgoUtils::AlgoManager& manager) {
    const uint32_t id = kPreviewFrames + 1;
    const Frame raw = sendFrame(*manager.getAlgoEntrance(RAWPROC_NODE), id, testCard(id), OFF_R2Y_WIDE_OUT);
    if (!receive("still, raw", raw)) {
        return false;
    }
    const Frame yuv = sendFrame(*manager.getAlgoEntrance(YUVPROC_NODE), id, raw.output, EXT_SNAPSHOT_YUV_OUT);
    return receive("still, YUV", yuv);
}

}  // namespace

int main(int argc, char** argv) {
    // Each node of the camera's graph has an entrance, which the manager creates when it is first asked for.
    const QimConfigInfo config{.sceneMode = SCENE_NORMAL};
    AlgoUtils::AlgoManager manager;
    manager.init(kCameraId);
    manager.setQimConfigInfo(config);
    manager.setAppConfigSetting(host::makeMetadata());
    for (const GRAPH_NODE_ID node : kNodes) {
        configure(*manager.getAlgoEntrance(node), config, manager.getAppConfigSetting());
    }

    const bool right =
        streamPreview(manager) && takeStill(manager) && (argc < 2 || demo::takePhoto(manager, argv[1]));

    // A flush answers whatever is still in flight, which a teardown does not.
    for (const GRAPH_NODE_ID node : kNodes) {
        manager.getAlgoEntrance(node)->flush(-1);
    }
    manager.uninit();

    std::puts(right ? "Every request was answered, and no pixel differs." : "Something went wrong.");
    return right ? EXIT_SUCCESS : EXIT_FAILURE;
}
