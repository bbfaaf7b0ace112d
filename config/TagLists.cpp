#include "config/TagLists.h"

#include <initializer_list>

namespace qim {
namespace {

using VendorTagUtils::tagId;
using Tags = std::initializer_list<tagId>;

// Every chip drops the first of these lists from realtime metadata, and each family of chips one more.
constexpr Tags kEveryChipTags = {
    TAMO_CONTROL_AI_SCENE_TYPE,
    TAMO_CONTROL_CURRENT_MODE_EX,
    TAMO_CONTROL_FILTER,
    TAMO_CONTROL_FILTER_INTENSITY,
    TAMO_CONTROL_FILTER_MASK,
    TAMO_CONTROL_FRAME_FLAG,
    TAMO_CONTROL_IS_RAWNR_MODE,
    TAMO_CONTROL_IS_SECOND_SNAPSHOT,
    TAMO_CONTROL_PORTRAIT_STATE,
    TAMO_CONTROL_PORTRAIT_STYLE,
    TAMO_CONTROL_REQUEST_LEFT_IN_THIS_SNAPSHOT,
    TAMO_CONTROL_SINGLE_BLUR_LEVEL,
    TAMO_CONTROL_SCENE_MODE,
    TAMO_CONTROL_DISTORTION_CORRECTION,
};

constexpr Tags kSmFamilyTags = {
    TAMO_PARAMETER_SOFTBRP_MODE,
    TAMO_PARAMETER_TAMO_ALGO_CAPTURE_FRAME_CONTROL,
    TAMO_PARAMETER_TAMO_ALGO_AEC_FRAME_CONTROL,
    TAMO_PARAMETER_TAMO_FRONT_CAPTURE_FRAME_EV_CONTROL,
    TAMO_PARAMETER_NICE_CAPTURE_SENSOR_MODE,
    TAMO_PARAMETER_NICE_CAPTURE_INFO_MASK,
    TAMO_FEEDBACK_MERGE_NUM,
    TAMO_FEEDBACK_RAWHDR_ISPAE_PARAMS,
    TAMO_FEEDBACK_TUNNING_MODE,
    TAMO_FEEDBACK_HIGHLIGHT,
    TAMO_PARAMETER_HDR_PROCESS_TYPE,
    TAMO_CONTROL_HD_FACES_NUM,
    TAMO_CONTROL_SAT_APP_CONTROL_INFO,
    TAMO_CONTROL_DOCUMENT_AREA,
    TAMO_CONTROL_MIRROR,
    TAMO_CONTROL_RELIGHTING,
    TAMO_CONTROL_QIM_LIMITSINGLE_CAPTURE,
    TAMO_CONTROL_IS_NEEDED_PLATFORM_REMOSAIC,
    TAMO_CONTROL_TILTSHIFT_BOKEH_AREA,
    TAMO_CONTROL_WATERMARK_PACK,
    TAMO_CONTROL_WATERMARK,
    TAMO_FEEDBACK_QRT_GAINMAP,
    TAMO_FEEDBACK_QRT_MAXGAIN,
    TAMO_CONTROL_BRELL_PS,
};

constexpr Tags kMtkFamilyTags = {
    TAMO_PARAMETER_SOFTBRP_MODE,
    TAMO_PARAMETER_TAMO_ALGO_CAPTURE_FRAME_CONTROL,
    TAMO_PARAMETER_TAMO_FRONT_CAPTURE_FRAME_EV_CONTROL,
    TAMO_PARAMETER_NICE_CAPTURE_SENSOR_MODE,
    TAMO_PARAMETER_NICE_CAPTURE_INFO_MASK,
    TAMO_FEEDBACK_MERGE_NUM,
    TAMO_FEEDBACK_RAWHDR_ISPAE_PARAMS,
    TAMO_FEEDBACK_TUNNING_MODE,
    TAMO_FEEDBACK_HIGHLIGHT,
    TAMO_CONTROL_DOCUMENT_AREA,
    TAMO_CONTROL_RELIGHTING,
    TAMO_FEEDBACK_QRT_GAINMAP,
    TAMO_FEEDBACK_QRT_MAXGAIN,
    TAMO_CONTROL_QIM_LIMITSINGLE_CAPTURE,
    TAMO_CONTROL_TILTSHIFT_BOKEH_AREA,
    TAMO_CONTROL_WATERMARK_PACK,
    TAMO_CONTROL_WATERMARK,
    TAMO_PARAMETER_WATERMARK_FRAME_SIZE,
};

constexpr Tags kRawHdr = {TAMO_PARAMETER_RAW_HDR_PARAMS};
constexpr Tags kSlowShutter = {TAMO_CONTROL_CAPTURE_SLOW_SHUTTER};
constexpr Tags kLivePhotoQrt = {TAMO_CONTROL_IS_LIVEPHOTO_QRT};

constexpr Tags kMtk6991PartialTags = {
    TAMO_PARAMETER_SAT_RESULT_ZOOM_RATIO,
    TAMO_FEEDBACK_SENSOR_NOBOOT_TIMESTAMP,
    TAMO_FEEDBACK_SENSOR_BOOT_TIMESTAMP,
};

constexpr Tags kMtk6993PartialTags = {
    TAMO_PARAMETER_SAT_RESULT_ZOOM_RATIO, TAMO_FEEDBACK_SENSOR_NOBOOT_TIMESTAMP,   TAMO_FEEDBACK_ZOOM_DONE,
    TAMO_FEEDBACK_SENSOR_BOOT_TIMESTAMP,  TAMO_FEEDBACK_SENSOR_BOOT_TIMESTAMP_MAP,
};

std::vector<tagId> join(std::initializer_list<Tags> lists) {
    std::vector<tagId> tags;
    for (const Tags list : lists) {
        tags.insert(tags.end(), list);
    }
    return tags;
}

std::vector<std::string> mtkRepeatingIgnoreTags() {
    return {
        "tamo.feedback-aeluxindexvalue",
        "tamo.control-Tamo3rdAlgoAECFrameControl",
        "tamo.feedback-qim_LightSensorData",
        "tamo.control-qimStreamType",
    };
}

}  // namespace

const TagsByPlatform<tagId> rt_delete_tags = {
    {"SM8750", join({kEveryChipTags, kSmFamilyTags})},
    {"SM8850", join({kEveryChipTags, kRawHdr, kSmFamilyTags, kLivePhotoQrt})},
    {"SM8845", join({kEveryChipTags, kRawHdr, kSmFamilyTags})},
    {"SM8975", join({kEveryChipTags, kRawHdr, kSmFamilyTags, kLivePhotoQrt})},
    {"MTK6991", join({kEveryChipTags, kSlowShutter, kRawHdr, kMtkFamilyTags})},
    {"MTK6993", join({kEveryChipTags, kSlowShutter, kMtkFamilyTags, kLivePhotoQrt})},
    {"MTK6995", join({kEveryChipTags, kSlowShutter, kMtkFamilyTags, kLivePhotoQrt})},
    {"default", {TAMO_CONTROL_CURRENT_MODE_EX, TAMO_CONTROL_SINGLE_BLUR_LEVEL, TAMO_CONTROL_IS_RAWNR_MODE}},
};

const TagsByPlatform<camera_metadata_tag> rt_delete_android_tags = {
    {"common",
     {ANDROID_CONTROL_CAPTURE_INTENT, ANDROID_CONTROL_ENABLE_ZSL, ANDROID_FLASH_MODE,
      ANDROID_JPEG_ORIENTATION, ANDROID_JPEG_QUALITY}},
};

const TagsByPlatform<tagId> fwk_delete_tags = {
    {"default",
     {TAMO_PARAMETER_ICA_IN_GRID_OUT2_IN_TRANSFORM, QIM_PARAMETER_SAT_GRID, TAMO_PARAMETER_SOD_RESULT_DATA,
      TAMO_PARAMETER_TAMO_RAW_HDR_MOTION_METERING}},
};

const TagsByPlatform<camera_metadata_tag> fwk_delete_android_tags = {
    {"common", {ANDROID_STATISTICS_LENS_SHADING_MAP}},
};

const std::vector<tagId> qim_session_keys = {
    QIM_PARAMETER_SNAPSHOT_JPEG_STREAM_MAP,
    TAMO_CAPABILITY_CAPTURE_MICRO_MODE,
    TAMO_CONTROL_WATERMARK_ENABLE,
    TAMO_CONTROL_ENABLE_SAT_BOKEH,
    TAMO_CAPABILITY_MEMC_ENABLE,
    TAMO_CAPABILITY_4K60FPS_SAT_ENABLE,
    QIM_PARAMETER_MEMC_FRAME,
    QIM_PARAMETER_SENSOR_SIZE_LIST,
    QIM_PARAMETER_INIT_RATIO,
    TAMO_CAPABILITY_SAT_PRO_ENABLE,
    TAMO_CONTROL_REPROCESS_CAMERATYPE,
    TAMO_CAPABILITY_LIVE_PHOTO_QRT_ENABLE,
    TAMO_CONTROL_COMMON_LIVEPHOTO_ENABLE,
};

const TagsByPlatform<tagId> whiteTamoPartialLists = {
    {"MTK6991", kMtk6991PartialTags},
    {"MTK6993", kMtk6993PartialTags},
    {"MTK6995", kMtk6993PartialTags},
};

const TagsByPlatform<std::string> qim_repeating_ignore_tags = {
    {"MTK6991", mtkRepeatingIgnoreTags()},
    {"MTK6993", mtkRepeatingIgnoreTags()},
    {"MTK6995", mtkRepeatingIgnoreTags()},
};

}  // namespace qim
