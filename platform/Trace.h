// The system's trace facility. Sections nest per thread.
#pragma once

#include <cstdint>

#include "platform/Export.h"

inline constexpr uint64_t ATRACE_TAG_CAMERA = 0x400;

extern "C" {
QIM_EXPORT uint64_t atrace_get_enabled_tags();
QIM_EXPORT void atrace_begin_body(const char* name);
QIM_EXPORT void atrace_end_body();
}
