/*
 * Fills a map from names to numbers out of one macro list.
 */
#include "config/CameraScenarios.h"

namespace qim::platform {

const std::unordered_map<const char*, int32_t> CameraScenarioStringMap = {
    QIM_CAMERA_SCENARIOS(QIM_NAME_TO_VALUE)};

}  // namespace qim::platform
