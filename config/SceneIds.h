// The scene modes of a stream configuration, and the kinds of scene that the entrance tells apart.
#pragma once

#include <cstdint>

#include "config/NameTable.h"
#include "config/lists/SceneList.h"
#include "platform/Export.h"

namespace qim {

enum SCENE_MODE : uint32_t { QIM_SCENES(QIM_ENUMERATOR) };

QIM_EXPORT extern const NameTable<uint32_t> SceneIdMap;

// Both ends are included.
constexpr bool isSceneBetween(uint32_t scene, SCENE_MODE first, SCENE_MODE last) {
    return scene >= first && scene <= last;
}

// A scene's name does not tell its kinds: SCENE_SINGLE_VIDEO_HIGHFPS is no video scene, and
// SCENE_SAT_PORTRAIT5_BEAUTY_4K is of no kind at all.
constexpr bool isVideoSceneMode(uint32_t scene) {
    return scene == SCENE_FRONT_VIDEO ||
           isSceneBetween(scene, SCENE_SAT_VIDEO, SCENE_SAT_VIDEO_SINGLE_PREVIEW) ||
           isSceneBetween(scene, SCENE_SAT_VIDEO_STAGE_INPLACE, SCENE_SAT_VIDEO_AI_SUPER_HD) ||
           isSceneBetween(scene, SCENE_SPATIAL_VIDEO, SCENE_SPATIAL_VIDEO2_0) ||
           isSceneBetween(scene, SCENE_ADVANCED_VIDEO, SCENE_SAT_ADV_VIDEO) ||
           isSceneBetween(scene, SCENE_SAT_VIDEO_FAST, SCENE_TORVIS_SAT_FAST) ||
           scene == SCENE_OIS_STATIC_CALIBRATION ||
           isSceneBetween(scene, SCENE_3RD_APP_EIS_LOG, SCENE_3RD_APP_EIS_FRONT_LOG) ||
           isSceneBetween(scene, SCENE_EIS_4K_SINGLE_PREVIEW, SCENE_EIS_4K_SAT_VIDEO_SW_BEAUTY) ||
           scene == SCENE_EIS_4K_SINGLE_2PASS_VIDEO_SW_BEAUTY ||
           isSceneBetween(scene, SCENE_TORVIS_SINGLE_VIDEO, SCENE_SINGLE_VIDEO_LOG_HIGH_FPS) ||
           scene == SCENE_NONEIS_FRONT_VIDEO_2NR || scene == SCENE_FULL_BYPASS_AFBC ||
           isSceneBetween(scene, SCENE_SAT_VIDEO_NORTYP, SCENE_8KVSS_SINGLE_VIDEO_NORTYP_AFBC) ||
           isSceneBetween(scene, SCENE_NONEIS_VIDEO, SCENE_VSS_SINGLE_VIDEO_INPLACE) ||
           isSceneBetween(scene, SCENE_SAT_VIDEO_DOLBY, SCENE_SINGLE_PORTRAIT_VIDEO_BEAUTY) ||
           isSceneBetween(scene, SCENE_SAT_VIDEO_ALGO_MEMC, SCENE_SINGLE_VIDEO_ALGO_MEMC) ||
           isSceneBetween(scene, SCENE_TORVIS_SAT_VIDEO_AISEGMENT, SCENE_VIDEO_DIMENSION) ||
           isSceneBetween(scene, SCENE_MOVIE_PORTRAIT, SCENE_SAT_PORTRAIT4_BEAUTY_4K) ||
           isSceneBetween(scene, SCENE_EIS_4K_FILM, SCENE_VIDEO_UNDERWATER_PHOTO) ||
           isSceneBetween(scene, SCENE_SINGLE_VIDEO_PIP_AFBC, SCENE_SINGLE_VIDEO_PIP);
}

// Zoom across several cameras.
constexpr bool isSatSceneMode(uint32_t scene) {
    return isSceneBetween(scene, SCENE_SAT, SCENE_SAT_VIDEO_AI_SUPER_HD) || scene == SCENE_BOKEH_ZOOM ||
           scene == SCENE_SAT_ADV_VIDEO || scene == SCENE_SAT_VIDEO_FAST || scene == SCENE_TORVIS_SAT_FAST ||
           isSceneBetween(scene, SCENE_3RD_APP_SAT, SCENE_3RD_ENG_SAT) || scene == SCENE_3RD_APP_SAT_HDR ||
           scene == SCENE_3RD_APP_EIS_LOG || scene == SCENE_SAT_VIDEO_BEAUTY ||
           isSceneBetween(scene, SCENE_EIS_4K_SAT_VIDEO, SCENE_EIS_SAT_VIDEO_SW_BEAUTY) ||
           scene == SCENE_EIS_SAT_FAST ||
           isSceneBetween(scene, SCENE_SAT_VIDEO_AUTOCOMPOSITION, SCENE_SAT_4K_VIDEO_AUTOCOMPOSITION) ||
           scene == SCENE_EIS_4K_SAT_VIDEO_SW_BEAUTY ||
           isSceneBetween(scene, SCENE_TORVIS_SAT_VIDEO, SCENE_TORVIS_4K_SAT_VIDEO) ||
           scene == SCENE_SAT_VIDEO_NORTYP || scene == SCENE_SAT_VIDEO_DOLBY ||
           isSceneBetween(scene, SCENE_SAT_VIDEO_LOG2_QCOM_INPLACE, SCENE_SAT_STYLE_LOG2_QCOM) ||
           scene == SCENE_SAT_PORTRAIT_BEAUTY || scene == SCENE_SAT_PORTRAIT_PREVIEWDWN ||
           scene == SCENE_SAT_PORTRAIT_VIDEO_BEAUTY || scene == SCENE_SAT_VIDEO_ALGO_MEMC ||
           scene == SCENE_TORVIS_SAT_VIDEO_AISEGMENT ||
           isSceneBetween(scene, SCENE_SAT_PORTRAIT4_BEAUTY, SCENE_SAT_PORTRAIT4_BEAUTY_4K) ||
           scene == SCENE_VIDEO_UNDERWATER_PHOTO;
}

// Electronic stabilisation.
constexpr bool isEisSceneMode(uint32_t scene) {
    return scene == SCENE_NORMAL_SINGLE_TORVIS || scene == SCENE_NORMAL_EXTERNAL ||
           scene == SCENE_SPATIAL_VIDEO2_0 || scene == SCENE_TORVIS_SAT_FAST || scene == SCENE_HORIZON ||
           isSceneBetween(scene, SCENE_3RD_APP_EIS_LOG, SCENE_3RD_APP_EIS_FRONT_LOG) ||
           isSceneBetween(scene, SCENE_EIS_4K_SINGLE_PREVIEW, SCENE_EIS_SINGLE_FILM_STYLE_LOG2_4K) ||
           isSceneBetween(scene, SCENE_EIS_4K_SINGLE_VIDEO_STAGE, SCENE_EIS_4K_SAT_VIDEO_SW_BEAUTY) ||
           scene == SCENE_EIS_4K_SINGLE_2PASS_VIDEO_SW_BEAUTY ||
           isSceneBetween(scene, SCENE_EIS_SKYLINE_SNAPSHOT, SCENE_EIS_SKYLINE_SNAPSHOT_MUL) ||
           isSceneBetween(scene, SCENE_TORVIS_SINGLE_VIDEO, SCENE_TORVIS_SINGLE_VIDEO_AFBC) ||
           scene == SCENE_SHDR_SNAPSHOT || scene == SCENE_EIS_SUPERMOON ||
           scene == SCENE_TORVIS_SAT_VIDEO_AISEGMENT ||
           isSceneBetween(scene, SCENE_MOVIE_PORTRAIT, SCENE_SAT_PORTRAIT4_BEAUTY_4K) ||
           scene == SCENE_EIS_4K_FILM;
}

// The EIS scenes whose stabilisation runs inline.
constexpr bool isInlineEisScene(uint32_t scene) {
    return scene == SCENE_SPATIAL_VIDEO2_0 || scene == SCENE_3RD_APP_EIS_LOG ||
           isSceneBetween(scene, SCENE_EIS_4K_SAT_VIDEO, SCENE_EIS_SINGLE_FILM_STYLE_LOG2_4K) ||
           isSceneBetween(scene, SCENE_EIS_4K_SINGLE_VIDEO_STAGE, SCENE_EIS_4K_SAT_VIDEO_SW_BEAUTY) ||
           scene == SCENE_EIS_4K_SINGLE_2PASS_VIDEO_SW_BEAUTY || scene == SCENE_SHDR_SNAPSHOT ||
           isSceneBetween(scene, SCENE_MOVIE_PORTRAIT, SCENE_SAT_PORTRAIT4_BEAUTY_4K);
}

}  // namespace qim
