#include "config/TagAccess.h"

#include "config/GraphNodes.h"
#include "config/SceneIds.h"
#include "config/UiModes.h"

namespace qim {

TagAccess::TagAccess() : m_tagDecideInfo{NODE_MAX_NUM, SCENE_END, MODE_UNDEFINED} {}

}  // namespace qim
