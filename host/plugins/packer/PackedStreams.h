// The stream records in which the host's packing library leaves its side data. Whoever reads a packed file
// finds a payload with sparateOneStreamData, by one of these keys and kPackedStreamType.
#pragma once

#include <cstdint>

#include "algo/utils/PackLibraryInterface.h"

namespace qim::host {

inline constexpr char kPackedStreamType = kGainMapStreamType;

enum PackedStreamKey : uint32_t {
    STREAM_GAIN_MAP = kGainMapStreamKey,
    STREAM_SUB_IMAGE_1 = 0x00100001,
    STREAM_SUB_IMAGE_2,

    // The mixed data. Its key says which entry point has packed it.
    STREAM_REFOCUS_DEPTH = 0x00110001,
    STREAM_DOCUMENT,
    STREAM_WATERMARK_TEXT,
    STREAM_WATERMARK_FRAME,
    STREAM_DEGLARE,
    STREAM_STAR_AR,
    STREAM_AIGC_PORTRAIT,
    STREAM_AIGC_NIGHT,
    STREAM_AIGC_STUDIO,
    STREAM_AIGC_STUDIO_FRONT,
    STREAM_GAIN_MAP_WATERMARK,
    STREAM_ULTRA_HDR_EXTRA,
    STREAM_ULTRA_HDR_DEPTH,
};

}  // namespace qim::host
