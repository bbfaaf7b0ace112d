// The numbers in this file are the drawing: positions in the scene's units, and colours.
#include "Scene.h"

#include <algorithm>
#include <cmath>

namespace qim::demo {
namespace {

constexpr float kHorizon = 1.85F;
constexpr float kSunX = 3.0F;
constexpr float kSunY = 0.6F;
constexpr float kBoatX = 1.45F;
constexpr float kBoatY = 2.5F;

// Linear light that may exceed 1, which is what sets the HDR image apart from the SDR one.
constexpr Light kZenith{0.05F, 0.19F, 0.62F};
constexpr Light kHaze{0.62F, 0.72F, 0.85F};
constexpr Light kSunGlow{1.7F, 1.35F, 0.65F};
constexpr Light kSun{kPeakLight, 4.6F, 3.8F};
constexpr Light kCloud{1.25F, 1.25F, 1.28F};
constexpr Light kRock{0.11F, 0.14F, 0.24F};
constexpr Light kSnow{1.1F, 1.15F, 1.25F};
constexpr Light kMeadow{0.16F, 0.36F, 0.06F};
constexpr Light kForest{0.025F, 0.12F, 0.035F};
constexpr Light kWater{0.015F, 0.1F, 0.24F};
constexpr Light kHull{0.62F, 0.03F, 0.02F};
constexpr Light kMainSail{1.3F, 1.27F, 1.15F};
constexpr Light kJib{0.95F, 0.62F, 0.04F};
constexpr Light kMast{0.08F, 0.04F, 0.02F};

Light mix(Light from, Light to, float share) {
    const float t = std::clamp(share, 0.0F, 1.0F);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t};
}

// Paints a shape over `behind`. `depth` is how far inside the shape the point lies; edges are a little soft.
Light cover(Light behind, Light paint, float depth, float softness = 0.005F) {
    // On the edge, depth 0 gives half of each colour. With the default softness the paint is full
    // from 0.0025 inside and gone from 0.0025 outside, as mix clamps the share.
    return mix(behind, paint, 0.5F + depth / softness);
}

float depthInCloud(float x, float y) {
    const auto puff = [&](float dx, float dy, float radius) { return radius - std::hypot(x - dx, y - dy); };
    // In depths, max joins shapes and min intersects them: three discs make the puffs, and the
    // last term cuts them off at a flat base.
    return std::min(std::max({puff(-0.2F, 0.02F, 0.11F), puff(0, -0.04F, 0.17F), puff(0.22F, 0.01F, 0.12F)}),
                    0.08F - y);
}

Light sky(float x, float y) {
    const float fromSun = std::hypot(x - kSunX, y - kSunY);
    Light light = mix(kZenith, kHaze, y * y / (kHorizon * kHorizon));
    // The clamp in mix keeps the glow at full strength up to 0.13 from the sun's centre, which the
    // disc painted next hides.
    light = mix(light, kSunGlow, 1.8F * std::exp(-4.5F * fromSun));
    light = cover(light, kSun, 0.17F - fromSun, 0.04F);
    return cover(light, kCloud, std::max(depthInCloud(x - 0.6F, y - 0.5F), depthInCloud(x - 1.9F, y - 0.3F)),
                 0.02F);
}

Light aboveTheWater(float x, float y) {
    const auto peak = [&](float at, float top) { return top + 0.75F * std::abs(x - at); };
    const float crags = 0.02F * std::sin(17 * x) + 0.01F * std::sin(41 * x);
    // The smallest y is the highest point, so min picks the peak that stands in front of the sky
    // at this x.
    const float ridge =
        std::min({peak(0.3F, 1.1F), peak(1.35F, 0.75F), peak(2.3F, 1.05F), peak(3.65F, 1.15F)}) + crags;
    const float snowLine = 1.17F + 0.04F * std::sin(23 * x) + 0.03F * std::sin(9 * x);
    const Light mountain = cover(mix(kRock, kHaze, 0.3F * (y - 1.1F)), kSnow, snowLine - y);

    // Painted from back to front; each layer hides what lies below its upper edge.
    Light light = cover(sky(x, y), mountain, y - ridge);
    light = cover(light, kMeadow, y - (1.62F + 0.09F * std::sin(1.9F * x + 2.5F)));
    // A zigzag from 0 to 0.06 that makes 13 pointed trees per unit of x, with the tips where it is
    // 0.
    const float treeTops = 0.12F * std::abs(std::remainder(13 * x, 1.0F));
    return cover(light, kForest, y - (1.72F + treeTops + 0.04F * std::sin(2.3F * x)));
}

// Around the middle of its waterline.
Light withBoat(Light behind, float x, float y) {
    // Each sail is a triangle, the intersection of three half-planes. At its foot, y = -0.16, the
    // main sail reaches x = 0.45 * 0.72 = 0.324.
    Light light = cover(behind, kMainSail, std::min({x - 0.02F, -0.16F - y, 0.45F * (y + 0.88F) - x}));
    light = cover(light, kJib, std::min({-0.02F - x, -0.16F - y, 0.5F * (y + 0.78F) + x}));
    light = cover(light, kMast, std::min({0.008F - std::abs(x), y + 0.9F, -y}));
    return cover(light, kHull, std::min({y + 0.12F, -y, 0.3F - y - std::abs(x)}));
}

Light lake(float x, float y) {
    // Must not be negative, or the square root below yields NaN; lightAt calls this only from the
    // horizon down.
    const float near = y - kHorizon;
    const float ripple = 0.035F * near * std::sin(110 * std::sqrt(near) + 2 * std::sin(5 * x));
    // The factor 1.5 squeezes the reflection: y = 2.5 is 0.65 below the horizon and mirrors y =
    // 0.875.
    Light mirrored = aboveTheWater(x + ripple, kHorizon - 1.5F * near);
    // kBoatY - y turns the boat upside down about its waterline. It is painted before the water's
    // tint, so that its reflection is tinted too.
    mirrored = withBoat(mirrored, x + 0.5F * ripple - kBoatX, kBoatY - y);
    return mix(mirrored, kWater, 0.5F + 0.15F * near);
}

}  // namespace

Light lightAt(float x, float y) {
    // The boat comes last, over both halves, because its mast rises to 2.5 - 0.9 = 1.6, above the
    // horizon.
    return withBoat(y < kHorizon ? aboveTheWater(x, y) : lake(x, y), x - kBoatX, y - kBoatY);
}

}  // namespace qim::demo
