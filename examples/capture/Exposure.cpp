#include "Exposure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Scene.h"
#include "config/StreamFormats.h"

namespace qim::demo {
namespace {

// Highlights roll off towards white instead of clipping.
float sdrSignal(float light) {
    constexpr float kKnee = 0.7F;
    const float shown =
        light < kKnee ? light : kKnee + (1 - kKnee) * std::tanh((light - kKnee) / (1 - kKnee));
    return shown <= 0.0031308F ? 12.92F * shown
                               : 1.055F * std::pow(shown, 1 / 2.4F) - 0.055F;  // IEC 61966-2-1
}

// ITU-R BT.2100, with the display's gamma undone first.
float hlgSignal(float light) {
    const float scene = std::pow(std::min(light / kPeakLight, 1.0F), 1 / 1.2F);
    return scene <= 1 / 12.0F ? std::sqrt(3 * scene)
                              : 0.17883277F * std::log(12 * scene - 0.28466892F) + 0.55991073F;
}

// How light becomes the samples of an image.
struct Coding {
    float (*signal)(float light);
    float black;
    float lumaRange;
    float neutral;
    float chromaRange;
    int shift;  // P010 keeps its ten bits at the top of sixteen.
};

constexpr Coding kSdr{sdrSignal, 0, 255, 128, 254, 0};
constexpr Coding kHdr{hlgSignal, 64, 876, 512, 896, 6};

// Writes the pixel's luma, and for the first of each 2x2 pixels their chroma, by the matrix of ITU-R BT.601.
template <typename Sample>
void store(const host::HostImage& image, const Coding& coding, uint32_t x, uint32_t y, Light light) {
    const auto put = [&](uint32_t plane, uint32_t row, uint32_t column, float value) {
        const auto sample = static_cast<Sample>(std::lround(value) << coding.shift);
        std::memcpy(&image.row(plane, row)[column * sizeof(Sample)], &sample, sizeof(Sample));
    };
    const float red = coding.signal(light.r);
    const float blue = coding.signal(light.b);
    const float luma = 0.299F * red + 0.587F * coding.signal(light.g) + 0.114F * blue;
    put(0, y, x, coding.black + coding.lumaRange * luma);
    if (x % 2 == 0 && y % 2 == 0) {
        put(1, y / 2, x, coding.neutral + coding.chromaRange * (blue - luma) / 1.772F);
        put(1, y / 2, x + 1, coding.neutral + coding.chromaRange * (red - luma) / 1.402F);
    }
}

}  // namespace

Exposure exposeScene(uint32_t width, uint32_t height) {
    Exposure exposure{host::makeImage(width, height, Format_YUV420NV12),
                      host::makeImage(width, height, Format_P010)};
    if (!exposure.sdr || !exposure.hdr) {
        return {};
    }
    const float pixelSize = kSceneWidth / static_cast<float>(width);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const Light light = lightAt(static_cast<float>(x) * pixelSize, static_cast<float>(y) * pixelSize);
            store<uint8_t>(*exposure.sdr, kSdr, x, y, light);
            store<uint16_t>(*exposure.hdr, kHdr, x, y, light);
        }
    }
    return exposure;
}

}  // namespace qim::demo
