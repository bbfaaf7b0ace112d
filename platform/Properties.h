// System properties. Usable from any thread, and from the first load-time initialiser on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Export.h"

// The size of the buffer that property_get fills, its terminating zero included.
inline constexpr size_t PROPERTY_VALUE_MAX = 92;

extern "C" {

// Copies the value, or `defaultValue` (which may be null) when the property is unset or empty, and
// returns the length of what it copied.
QIM_EXPORT int property_get(const char* name, char* value, const char* defaultValue);

// These two return the default when the property is unset or cannot be parsed.
QIM_EXPORT int32_t property_get_int32(const char* name, int32_t defaultValue);
QIM_EXPORT bool property_get_bool(const char* name, bool defaultValue);

// A null value clears the property. Returns 0 on success.
QIM_EXPORT int property_set(const char* name, const char* value);
}
