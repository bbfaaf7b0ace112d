#include "config/StreamIds.h"

#include <span>

namespace qim {
namespace {

struct Token {
    QIM_STREAM_ID mask;
    const char* text;
};

// Each list gives a composed name at most one word: that of its first row that matches.
// clang-format off
constexpr Token kNodeTokens[] = {
    {RT_MASK, "RT_"}, {R2Y_MASK, "R2Y_"}, {Y2J_MASK, "Y2J_"}, {Y2Y_MASK, "Y2Y_"},
    {Y2Y2_MASK, "Y2Y2_"}, {Y2Y3_MASK, "Y2Y3_"}, {RP_MASK, "RP_"}, {YP_MASK, "YP_"},
};
constexpr Token kDeviceTypeTokens[] = {
    {VSE_MASK, "VSE_"}, {WPE_MASK, "WPE_"}, {CAPTURE_MASK, "CAPTURE_"}, {MEMC_MASK, "MEMC_"},
    {DFP_MASK, "DFP_"},
};
constexpr Token kCameraTokens[] = {
    {WIDE_MASK, "WIDE_"}, {ULTRAWIDE_MASK, "ULTRAWIDE_"}, {TELE_MASK, "TELE_"}, {FRONT_MASK, "FRONT_"},
    {RTBONLY_MASK, "RTBONLY_"}, {TELEEXTERNAL_MASK, "TELEEXTERNAL_"}, {AUXMAIN_MASK, "AUXMAIN_"},
    {LEGENCY_MASK, "LEGENCY_"}, {POSTEDIT_MASK, "POSTEDIT_"},
};
constexpr Token kFormatTokens[] = {
    {BIT10_MASK, "10B_"}, {BIT12_MASK, "12B_"}, {YUV_MASK, "YUV_"}, {RAW_MASK, "RAW_"},
    {RGB_MASK, "RGB_"}, {P012_MASK, "P012_"}, {P010_MASK, "P010_"},
};
constexpr Token kSizeTokens[] = {
    {ME_MASK, "ME_"}, {SAT_MASK, "SAT_"}, {F1_MASK, "F1_"}, {EIS_MASK, "EIS_"}, {PIP_MASK, "PIP_"},
    {QCFA_MASK, "QCFA_"}, {SENSOR_SIZE_MASK, "SENSOR__"}, {TINY_MASK, "TINY_"}, {HCFA_MASK, "HCFA_"},
    {LITE_MASK, "LITE_"},
};
constexpr Token kTypeTokens[] = {
    {BOKEH_MASK, "BOKEH_"}, {JPGPACK_SUB_MASK, "JPGPACK_SUBJPG_"}, {VIDEO_MASK, "VIDEO_"},
};
constexpr Token kFeatureTokens[] = {
    {GAINMAP_MASK, "GAINMAP_"}, {ECHO_MASK, "ECHO_"}, {DEPTH_MASK, "DEPTH_"}, {SEGMENT_MASK, "SEGMENT_"},
    {ICMETA_MASK, "ICMETA_"}, {DOLBY_MASK, "DOLBY_"}, {PART_PAP_MASK, "PART_PAP_"},
    {WATERMARK_MASK, "WATERMARK_"}, {SKIN_MASK, "SKIN__"}, {LOWLANTENCY_MASK, "LOWLANTENCY_"},
};
constexpr Token kPropertyTokens[] = {
    {VSS_MASK, "VSS_"}, {FUSION_MASK, "FUSION_"}, {HWME_MASK, "HWME_"}, {LATE_MASK, "LATE_"},
    {SENSOR_FUSION_MASK, "SENSOR_FUSION_"},
};
constexpr Token kBufferInfoTokens[] = {
    {INPLACE_MASK, "INPLACE_"}, {EXTINP_MASK, "EXTINP_"}, {BRELL_MASK, "BRELL_"}, {SHDR_MASK, "SHDR_"},
};
constexpr Token kOrderTokens[] = {{ORDER1_MASK, "1"}, {ORDER2_MASK, "2"}};
// clang-format on

const char* tokenOf(uint64_t id, std::span<const Token> tokens) {
    for (const Token& token : tokens) {
        if (isInternalMaskEn(id, token.mask)) {
            return token.text;
        }
    }
    return "";
}

std::string composeName(uint64_t key) {
    std::string name = isInternalMaskEn(key, REALTIME_MASK) ? "REAL_" : "OFF_";
    name += tokenOf(key, kNodeTokens);
    name += tokenOf(key, kDeviceTypeTokens);
    name += transMaskToCamTypeString(key);
    name += tokenOf(key, kFormatTokens);
    name += transMaskToStreamSizeString(key);
    name += tokenOf(key, kTypeTokens);
    name += transMaskToStreamFeatureString(key);
    name += tokenOf(key, kPropertyTokens);
    name += tokenOf(key, kBufferInfoTokens);
    name += isInternalMaskEn(key, SHORTEXRAW_MASK) ? "SHORT_" : "";
    name += isInternalMaskEn(key, SELFIE_MASK) ? "SELFIE_" : "";
    name += isInternalMaskEn(key, INPUT_MASK) ? "IN" : "OUT";
    name += tokenOf(key, kOrderTokens);
    return name;
}

const char* findComposedName(uint64_t key) {
    const ReaderLock lock(dynamicStreamIdMap_mutex);
    const auto composed = dynamicStreamIdMap.find(key);
    return composed != dynamicStreamIdMap.end() ? composed->second.c_str() : nullptr;
}

}  // namespace

const NameTable<uint64_t> StreamIdMap = {QIM_STREAM_FIELD_VALUES(QIM_VALUE_TO_NAME)
                                             QIM_FIXED_STREAMS(QIM_VALUE_TO_NAME)};

SharedMutex dynamicStreamIdMap_mutex;
std::unordered_map<uint64_t, std::string> dynamicStreamIdMap;

const char* StreamIdToString(uint64_t id) {
    const uint64_t key = id <= EXT_MAX_STREAM_ID ? id : id & ~EXT_MAX_STREAM_ID;
    if (const auto fixed = StreamIdMap.find(key); fixed != StreamIdMap.end()) {
        return fixed->second;
    }
    const char* composed = findComposedName(key);
    return composed != nullptr ? composed : addToDynamicStreamIDMap(key);
}

const char* addToDynamicStreamIDMap(uint64_t key) {
    const WriterLock lock(dynamicStreamIdMap_mutex);
    // Another thread may have been here first, and its caller holds the text.
    const auto [entry, isNew] = dynamicStreamIdMap.try_emplace(key);
    if (isNew) {
        entry->second = composeName(key);
    }
    return entry->second.c_str();
}

std::string transMaskToCamTypeString(uint64_t id) {
    return tokenOf(id, kCameraTokens);
}

std::string transMaskToStreamSizeString(uint64_t id) {
    return tokenOf(id, kSizeTokens);
}

std::string transMaskToStreamFeatureString(uint64_t id) {
    return tokenOf(id, kFeatureTokens);
}

}  // namespace qim
