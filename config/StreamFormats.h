// Pixel formats, rotations and size classes of streams.
#pragma once

#include <cstdint>

#include "config/NameTable.h"
#include "config/lists/FormatList.h"
#include "platform/Export.h"

// clang-format off
#define QIM_STREAM_ROTATIONS(X) \
    X(StreamRotation0, 0) \
    X(StreamRotation90, 1) \
    X(StreamRotation180, 2) \
    X(StreamRotation270, 3)
// clang-format on

// RTLiteSize is 29 for every library of the framework; 19 is unused.
// clang-format off
#define QIM_STREAM_SIZES(X) \
    X(PreviewSize, 0) \
    X(SensorSize, 1) \
    X(QCFASize, 2) \
    X(JpegSize, 3) \
    X(JpegSize2, 4) \
    X(VideoSize, 5) \
    X(EisPreviewSize, 6) \
    X(EisVideoSize, 7) \
    X(YuvSnapshotSize, 8) \
    X(PreviewHalfSize, 9) \
    X(VirtualSize, 10) \
    X(TofRawSize, 11) \
    X(TofDepthSize, 12) \
    X(GainmapSize, 13) \
    X(GainmapYuvSize, 14) \
    X(FYuvGainmapSize, 15) \
    X(DepthSize, 16) \
    X(HCFASize, 17) \
    X(QCFACropSize, 18) \
    X(RTLiteSize, 29) \
    X(PostEditYuvSize, 20) \
    X(Preview2KSrcSize, 21) \
    X(nonSize, 22)
// clang-format on

namespace qim {

// What ImageBuffer::getFormat answers.
enum StreamFormat : uint32_t { QIM_STREAM_FORMATS(QIM_ENUMERATOR) };

// What an application asks for.
enum class AppFormat : int32_t { QIM_APP_FORMATS(QIM_ENUMERATOR) };

enum class StreamRotation : uint32_t { QIM_STREAM_ROTATIONS(QIM_ENUMERATOR) };
enum class StreamSizeClass : uint32_t { QIM_STREAM_SIZES(QIM_ENUMERATOR) };

QIM_EXPORT extern const NameTable<int32_t> StreamFormatMap;
QIM_EXPORT extern const NameTable<int32_t> AppFormatMap;
QIM_EXPORT extern const NameTable<uint32_t> StreamRotationMap;
QIM_EXPORT extern const NameTable<uint32_t> StreamSizeMap;

}  // namespace qim
