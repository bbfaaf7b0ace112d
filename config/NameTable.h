// A vocabulary is written once, as a list of X(name, value) rows. These turn such a list into its
// enumerators and into the table that names them.
#pragma once

#include <unordered_map>

#define QIM_ENUMERATOR(name, value) name = (value),
#define QIM_VALUE_TO_NAME(name, value) {value, #name},
#define QIM_NAME_TO_VALUE(name, value) {#name, value},

namespace qim {

// The texts are string literals.
template <typename Value>
using NameTable = std::unordered_map<Value, const char*>;

}  // namespace qim
