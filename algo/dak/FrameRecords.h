// Describing the framework's images to the adapter. An image given here has memory (see fdOf).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "algo/dak/DakInterface.h"
#include "config/StreamFormats.h"
#include "platform/StreamBuffer.h"

namespace qim {

using Frames = std::vector<DAKFrameBuffer>;

// The user under which an image is locked while it is described.
inline constexpr const char* kAlgoLockUser = "algo";

// Formats whose rows do not lie in memory as such.
inline constexpr std::array kFrameCompressedFormats = {Format_UFBC_NV12, Format_UFBC_NV21,
                                                       Format_UFBC_YUV_P010};

bool isYuvBuffFormat(uint32_t format);

constexpr int32_t planeBytes(uint32_t stride, uint32_t scanline) {
    return static_cast<int32_t>(stride * scanline);
}

// The bytes behind the fd of an image of this format, with the record's stride and scanline.
int32_t fdBytes(uint32_t format, const DAKFrameBuffer& frame);

// The adapter's number for a raw format.
int32_t rawAlgoFormat(uint32_t format);

// The fds that count, however wrong `fdNum` is.
std::span<const int32_t> fdsOf(const DAKFrameBuffer& frame);

// What most records share: the image's size, its fd, and its first plane as the only one.
DAKFrameBuffer describeImage(const ImagePtr& image);

// An output that has no image yet.
DAKFrameBuffer describeStream(const StreamInfo& stream);

// Locks the image, describes it and prints the record under `label`.
DAKFrameBuffer describeRawInput(const ImagePtr& image, DAK_BUFFER_TYPE bufferType, const char* label);

// Completes the record of an output with the image that it has been given.
void fillDakHalBufferOutImage(const ImagePtr& image, const StreamBufferPtr& buffer, DAKFrameBuffer& frame);

DAK_BUFFER_TYPE convert2BufferType(const StreamInfo& stream, bool watermarkMoveUp);
DAK_BUFFER_TYPE getWaterMarkMoveUpBufferType(const StreamInfo& stream);

void printAlgoFrame(const NativeHandle* handle, const DAKFrameBuffer& frame, const char* label);

}  // namespace qim
