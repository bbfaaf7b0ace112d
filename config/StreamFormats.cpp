#include "config/StreamFormats.h"

namespace qim {

const NameTable<int32_t> StreamFormatMap = {QIM_STREAM_FORMATS(QIM_VALUE_TO_NAME)};
const NameTable<int32_t> AppFormatMap = {QIM_APP_FORMATS(QIM_VALUE_TO_NAME)};
const NameTable<uint32_t> StreamRotationMap = {QIM_STREAM_ROTATIONS(QIM_VALUE_TO_NAME)};
const NameTable<uint32_t> StreamSizeMap = {QIM_STREAM_SIZES(QIM_VALUE_TO_NAME)};

}  // namespace qim
