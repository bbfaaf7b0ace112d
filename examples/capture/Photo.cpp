/*
 * Takes one photo by sending a drawn scene through the JPEG pack node. takePhoto makes the images,
 * configures the node, has pack send a single request and wait for the answer, then cuts the JPEG
 * out of the blob and writes it. The node is configured before the request, and the blob is read
 * only after the node has reported success. The first step that fails ends the photo with a reason
 * on stderr.
 */
#include "Photo.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>

#include "algo/utils/JpgPackType.h"
#include "config/AndroidTags.h"
#include "config/StreamFormats.h"
#include "config/VendorTags.h"
#include "host/Host.h"

namespace qim::demo {
namespace {

using Request = IAlgoEntrance::AlgoRequestData;

constexpr int32_t kUltraHdrVersion = 3;
// The types of these constants follow Android's definitions of the tags: 64 bits for the exposure
// time, 32 for the sensitivity, float for the lens and a byte for the modes.
constexpr int64_t kExposureNs = 2'000'000;  // 1/500 s
constexpr int32_t kIso = 100;
constexpr float kAperture = 1.8F;
constexpr float kFocalLengthMm = 6.5F;
constexpr uint8_t kAutomatic = 1;

MetadataPtr captureSettings() {
    MetadataPtr settings = host::makeMetadata();
    host::setTag(settings, TAMO_FEEDBACK_QRT_GAINMAP, 1);
    host::setTag(settings, TAMO_CONTROL_QRT_VERSION, kUltraHdrVersion);
    host::setTag(settings, ANDROID_SENSOR_EXPOSURE_TIME, kExposureNs);
    host::setTag(settings, ANDROID_SENSOR_SENSITIVITY, kIso);
    host::setTag(settings, ANDROID_LENS_APERTURE, kAperture);
    host::setTag(settings, ANDROID_LENS_FOCAL_LENGTH, kFocalLengthMm);
    host::setTag(settings, ANDROID_CONTROL_AE_MODE, kAutomatic);
    host::setTag(settings, ANDROID_CONTROL_AWB_MODE, kAutomatic);
    return settings;
}

// Takes the stream's size and format from the image itself, so the two cannot disagree. The image
// must not be null.
StreamBufferPtr bufferOf(const ImagePtr& image) {
    return host::makeStreamBuffer(
        StreamInfo{.width = image->getWidth(), .height = image->getHeight(), .format = image->getFormat()},
        image);
}

bool save(std::span<const uint8_t> jpeg, const std::filesystem::path& path) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(jpeg.data()), std::ssize(jpeg));
    // Closing flushes the last bytes, so a full disk shows up in good() below. An empty JPEG
    // counts as a failure, though the file has been created by then.
    file.close();
    return !jpeg.empty() && file.good();
}

// Returns false so that a caller can report and leave in one statement.
bool complain(const std::string& reason) {
    std::fprintf(stderr, "No photo: %s\n", reason.c_str());
    return false;
}

}  // namespace

void configureForUltraHdr(IAlgoEntrance& node) {
    const MetadataPtr configuration = host::makeMetadata();
    host::setTag(configuration, QIM_PARAMETER_PACK_TYPE, JPG_PACK_TYPE_GAINMAP);
    node.configure({.metadata = configuration});
}

bool pack(IAlgoEntrance& node, const Exposure& exposure, const ImagePtr& blob) {
    // Shared with the callback, so the promise outlives this function if the node still holds the
    // callback after a refusal. The callback must run only once per request, as a second set_value
    // throws.
    const auto answer = std::make_shared<std::promise<IAlgoEntrance::ResultStatus>>();
    std::future<IAlgoEntrance::ResultStatus> status = answer->get_future();
    const auto request = std::make_shared<Request>(Request{
        .requestId = 1,
        .frameNumber = 1,
        .callback =
            [answer](const IAlgoEntrance::AlgoResultData& result) { answer->set_value(result.status); },
        .inputBuffers = {bufferOf(exposure.sdr), bufferOf(exposure.hdr)},
        .outputBuffers = {bufferOf(blob)},
        .settings = captureSettings(),
        .halMeta = host::makeMetadata(),
    });
    // The wait comes only after the node has accepted the request; after a refusal there may be no
    // callback to end it.
    return node.processRequest(request) && status.get() == IAlgoEntrance::STATUS_SUCCEEDED;
}

// A blob's last word is the size of the JPEG at its start.
std::span<const uint8_t> jpegIn(const host::HostImage& blob) {
    uint32_t size = 0;
    // Copied rather than read through a pointer, since the last four bytes need not be aligned.
    // The returned span points into the blob, which must outlive it.
    std::memcpy(&size, blob.bytes().last(sizeof(size)).data(), sizeof(size));
    return blob.bytes().first(size);
}

bool takePhoto(AlgoUtils::AlgoManager& manager, const std::filesystem::path& path) {
    const Exposure exposure = exposeScene(kPhotoWidth, kPhotoHeight);
    // A blob has no rows, so its capacity is given as the width: 1280 * 960 = 1228800.
    const host::HostImagePtr blob = host::makeImage(kPhotoWidth * kPhotoHeight, 1, Format_Jpeg);
    // Testing one image of the exposure is enough, because exposeScene returns both or neither.
    if (!exposure.sdr || !blob) {
        return complain("no memory for the images");
    }
    const std::shared_ptr<IAlgoEntrance> node = manager.getAlgoEntrance(JPGPACK_NODE);
    if (!node) {
        return complain("there is no JPEG pack node");
    }
    configureForUltraHdr(*node);
    if (!pack(*node, exposure, blob)) {
        return complain("the JPEG pack node failed");
    }
    if (!save(jpegIn(*blob), path)) {
        return complain("cannot write " + path.string());
    }
    std::printf("The Ultra HDR photo is in %s\n", path.c_str());
    return true;
}

}  // namespace qim::demo
