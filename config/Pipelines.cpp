#include "config/Pipelines.h"

const qim::NameTable<uint8_t> ReprocessTypeMap = {QIM_REPROCESS_TYPES(QIM_VALUE_TO_NAME)};

namespace qim {

const NameTable<uint32_t> BuilderIdTable = {QIM_PIPELINE_BUILDERS(QIM_VALUE_TO_NAME)};
const NameTable<uint32_t> HBMStrategyTable = {QIM_HBM_STRATEGIES(QIM_VALUE_TO_NAME)};

}  // namespace qim
