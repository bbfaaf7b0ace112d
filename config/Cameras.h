// The kinds of camera, and the ways in which several of them work together.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "config/NameTable.h"
#include "config/StreamIds.h"
#include "config/lists/CameraList.h"
#include "platform/Export.h"

namespace qim {

enum class CAMERA_TYPE : int32_t { QIM_CAMERA_TYPES(QIM_ENUMERATOR) };

// A camera's bit in a set of SAT cameras.
enum class SatCameraIndexValue : uint32_t { QIM_SAT_CAMERA_BITS(QIM_ENUMERATOR) };

// The zoom configurations.
enum class CameraConfigType : int32_t { QIM_CAMERA_CONFIG_TYPES(QIM_ENUMERATOR) };

enum BokehMode : uint32_t { QIM_BOKEH_MODES(QIM_ENUMERATOR) };

QIM_EXPORT extern const std::unordered_map<std::string, CAMERA_TYPE> CameraTypeMap;
QIM_EXPORT extern const std::unordered_map<std::string, CameraConfigType> CameraConfigTypeMap;
QIM_EXPORT extern const NameTable<uint32_t> BokehModeMap;

// Keyed by the address of the text, not by its characters: to find a name, walk the rows.
QIM_EXPORT extern const std::unordered_map<const char*, SatCameraIndexValue> SatCameraIndexMap;

// What a camera's streams carry in their ids. MACRO and ULTRATELE have no entry.
QIM_EXPORT extern const std::unordered_map<CAMERA_TYPE, QIM_STREAM_ID> CAMERA_TO_STREAM_MASK;

}  // namespace qim
