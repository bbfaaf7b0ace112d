// What the demo's camera looks at: a red sailing boat on a mountain lake, under the sun.
#pragma once

namespace qim::demo {

// Linear light in Display P3. 1 is the white of an SDR display.
struct Light {
    float r;
    float g;
    float b;
};

// The sun's brightness: an HLG display's 1000 nits over SDR white's 203.
inline constexpr float kPeakLight = 1000.0F / 203.0F;

// The scene is 4 wide and 3 high, and y runs downwards.
inline constexpr float kSceneWidth = 4.0F;
Light lightAt(float x, float y);

}  // namespace qim::demo
