// Families of scenes that several rules treat alike.
#pragma once

#include <array>

#include "config/SceneIds.h"

namespace qim {

// The length is deduced from the list, so a scene joins the family just by being named here; the
// entries must share one type for that deduction to work.
inline constexpr std::array kLogVideoScenes = {
    SCENE_EIS_SINGLE_VIDEO_LOG2,       SCENE_EIS_SINGLE_VIDEO_LOG2_4K,      SCENE_EIS_SINGLE_STYLE_LOG2,
    SCENE_EIS_SINGLE_STYLE_LOG2_4K,    SCENE_EIS_SINGLE_FILM_STYLE_LOG2_4K, SCENE_SINGLE_VIDEO_LOG2_QCOM,
    SCENE_SINGLE_VIDEO_LOG2,           SCENE_SINGLE_VIDEO_LOG2_4K,          SCENE_SINGLE_VIDEO_LOG_HIGH_FPS,
    SCENE_SAT_VIDEO_LOG2_QCOM_INPLACE, SCENE_SAT_STYLE_LOG2_QCOM_INPLACE,   SCENE_SAT_STYLE_LOG2_QCOM,
    SCENE_SINGLE_STYLE_LOG2_QCOM,
};

// No scene here is also in another family of this header, so a rule for one family does not touch
// the rest.
inline constexpr std::array kAutoCompositionScenes = {
    SCENE_SAT_VIDEO_AUTOCOMPOSITION,
    SCENE_SAT_4K_VIDEO_AUTOCOMPOSITION,
    SCENE_SINGLE_8K_VIDEO_AUTOCOMPOSITION,
};

// Plain and 4K scenes are separate entries, so a new variant has to be added by itself.
inline constexpr std::array kMoviePortraitScenes = {
    SCENE_MOVIE_PORTRAIT,
    SCENE_MOVIE_PORTRAIT_4K,
    SCENE_MOVIE_PORTRAIT_HW_BEAUTY,
    SCENE_MOVIE_PORTRAIT_HW_BEAUTY_4K,
};

// The zoom scenes that are stabilised on RTYP2_NODE.
inline constexpr std::array kTorvisSatScenes = {
    SCENE_TORVIS_SAT_VIDEO, SCENE_TORVIS_SAT_VIDEO_AFBC,      SCENE_TORVIS_4K_SAT_VIDEO,
    SCENE_TORVIS_SAT_FAST,  SCENE_TORVIS_SAT_VIDEO_AISEGMENT,
};

}  // namespace qim
