// Small pictures for the packers, and other programs' readers for what comes out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "algo/utils/pack/UltraHdrEncoder.h"
#include "host/HostImage.h"

namespace qim::test {

using Bytes = std::vector<uint8_t>;
using Colour = std::array<uint8_t, 3>;

inline constexpr uint32_t kWidth = 64;
inline constexpr uint32_t kHeight = 48;

inline constexpr Colour kRed{200, 40, 30};
inline constexpr Colour kGreen{40, 180, 60};
inline constexpr Colour kBlue{30, 60, 200};
inline constexpr Colour kGrey{128, 128, 128};

// A picture of one colour, without any application segment.
Bytes jpegOf(Colour colour, uint32_t width = kWidth, uint32_t height = kHeight);

Bytes segmentOf(uint8_t marker, std::string_view data);

// A blob of `capacity` bytes with its trailer.
host::HostImagePtr blobOf(const Bytes& jpeg, uint32_t capacity = 4096);
void claimSize(const host::HostImagePtr& image, uint32_t size);
uint32_t claimedSize(const host::HostImagePtr& image);

// Depth data or a watermark: format 35, full of bytes that depend on `seed`.
host::HostImagePtr sideImage(uint8_t seed);

// Four quarters: red and green above blue and grey. Rows and planes are padded.
enum class ChromaOrder { CbFirst, CrFirst };
host::HostImagePtr quarteredSdr(uint32_t format, ChromaOrder order);
// `stride` is in bytes; 0 pads every row.
host::HostImagePtr brightHdr(uint32_t width = kWidth, uint32_t height = kHeight, uint32_t stride = 0);

template <typename Pixel>
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Pixel> pixels{};

    Pixel at(uint32_t x, uint32_t y) const { return pixels.at(size_t{y} * width + x); }
};

// By libjpeg. The test fails on a warning, and ends on an error.
Picture<Colour> decodeJpeg(std::span<const uint8_t> file);

struct UltraHdrView {
    Picture<std::array<float, 3>> light{};  // Linear; 1 is SDR white.
    GainMapMetadata metadata{};
    uint32_t gainMapWidth = 0;
    Bytes exif{};
};

// By libultrahdr. Nothing for a file that it does not take.
std::optional<UltraHdrView> decodeUltraHdr(Bytes file);

}  // namespace qim::test
