// The debug switches. Each is read from its system property once, while the library loads, and holds its
// default when the property is unset or cannot be parsed. Most are here for the framework's other libraries.
// Nothing guards them: a program that assigns one does so before it makes an entrance.
#pragma once

#include <cstdint>
#include <string>

#include "config/lists/DebugPropertyList.h"
#include "platform/Export.h"

#define QIM_DECLARE_SWITCH(type, global, property, defaultValue) QIM_EXPORT extern type global;
QIM_DEBUG_PROPERTIES(QIM_DECLARE_SWITCH)
#undef QIM_DECLARE_SWITCH

namespace qim {

// Where the algorithm adapter lies on the device.
QIM_EXPORT extern const std::string S_ALGO_LIB_PATH;

}  // namespace qim
