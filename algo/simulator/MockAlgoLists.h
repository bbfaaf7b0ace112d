#pragma once

#include <cstdint>
#include <vector>

namespace qim {

// The decimal integers of a property, parted by spaces and commas. Anything else is logged and left out.
std::vector<int32_t> getIntListProperty(const char* name, const char* defaultValue);

}  // namespace qim
