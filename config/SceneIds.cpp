#include "config/SceneIds.h"

namespace qim {

const NameTable<uint32_t> SceneIdMap = {QIM_SCENES(QIM_VALUE_TO_NAME)};

}  // namespace qim
