/*
 * Translates images and streams into the DAKFrameBuffer records that the adapter reads. An input
 * record is filled in one go from its image, whereas an output record can start from
 * describeStream() and get its memory later through fillDakHalBufferOutImage(). Both routes take
 * descriptor, stride and scanline from describeMemory(), which describes a single plane. Separate
 * rules derive the buffer type from the stream's id and type.
 */
#include "algo/dak/FrameRecords.h"

#include <algorithm>
#include <array>

#include "common/ImageAccess.h"
#include "common/Log.h"
#include "common/OneOf.h"
#include "config/StreamFormats.h"
#include "config/StreamIds.h"

namespace qim {
namespace {

// In every record but a raw input's, the adapter expects this constant in `size`.
constexpr int32_t kRecordSize = 208;

// Only membership counts here, not order. In fillDakHalBufferOutImage() the answer merely picks
// the label of the log line.
constexpr std::array kYuvFormats = {
    Format_YUV422NV16,
    Format_YUV420NV21,
    Format_YUV422YUY2,
    Format_ImplementationDefined,
    Format_YCBCR_420_888,
    Format_P010,
    Format_NV12_ENCODER,
    Format_P210,
    Format_Pack_P010,
    Format_P012,
    Format_Pack_P012,
    Format_UFBC_NV12,
    Format_UFBC_YUV_P010,
    Format_AFBC_YUV_P010,
    Format_MTK_SMVR_BATCH02,
    Format_MTK_SMVR_BATCH04,
    Format_MTK_SMVR_BATCH08,
    Format_MTK_SMVR_BATCH16,
    Format_MTK_SMVR_BATCH32,
    Format_MTK_SMVR_BATCH02_P010,
    Format_MTK_SMVR_BATCH04_P010,
    Format_MTK_SMVR_BATCH08_P010,
    Format_MTK_SMVR_BATCH16_P010,
    Format_MTK_SMVR_BATCH32_P010,
    Format_YUV420YV12,
};

// Stream types that are their own buffer type: the first kind outranks the stream id, the last does not.
constexpr std::array<uint32_t, 6> kOverridingStreamTypes = {5, 11, 13, 14, 18, 19};
constexpr uint32_t kFallbackStreamType = 20;

// The first match wins, so the order ranks the masks. An id marked as both gain map and segment
// becomes a gain map, and one marked as both depth and gain map becomes pack data.
DAK_BUFFER_TYPE bufferTypeOfStreamId(uint64_t id) {
    if (isInternalMaskEn(id, DEPTH_MASK) || isInternalMaskEn(id, JPGPACK_SUB_MASK) ||
        isInternalMaskEn(id, WATERMARK_MASK)) {
        return DAK_BUFFER_TYPE_PACK_DATA;
    }
    if (isInternalMaskEn(id, GAINMAP_MASK)) {
        return DAK_BUFFER_TYPE_GAINMAP;
    }
    return isInternalMaskEn(id, SEGMENT_MASK) ? DAK_BUFFER_TYPE_SEGMENT : DAK_BUFFER_TYPE_MAIN;
}

// The adapter takes the stride of a 16-bit raw gain map in pixels.
bool hasStrideInPixels(const StreamInfo& stream) {
    return stream.format == Format_RawPlain16 && isInternalMaskEn(stream.streamId, R2Y_MASK | GAINMAP_MASK) &&
           !isInternalMaskEn(stream.streamId, RGB_MASK);
}

// Overwrites slot 0 and sets fdNum to 1; the other slots, the format and the dimensions stay as
// the caller left them.
void describeMemory(const ImagePtr& image, DAKFrameBuffer& frame) {
    const uint32_t stride = image->getStride(0);
    const uint32_t scanline = image->getScanline(0);
    frame.stride[0] = static_cast<int32_t>(stride);
    frame.scanline[0] = static_cast<int32_t>(scanline);
    frame.fdNum = 1;
    // An image without a descriptor is recorded as -1, because 0 is a valid descriptor. fdNum is
    // still 1 in that case.
    frame.fd[0] = fdOf(image).value_or(-1);
    frame.fdSize[0] = frame.planeSize[0] = planeBytes(stride, scanline);
}

}  // namespace

bool isYuvBuffFormat(uint32_t format) {
    return isOneOf(format, kYuvFormats);
}

// Works from stride[0] and scanline[0], so describeMemory() must have filled them, and the stride
// must not have been converted to pixels yet.
int32_t fdBytes(uint32_t format, const DAKFrameBuffer& frame) {
    return static_cast<int32_t>(ImageBufferUtils::getFdSize(format, frame.stride[0], frame.scanline[0]));
}

// Every format other than Format_RawPlain16 is reported as packed raw, including ones that are not
// raw at all, so callers should pass raw formats only.
int32_t rawAlgoFormat(uint32_t format) {
    return format == Format_RawPlain16 ? DAK_FORMAT_RAW16 : DAK_FORMAT_RAW_PACKED;
}

// The count is clamped to the array: an fdNum of 7 gives four descriptors and -1 gives none. The
// span points into `frame`, which therefore has to outlive it.
std::span<const int32_t> fdsOf(const DAKFrameBuffer& frame) {
    return std::span(frame.fd).first(std::clamp<int32_t>(frame.fdNum, 0, DAK_MAX_PLANES));
}

// The image must not be null. Format and buffer type keep their defaults for the caller to set.
DAKFrameBuffer describeImage(const ImagePtr& image) {
    DAKFrameBuffer frame;
    frame.size = kRecordSize;
    frame.width = static_cast<int32_t>(image->getWidth());
    frame.height = static_cast<int32_t>(image->getHeight());
    frame.planeNum = 1;
    describeMemory(image, frame);
    return frame;
}

// Needs no image, so fdNum stays 0 and fdsOf() yields nothing until the memory is filled in.
DAKFrameBuffer describeStream(const StreamInfo& stream) {
    DAKFrameBuffer frame;
    frame.size = kRecordSize;
    frame.width = static_cast<int32_t>(stream.width);
    frame.height = static_cast<int32_t>(stream.height);
    frame.planeNum = static_cast<int32_t>(ImageBufferUtils::getNumberOfPlanes(stream.format));
    return frame;
}

DAKFrameBuffer describeRawInput(const ImagePtr& image, DAK_BUFFER_TYPE bufferType, const char* label) {
    // Held to the end of the function, so the description and the log line both happen while the
    // image is locked.
    const ScopedImageLock lock(image, kAlgoLockUser);
    DAKFrameBuffer frame = describeImage(image);
    frame.format = rawAlgoFormat(image->getFormat());
    // Replaces the constant from describeImage() with the byte size of the plane, which is what a
    // raw input carries in this field.
    frame.size = frame.planeSize[0];
    frame.bufferType = bufferType;
    printAlgoFrame(image->getNativeHandle(), frame, label);
    return frame;
}

// Adds memory and format to a record whose width, height, size and plane count were set before. If
// the image or the stream is missing, it logs an error and leaves the record untouched.
void fillDakHalBufferOutImage(const ImagePtr& image, const StreamBufferPtr& buffer, DAKFrameBuffer& frame) {
    const StreamInfoPtr stream = streamInfoOf(buffer);
    if (!image || !stream) {
        QIM_LOGE("imageBuffer is null! something wrong?");
        return;
    }
    const ScopedImageLock lock(image, kAlgoLockUser);
    describeMemory(image, frame);
    frame.format = ImageBufferUtils::convertToAlgoImageFormat(stream->format, stream);
    // Has to come before the stride is halved, since the size is computed from the stride in
    // bytes. For a 16-bit raw gain map with a stride of 8192, the size is derived from 8192 and
    // the record then carries 4096. The division by 2 reflects two bytes per pixel.
    frame.fdSize[0] = fdBytes(stream->format, frame);
    if (hasStrideInPixels(*stream)) {
        frame.stride[0] /= 2;
    }
    printAlgoFrame(image->getNativeHandle(), frame,
                   isYuvBuffFormat(stream->format) ? "YuvOutImage" : "RawOutImage");
}

// The flag chooses between two rule sets that can disagree. A JPGPACK_SUB_MASK stream becomes pack
// data without it, but a sub JPEG with it, unless an earlier rule there applies.
DAK_BUFFER_TYPE convert2BufferType(const StreamInfo& stream, bool watermarkMoveUp) {
    const DAK_BUFFER_TYPE type =
        watermarkMoveUp ? getWaterMarkMoveUpBufferType(stream) : bufferTypeOfStreamId(stream.streamId);
    QIM_LOGD("convert %s to DAK_BUFFER_TYPE %d", StreamIdToString(stream.streamId), type);
    return type;
}

// Stream type 5 is returned as 5 even when the id is a gain map's. Type 20 is weaker: with a gain
// map id the result is a gain map type, and 20 is returned only if no id rule matched.
DAK_BUFFER_TYPE getWaterMarkMoveUpBufferType(const StreamInfo& stream) {
    const uint64_t id = stream.streamId;
    if (isOneOf(stream.streamType, kOverridingStreamTypes)) {
        // Some of these numbers have no enumerator. The cast is still well defined, because the
        // enum has a fixed underlying type of uint32_t.
        return static_cast<DAK_BUFFER_TYPE>(stream.streamType);
    }
    if (isInternalMaskEn(id, GAINMAP_MASK)) {
        return isInternalMaskEn(id, BOKEH_MASK) ? DAK_BUFFER_TYPE_BOKEH_GAINMAP : DAK_BUFFER_TYPE_GAINMAP;
    }
    if (isInternalMaskEn(id, JPGPACK_SUB_MASK)) {
        return DAK_BUFFER_TYPE_SUB_JPEG;
    }
    if (id == EXT_RAW_OUT) {
        return DAK_BUFFER_TYPE_RAW;
    }
    return stream.streamType == kFallbackStreamType ? static_cast<DAK_BUFFER_TYPE>(stream.streamType)
                                                    : DAK_BUFFER_TYPE_MAIN;
}

void printAlgoFrame(const NativeHandle* handle, const DAKFrameBuffer& frame, const char* label) {
    // Turns each pointer into the void pointer that %p requires, so that a uint8_t pointer, for
    // one, is not passed as it is.
    const auto address = [](const void* pointer) { return pointer; };
    QIM_LOGD(
        "printAlgoFrame %s: handle(%p) format(%d), width:(%d), height:(%d), size(%d), "
        "stride:(%d, %d, %d, %d), scanline(%d, %d, %d, %d), bufferType(%d), nativeHandle:%p, fdNum(%d), "
        "fd(%d, %d, %d, %d), fdSize(%d, %d, %d, %d), planeNum(%d), planeData(%p, %p, %p, %p), "
        "planeSize(%d, %d, %d, %d)",
        label, address(handle), frame.format, frame.width, frame.height, frame.size,  //
        frame.stride[0], frame.stride[1], frame.stride[2], frame.stride[3],           //
        frame.scanline[0], frame.scanline[1], frame.scanline[2], frame.scanline[3],   //
        frame.bufferType, address(frame.nativeHandle), frame.fdNum,                   //
        frame.fd[0], frame.fd[1], frame.fd[2], frame.fd[3],                           //
        frame.fdSize[0], frame.fdSize[1], frame.fdSize[2], frame.fdSize[3], frame.planeNum,
        address(frame.planeData[0]), address(frame.planeData[1]), address(frame.planeData[2]),
        address(frame.planeData[3]),  //
        frame.planeSize[0], frame.planeSize[1], frame.planeSize[2], frame.planeSize[3]);
}

}  // namespace qim
