/*
 * Expands the lists that also define the enums into name tables, so a mode added to a list reaches
 * both at once. SATModeMap is written by hand and needs its own row.
 */
#include "config/UiModes.h"

namespace qim {

const NameTable<int32_t> uiModeMap = {QIM_UI_MODES(QIM_VALUE_TO_NAME)};
const NameTable<int32_t> scenerySubFunctionMap = {QIM_SCENERY_SUB_FUNCTIONS(QIM_VALUE_TO_NAME)};

const std::vector<std::pair<const char*, int32_t>> SATModeMap = {
    {"DEFAULT", MODE_3RD_APP},
    {"NORMALSAT", MODE_PHOTO_DEFAULT},
    {"VIDEOSAT", MODE_VIDEO_DEFAULT},
    {"VIDEOSTAGE", MODE_VIDEO_STAGE},
    {"SUPERNS", MODE_NIGHT},
    {"SCENERYSAT", MODE_SCENERY},
    {"ELAPSESAT", MODE_VIDEO_FAST},
    {"DOCUMENTSAT", MODE_DOCUMENT},
    {"THIRDAPPSAT", MODE_3RD_APP_SAT},
    {"AIAGENT", MODE_AI_AGENT},
    {"AIEFFECTSAT", MODE_AIVIDEO_EFFECT},
};

}  // namespace qim
