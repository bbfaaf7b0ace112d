// The modes of the camera application's user interface.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "config/NameTable.h"
#include "config/lists/UiModeList.h"
#include "platform/Export.h"

// clang-format off
#define QIM_SCENERY_SUB_FUNCTIONS(X) \
    X(SCENERY, 0) \
    X(STARRYSKY, 1) \
    X(TILTSHIFT, 2) \
    X(SUPER_MOON, 3) \
    X(SLOWSHUTTER, 4) \
    X(REMOSAIC, 5) \
    X(FAST_RECORD, 6)
// clang-format on

namespace qim {

enum UI_MODE : int32_t { QIM_UI_MODES(QIM_ENUMERATOR) };

// What MODE_SCENERY is used for.
enum class ScenerySubFunction : uint32_t { QIM_SCENERY_SUB_FUNCTIONS(QIM_ENUMERATOR) };

QIM_EXPORT extern const NameTable<int32_t> uiModeMap;
QIM_EXPORT extern const NameTable<int32_t> scenerySubFunctionMap;

// Each kind of SAT (multi-camera zoom) with the UI_MODE that uses it.
QIM_EXPORT extern const std::vector<std::pair<const char*, int32_t>> SATModeMap;

}  // namespace qim
