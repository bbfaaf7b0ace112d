// Where an image's planes lie in its memory: one behind the other, without gaps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/Export.h"

namespace qim::host {

struct PlaneLayout {
    size_t offset = 0;
    uint32_t stride = 0;  // In bytes.
    uint32_t scanline = 0;

    // The part of the plane that holds the picture. For a blob it is all of the plane.
    uint32_t rowBytes = 0;
    uint32_t rows = 0;
};

struct ImageLayout {
    static constexpr uint32_t kMaxPlanes = 3;

    uint32_t planeCount = 0;
    std::array<PlaneLayout, kMaxPlanes> planes{};
    size_t size = 0;
};

// `stride` and `scanline` are those of plane 0; 0 stands for the least that holds the picture. Compressed
// formats are laid out like their plain kin, and an unknown format is one plane of bytes.
QIM_EXPORT ImageLayout layoutOf(uint32_t width, uint32_t height, uint32_t format, uint32_t stride = 0,
                                uint32_t scanline = 0);

}  // namespace qim::host
