// Tone curves and definition values by camera: "Wide", "UltraWide", "Tele" or "UltraTele".
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Export.h"

// One camera's curve for one band of scene brightness.
struct TonemapCurveByLux {
    const char* cameraName = "";
    float luxLow = 0;
    float luxHigh = 0;
    std::vector<float> curve{};  // 32 (input, output) pairs, or none.
};

// Only the framework's other libraries give the two lists a meaning.
struct DefinitionTag {
    const char* cameraName = "";
    std::vector<int32_t> firstList{};
    std::vector<int32_t> secondList{};
};

QIM_EXPORT extern const std::vector<TonemapCurveByLux> Const_TonemapCurveByLux;
QIM_EXPORT extern const std::vector<DefinitionTag> Const_DefinitionTagValue;
