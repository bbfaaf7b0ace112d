// The framework's 4:2:0 images, in the two shapes that the Ultra HDR encoder takes. The planes point into
// the framework's image, which must stay locked.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ImageBuffer.h"

namespace qim {

struct Yuv420Image {
    struct Plane {
        const uint8_t* data = nullptr;
        uint32_t stride = 0;  // In samples.
    };

    uint32_t width = 0;
    uint32_t height = 0;
    std::array<Plane, 3> planes{};
    std::unique_ptr<uint8_t[]> splitChroma{};  // Holds Cb and Cr when the source has them interleaved.
};

// Both log why an image cannot be taken that way.

// 16-bit samples in two planes: Y, then Cb and Cr in turns.
std::optional<Yuv420Image> asP010(const ImageBuffer& image);

// 8-bit samples in three planes: Y, Cb, Cr.
std::optional<Yuv420Image> asPlanar8Bit(const ImageBuffer& image);

}  // namespace qim
