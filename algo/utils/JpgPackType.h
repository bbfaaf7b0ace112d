/*
 * Numbers the kinds of pack; JpgPackUtil looks up a packer by the number it reads from metadata as
 * an int32_t, so changing one here changes what a stored tag value selects.
 */
#pragma once

#include <cstdint>

namespace qim {

// The values of the vendor tag "qim.parameter-packType".
enum JPG_PACK_TYPE : int32_t {
    JPG_PACK_TYPE_NONE = 0,
    JPG_PACK_TYPE_REFOCUS = 1,
    JPG_PACK_TYPE_DOCUMENT = 2,
    JPG_PACK_TYPE_WATERMARK_TEXT = 3,
    JPG_PACK_TYPE_GAINMAP = 4,
    JPG_PACK_TYPE_STAR_AR = 5,
    JPG_PACK_TYPE_WATERMARK_FRAME = 6,
    JPG_PACK_TYPE_AIGC_PORTRAIT = 7,
    JPG_PACK_TYPE_AIGC_NIGHT = 8,
    JPG_PACK_TYPE_AIGC_STUDIO = 9,
    JPG_PACK_TYPE_AIGC_STUDIO_FRONT = 10,
    JPG_PACK_TYPE_DEGLARE = 11,
    JPG_PACK_TYPE_GAINMAP_BOKEH = 12,
    JPG_PACK_TYPE_TDR = 13,
    JPG_PACK_TYPE_TDR_BOKEH = 14,
};

}  // namespace qim
