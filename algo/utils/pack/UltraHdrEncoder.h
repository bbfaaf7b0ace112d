// Ultra HDR (JPEG-R) files, encoded by libultrahdr. All images are Display P3.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "algo/utils/pack/Yuv420Image.h"

namespace qim {

// By colour channel. These are also the bytes of the tag "qim.parameter-tdrGainMapMetadata".
struct GainMapMetadata {
    std::array<float, 3> max_content_boost;
    std::array<float, 3> min_content_boost;
    std::array<float, 3> gamma;
    std::array<float, 3> offset_sdr;
    std::array<float, 3> offset_hdr;
    float hdr_capacity_min;
    float hdr_capacity_max;
    int32_t use_base_cg;
};
static_assert(sizeof(GainMapMetadata) == 72);

// Both put the file at the start of `output` and return its size. On failure they log the reason and leave
// `output` as it was.

// Joins two JPEGs without decoding them.
std::optional<int32_t> encodeUltraHdr(std::span<const uint8_t> baseJpeg, std::span<const uint8_t> gainMapJpeg,
                                      const GainMapMetadata& metadata, std::span<uint8_t> output);

// From an HLG image in limited range and an sRGB-curve image in full range. `exif` is an APP1 segment's data.
std::optional<int32_t> encodeUltraHdr(const Yuv420Image& hdr, const Yuv420Image& sdr,
                                      std::span<const uint8_t> exif, std::span<uint8_t> output);

}  // namespace qim
