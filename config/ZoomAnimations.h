// How the user interface moves from one zoom button to another.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Export.h"

namespace qim {

struct SatButtonAnimationConfig {
    int32_t buttonType = 0;  // Names the pair of buttons; both directions share it.
    int32_t isZoomIn = 0;
    std::vector<float> zoomRatios{};  // One per step, from the start ratio to just short of the target.
};

QIM_EXPORT extern const std::vector<SatButtonAnimationConfig> gSatButtonAnimationConfigs;
QIM_EXPORT extern const std::vector<SatButtonAnimationConfig> livePhotoButtonAnimationConfigs_500ms;
QIM_EXPORT extern const std::vector<SatButtonAnimationConfig> livePhotoButtonAnimationConfigs_800ms;

}  // namespace qim
