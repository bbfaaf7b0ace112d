// Seamless switching between sensor modes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"

namespace qim {

struct SeamlessStatus {
    int32_t seamlessMode = 0;
    int32_t phyCamId = 0;
    int32_t reserved = 0;
};

// The payload of the "QuerySeamlessInfo" query: the master camera's status, then the slave's.
struct SeamlessQueryInfo {
    std::vector<SeamlessStatus> statusList;
};

namespace SeamlessUtil {

QIM_EXPORT bool isNeedShortFrameModeForSuperMoon(int32_t seamlessMode);
QIM_EXPORT std::string convertSeamlessModeToString(int32_t seamlessMode);

}  // namespace SeamlessUtil
}  // namespace qim
