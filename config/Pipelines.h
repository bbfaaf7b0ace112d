// How the framework builds and feeds its pipelines. Only its other libraries give these numbers a meaning.
#pragma once

#include <cstdint>

#include "config/NameTable.h"
#include "config/lists/PipelineList.h"
#include "platform/Export.h"

enum class ReprocessType : uint8_t { QIM_REPROCESS_TYPES(QIM_ENUMERATOR) };

QIM_EXPORT extern const qim::NameTable<uint8_t> ReprocessTypeMap;

namespace qim {

enum class BuilderId : uint32_t { QIM_PIPELINE_BUILDERS(QIM_ENUMERATOR) };

// The strategies for high-bitmap buffers.
enum class HBMStrategy : uint32_t { QIM_HBM_STRATEGIES(QIM_ENUMERATOR) };

QIM_EXPORT extern const NameTable<uint32_t> BuilderIdTable;
QIM_EXPORT extern const NameTable<uint32_t> HBMStrategyTable;

}  // namespace qim
