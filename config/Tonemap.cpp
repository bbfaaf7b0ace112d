/*
 * Fills two per-camera tables during static initialisation, so code that runs in another static
 * initialiser may still find them empty. curveOf turns a fixed set of outputs into the pairs that
 * a row carries. Each camera's bands join without a gap from 0 to 1000, and neighbours share their
 * edge value. The narrow middle band has an empty curve, so a reader must expect a row without
 * points.
 */
#include "config/Tonemap.h"

#include <array>
#include <cstddef>

namespace {

// A curve's outputs, for inputs that are spread evenly from 0 to 1.
using Outputs = std::array<float, 32>;

constexpr Outputs kLowBand = {
    0.0f,        0.004205035f, 0.022933997f, 0.04705521f, 0.07778773f, 0.10743835f, 0.13884822f, 0.17172663f,
    0.2102546f,  0.24569589f,  0.28215215f,  0.31952724f, 0.3625924f,  0.40169236f, 0.44140017f, 0.48079082f,
    0.52446693f, 0.5626245f,   0.60008395f,  0.63674295f, 0.67558694f, 0.7088586f,  0.74125826f, 0.7727724f,
    0.80704427f, 0.83645135f,  0.8648467f,   0.8922367f,  0.9217475f,  0.94693667f, 0.97112334f, 0.9971559f,
};

constexpr Outputs kHighBand = {
    0.0f,        0.006138282f, 0.019505829f, 0.041028813f, 0.07280411f, 0.10576993f, 0.1425195f,  0.18002672f,
    0.22366455f, 0.26159206f,  0.29971406f,  0.33734402f,  0.37885597f, 0.41516966f, 0.452036f,   0.48781344f,
    0.5282503f,  0.5625956f,   0.59656286f,  0.6299976f,   0.666254f,   0.6982767f,  0.7293286f,  0.7592763f,
    0.7918686f,  0.8212923f,   0.84932095f,  0.8758401f,   0.9070319f,  0.93458116f, 0.96261245f, 0.99334174f,
};

// Differs from kHighBand in points 1 to 7 alone, where it is darker: point 1 gives 0.0048 instead
// of 0.0061. From point 8 on the two are equal, so a change there belongs in both if they are to
// stay so.
constexpr Outputs kUltraWideHighBand = {
    0.0f,        0.004768014f, 0.015838355f, 0.03518756f, 0.0656305f,  0.09872467f, 0.13690434f, 0.17695202f,
    0.22366455f, 0.26159206f,  0.29971406f,  0.33734402f, 0.37885597f, 0.41516966f, 0.452036f,   0.48781344f,
    0.5282503f,  0.5625956f,   0.59656286f,  0.6299976f,  0.666254f,   0.6982767f,  0.7293286f,  0.7592763f,
    0.7918686f,  0.8212923f,   0.84932095f,  0.8758401f,  0.9070319f,  0.93458116f, 0.96261245f, 0.99334174f,
};

std::vector<float> curveOf(const Outputs& outputs) {
    // 31 rather than 32, so that the last input is exactly 1.
    const auto lastPoint = static_cast<float>(outputs.size() - 1);
    std::vector<float> curve;
    for (size_t point = 0; point < outputs.size(); ++point) {
        // Input first, then output: point 8 of kLowBand appends 8 / 31 = 0.258 and 0.2102546. The
        // 32 points make 64 floats.
        curve.insert(curve.end(), {static_cast<float>(point) / lastPoint, outputs[point]});
    }
    return curve;
}

}  // namespace

// clang-format off
const std::vector<TonemapCurveByLux> Const_TonemapCurveByLux = {
    {"Wide", 0, 380, curveOf(kLowBand)},
    {"Wide", 380, 395, {}},
    {"Wide", 395, 1000, curveOf(kHighBand)},
    {"UltraWide", 0, 375, curveOf(kLowBand)},
    {"UltraWide", 375, 380, {}},
    {"UltraWide", 380, 1000, curveOf(kUltraWideHighBand)},
    {"Tele", 0, 380, curveOf(kLowBand)},
    {"Tele", 380, 395, {}},
    {"Tele", 395, 1000, curveOf(kHighBand)},
    {"UltraTele", 0, 380, curveOf(kLowBand)},
    {"UltraTele", 380, 395, {}},
    {"UltraTele", 395, 1000, curveOf(kHighBand)},
};
// clang-format on

const std::vector<DefinitionTag> Const_DefinitionTagValue = {
    {"Wide", {19, 20}, {3, 2}},
    {"UltraWide", {19, 20}, {3, 2}},
    {"Tele", {19, 20}, {3, 2}},
    {"UltraTele", {19, 20}, {3, 2}},
};
