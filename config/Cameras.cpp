#include "config/Cameras.h"

namespace qim {

#define QIM_CAMERA_TYPE_ROW(name, value) {#name, CAMERA_TYPE::name},
const std::unordered_map<std::string, CAMERA_TYPE> CameraTypeMap = {QIM_CAMERA_TYPES(QIM_CAMERA_TYPE_ROW)};

#define QIM_CONFIG_TYPE_ROW(name, value) {#name, CameraConfigType::name},
const std::unordered_map<std::string, CameraConfigType> CameraConfigTypeMap = {
    QIM_CAMERA_CONFIG_TYPES(QIM_CONFIG_TYPE_ROW)};

const NameTable<uint32_t> BokehModeMap = {QIM_BOKEH_MODES(QIM_VALUE_TO_NAME)};

#define QIM_SAT_CAMERA_ROW(name, value) {#name, SatCameraIndexValue::name},
const std::unordered_map<const char*, SatCameraIndexValue> SatCameraIndexMap = {
    QIM_SAT_CAMERA_BITS(QIM_SAT_CAMERA_ROW)};

const std::unordered_map<CAMERA_TYPE, QIM_STREAM_ID> CAMERA_TO_STREAM_MASK = {
    {CAMERA_TYPE::ULTRAWIDE, ULTRAWIDE_MASK},
    {CAMERA_TYPE::RTBONLY, RTBONLY_MASK},
    {CAMERA_TYPE::WIDE, WIDE_MASK},
    {CAMERA_TYPE::TELE, TELE_MASK},
    {CAMERA_TYPE::FRONT, FRONT_MASK},
    {CAMERA_TYPE::AUX_MAIN, AUXMAIN_MASK},
    {CAMERA_TYPE::ULTRAWIDE_SELFIE, ULTRAWIDESELFIE},
    {CAMERA_TYPE::WIDE_SELFIE, WIDESELFIE},
    {CAMERA_TYPE::TELEEXTERNAL, TELEEXTERNAL_MASK},
};

}  // namespace qim
