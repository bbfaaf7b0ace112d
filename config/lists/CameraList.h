// X(name, value)
#pragma once

// clang-format off
#define QIM_CAMERA_TYPES(X) \
    X(NONE, -1) \
    X(FRONT, 0) \
    X(WIDE, 1) \
    X(TELE, 2) \
    X(ULTRAWIDE, 3) \
    X(RTBONLY, 4) \
    X(MACRO, 5) \
    X(ULTRATELE, 6) \
    X(AUX_MAIN, 7) \
    X(WIDE_SELFIE, 8) \
    X(ULTRAWIDE_SELFIE, 9) \
    X(TELEEXTERNAL, 10) \
    X(CAMERA_TYPE_MAX, 11)
// clang-format on

// clang-format off
#define QIM_SAT_CAMERA_BITS(X) \
    X(ULTRAWIDE, 1) \
    X(WIDE, 2) \
    X(TELE, 4) \
    X(ULTRATELE, 8) \
    X(RTBOnly, 16) \
    X(TELEEXTERNAL, 32) \
    X(FRONT, 64) \
    X(AUXMAIN, 128) \
    X(MAX, 1024)
// clang-format on

// clang-format off
#define QIM_CAMERA_CONFIG_TYPES(X) \
    X(DEFAULT_ZOOM_TYPE, 0) \
    X(DOUBLE_OPEN_ZOOM_IN, 1) \
    X(DOUBLE_OPEN_ZOOM_OUT, 2) \
    X(DOUBLE_OPEN_NOZOOM, 3) \
    X(TELE_MACRO_ZOOM, 4) \
    X(TRIPLE_OPEN_ZOOM_IN, 5) \
    X(TRIPLE_OPEN_ZOOM_OUT, 6) \
    X(TRIPLE_OPEN_ZOOM_IN_TOUCH, 7) \
    X(TRIPLE_OPEN_ZOOM_OUT_TOUCH, 8) \
    X(IC_ZOOM_TYPE, 9) \
    X(STAGE_PHOTO, 10) \
    X(THIRD_APP, 11) \
    X(ENG_APP, 12) \
    X(QSAT_DOUBLE_ZOOM_IN, 13) \
    X(QSAT_DOUBLE_ZOOM_OUT, 14) \
    X(QSAT_TRIPLE_ZOOM_IN, 15) \
    X(QSAT_TRIPLE_ZOOM_OUT, 16) \
    X(BOKEH_AUTO_ZOOM_OUT, 17) \
    X(EXTERNAL_TELE, 18) \
    X(EXTERNAL_TELE_MULTICAM, 19) \
    X(DOUBLE_OPEN_ZOOM_AUTOCOMPOSITION, 20)
// clang-format on

// clang-format off
#define QIM_BOKEH_MODES(X) \
    X(Bokeh_Non, 0) \
    X(Bokeh_Wide_UltraWide, 1) \
    X(Bokeh_Wide_RTBOnly, 2) \
    X(Bokeh_Tele_Wide, 3) \
    X(Bokeh_UltraTele_Tele, 4) \
    X(Bokeh_Moon, 5) \
    X(Bokeh_Tele_UltraWide, 6) \
    X(Bokeh_Engineer, 7) \
    X(Bokeh_Single, 8) \
    X(Bokeh_3dar, 9) \
    X(Bokeh_Portrait, 10) \
    X(Bokeh_SAT, 11) \
    X(Bokeh_ZOOM, 12)
// clang-format on
