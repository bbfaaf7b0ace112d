/*
 * Defines three constant sets of application type numbers, filled while the library loads.
 */
#include "config/AppLists.h"

namespace qim {

const std::set<APP_TYPE> CTSWhiteList = {1, 5, 8, 14, 18, 64, 129, 270, 271, 289, 300};
const std::set<APP_TYPE> PureByPassAppList = {20, 21, 23};
const std::set<APP_TYPE> BackSatP1SizeUpAppList = {4, 8, 9, 25, 35};

}  // namespace qim
