// The values of the standard modes and states that EXIF tells apart.
#pragma once

#include <cstdint>

namespace qim {

inline constexpr int32_t kAeModeOff = 0;
inline constexpr int32_t kAeModeAlwaysFlash = 3;
inline constexpr int32_t kAwbModeOff = 0;
inline constexpr int32_t kFlashModeOff = 0;
inline constexpr int32_t kFlashModeTorch = 2;
inline constexpr int32_t kFlashStateFired = 3;
inline constexpr int32_t kSceneModePortrait = 3;
inline constexpr int32_t kSceneModeLandscape = 4;
inline constexpr int32_t kSceneModeNight = 5;

}  // namespace qim
