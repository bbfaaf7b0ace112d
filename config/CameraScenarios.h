// The capture and streaming scenarios of the chip platform.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "config/NameTable.h"
#include "config/lists/CameraScenarioList.h"
#include "platform/Export.h"

namespace qim::platform {

enum CameraScenario : int32_t { QIM_CAMERA_SCENARIOS(QIM_ENUMERATOR) };

// Keyed by the address of the text, not by its characters: to find a name, walk the rows.
QIM_EXPORT extern const std::unordered_map<const char*, int32_t> CameraScenarioStringMap;

}  // namespace qim::platform
