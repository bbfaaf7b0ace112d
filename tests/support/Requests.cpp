/*
 * Builds requests around small images with known content and reads their pixels back for
 * comparison. Filling and reading both go through rowsOf, which yields the rows plane by plane
 * without their padding, so pictures in differently padded images can be compared directly. The
 * makeRequest overload that takes buffers does the assembly, and the other builders supply it with
 * buffers.
 */
#include "tests/support/Requests.h"

#include <random>
#include <span>
#include <utility>

#include "host/HostMetadata.h"

namespace qim::test {
namespace {

constexpr uint32_t kFilledPadding = 16;
constexpr uint32_t kBlankPadding = 8;

host::HostStreamBufferPtr paddedBuffer(const StreamInfo& stream, uint32_t padding) {
    // The padding is added to the stride and scanline of the first plane. If its tight stride were
    // 64, a filled image would get 80 and a blank one 72.
    const host::PlaneLayout tight = host::layoutOf(stream.width, stream.height, stream.format).planes[0];
    return host::makeStreamBuffer(stream, host::makeImage(stream.width, stream.height, stream.format,
                                                          tight.stride + padding, tight.scanline + padding));
}

// The spans point into the image's memory, so the caller must keep the image while using them. An
// image that is not a host image gives no rows.
std::vector<std::span<uint8_t>> rowsOf(const ImagePtr& image) {
    std::vector<std::span<uint8_t>> rows;
    const host::HostImagePtr source = host::asHostImage(image);
    for (uint32_t plane = 0; source && plane < source->layout().planeCount; ++plane) {
        for (uint32_t row = 0; row < source->layout().planes[plane].rows; ++row) {
            rows.push_back(source->row(plane, row));
        }
    }
    return rows;
}

}  // namespace

StreamInfo streamOf(uint64_t streamId, uint32_t format, uint32_t width, uint32_t height) {
    return {.width = width,
            .height = height,
            .codecFormat = format,
            .format = format,
            .streamId = streamId,
            .cameraId = kCameraId};
}

host::HostStreamBufferPtr filledBuffer(const StreamInfo& stream, uint32_t seed) {
    host::HostStreamBufferPtr buffer = paddedBuffer(stream, kFilledPadding);
    fillPixels(buffer->getImageBuffer(), seed);
    return buffer;
}

host::HostStreamBufferPtr blankBuffer(const StreamInfo& stream) {
    return paddedBuffer(stream, kBlankPadding);
}

void fillPixels(const ImagePtr& image, uint32_t seed) {
    // Without the addition, seeds 0 and 1 would give the same picture.
    std::minstd_rand noise(seed + 1);  // It takes the seed 0 for 1.
    for (const std::span<uint8_t> row : rowsOf(image)) {
        for (uint8_t& byte : row) {
            // Keeps the low eight bits of each number. Numbers are drawn only for bytes within
            // rows, so padding does not shift the sequence.
            byte = static_cast<uint8_t>(noise());
        }
    }
}

Pixels pixelsOf(const ImagePtr& image) {
    Pixels pixels;
    for (const std::span<uint8_t> row : rowsOf(image)) {
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    return pixels;
}

Pixels pixelsOf(const StreamBufferPtr& buffer) {
    return pixelsOf(buffer->getImageBuffer());
}

Request makeRequest(uint32_t id, Buffers inputs, Buffers outputs) {
    auto data = std::make_shared<IAlgoEntrance::AlgoRequestData>();
    data->requestId = id;
    data->frameNumber = id;
    data->cameraId = kCameraId;
    data->physicalCameraIds = {kCameraId};
    // The request data gets its own lists of the same buffers. They must be filled before inputs
    // and outputs are moved into the result, whose lists stay as they are when the data's lists
    // change.
    data->inputBuffers.assign(inputs.begin(), inputs.end());
    data->outputBuffers.assign(outputs.begin(), outputs.end());
    data->settings = host::makeMetadata();
    data->halMeta = host::makeMetadata();
    return {std::move(data), std::move(inputs), std::move(outputs)};
}

Request makeRequest(uint32_t id) {
    // With the id as the seed, requests with different ids carry different pictures, so a mix-up
    // between them shows in the pixels.
    return makeRequest(id, {filledBuffer(streamOf(REAL_YUV_WIDE_OUT), id)},
                       {blankBuffer(streamOf(EXT_PREVIEW_OUT))});
}

Request makeVideoRequest(uint32_t id) {
    // The output comes straight from makeStreamBuffer with no image passed, unlike the blank
    // buffers elsewhere.
    Request request = makeRequest(id, {filledBuffer(streamOf(REAL_YUV_WIDE_VIDEO_OUT), id)},
                                  {host::makeStreamBuffer(streamOf(REAL_YUV_VIDEO_OUT))});
    request->builderType = IAlgoEntrance::AlgoRequestData::VIDEO_BUILDER;
    return request;
}

}  // namespace qim::test
