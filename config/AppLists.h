// The kinds of application that the framework treats specially.
#pragma once

#include <cstdint>
#include <set>

#include "platform/Export.h"

namespace qim {

// As in QimConfigInfo::appType. The names of the values are the framework's.
using APP_TYPE = int32_t;

QIM_EXPORT extern const std::set<APP_TYPE> CTSWhiteList;
QIM_EXPORT extern const std::set<APP_TYPE> PureByPassAppList;
QIM_EXPORT extern const std::set<APP_TYPE> BackSatP1SizeUpAppList;

}  // namespace qim
