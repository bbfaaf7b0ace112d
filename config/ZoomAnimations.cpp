/*
 * Holds the zoom ratios of button animations in three tables, with a row for each button type and
 * direction. A row leaves out its target, which is the first ratio of the row for the opposite
 * direction. A button type has no fixed range across the tables: type 3 runs between 0.6 and 1 in
 * the first, but between 0.6 and 2 in the live photo ones.
 */
#include "config/ZoomAnimations.h"

namespace qim {
namespace {

constexpr int32_t kZoomOut = 0;
constexpr int32_t kZoomIn = 1;

}  // namespace

// The two directions mirror each other by addition: at each step their ratios sum to start plus
// target, as in type 6 with 1.355 + 1.645 = 3. Type 10 strays from this by less than 0.01 at its
// third and ninth steps.
const std::vector<SatButtonAnimationConfig> gSatButtonAnimationConfigs = {
    {3, kZoomIn, {0.6f, 0.78f, 0.881f, 0.948f, 0.987f}},
    {3, kZoomOut, {1.0f, 0.82f, 0.719f, 0.652f, 0.613f}},
    {6, kZoomIn, {1.0f, 1.355f, 1.57f, 1.731f, 1.851f, 1.935f, 1.984f}},
    {6, kZoomOut, {2.0f, 1.645f, 1.43f, 1.269f, 1.149f, 1.065f, 1.016f}},
    {12, kZoomIn, {2.0f, 2.893f, 3.447f, 3.886f, 4.24f, 4.52f, 4.733f, 4.882f, 4.971f}},
    {12, kZoomOut, {5.0f, 4.107f, 3.553f, 3.114f, 2.76f, 2.48f, 2.267f, 2.118f, 2.029f}},
    {10,
     kZoomIn,
     {1.0f, 1.971f, 2.583f, 3.087f, 3.515f, 3.879f, 4.185f, 4.439f, 4.644f, 4.801f, 4.912f, 4.978f}},
    {10,
     kZoomOut,
     {5.0f, 4.029f, 3.414f, 2.913f, 2.485f, 2.121f, 1.815f, 1.561f, 1.365f, 1.199f, 1.088f, 1.022f}},
    {5, kZoomIn, {0.6f, 1.017f, 1.275f, 1.48f, 1.645f, 1.776f, 1.875f, 1.945f, 1.986f}},
    {5, kZoomOut, {2.0f, 1.583f, 1.325f, 1.12f, 0.955f, 0.824f, 0.725f, 0.655f, 0.614f}},
};

// Here the directions mirror each other by multiplication, roughly: for type 3, 0.756 * 1.587 is
// about 0.6 * 2 = 1.2. Types 2 and 6 carry the same ratios, and each row has 16 steps.
const std::vector<SatButtonAnimationConfig> livePhotoButtonAnimationConfigs_500ms = {
    {3,
     kZoomIn,
     {0.6f, 0.687f, 0.756f, 0.825f, 0.899f, 0.981f, 1.07f, 1.167f, 1.273f, 1.388f, 1.514f, 1.651f, 1.801f,
      1.874f, 1.918f, 1.973f}},
    {3,
     kZoomOut,
     {2.0f, 1.747f, 1.587f, 1.46f, 1.339f, 1.227f, 1.125f, 1.032f, 0.946f, 0.868f, 0.795f, 0.729f, 0.669f,
      0.641f, 0.626f, 0.608f}},
    {2,
     kZoomIn,
     {1.0f, 1.113f, 1.237f, 1.336f, 1.444f, 1.56f, 1.685f, 1.821f, 1.968f, 2.126f, 2.297f, 2.482f, 2.681f,
      2.79f, 2.856f, 2.938f}},
    {2,
     kZoomOut,
     {3.0f, 2.645f, 2.425f, 2.245f, 2.078f, 1.923f, 1.78f, 1.647f, 1.525f, 1.411f, 1.306f, 1.209f, 1.119f,
      1.075f, 1.051f, 1.021f}},
    {6,
     kZoomIn,
     {1.0f, 1.113f, 1.237f, 1.336f, 1.444f, 1.56f, 1.685f, 1.821f, 1.968f, 2.126f, 2.297f, 2.482f, 2.681f,
      2.79f, 2.856f, 2.938f}},
    {6,
     kZoomOut,
     {3.0f, 2.645f, 2.425f, 2.245f, 2.078f, 1.923f, 1.78f, 1.647f, 1.525f, 1.411f, 1.306f, 1.209f, 1.119f,
      1.075f, 1.051f, 1.021f}},
};

// The range of type 3 above, in 25 steps instead of 16. There are no rows for types 2 and 6, so a
// search for them finds nothing here.
const std::vector<SatButtonAnimationConfig> livePhotoButtonAnimationConfigs_800ms = {
    {3, kZoomIn, {0.6f,   0.664f, 0.706f, 0.744f, 0.784f, 0.826f, 0.871f, 0.918f, 0.967f,
                  1.019f, 1.074f, 1.132f, 1.193f, 1.257f, 1.325f, 1.396f, 1.471f, 1.551f,
                  1.634f, 1.722f, 1.815f, 1.857f, 1.911f, 1.94f,  1.969f}},
    {3, kZoomOut, {2.0f,   1.808f, 1.7f,   1.613f, 1.53f,  1.452f, 1.378f, 1.308f, 1.241f,
                   1.177f, 1.117f, 1.06f,  1.006f, 0.955f, 0.906f, 0.86f,  0.816f, 0.774f,
                   0.734f, 0.697f, 0.661f, 0.646f, 0.628f, 0.619f, 0.609f}},
};

}  // namespace qim
