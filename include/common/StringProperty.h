/*
 * Reads a system property as a std::string, through a zero-filled stack buffer of
 * PROPERTY_VALUE_MAX bytes.
 */
#pragma once

#include <array>
#include <string>

#include "platform/Properties.h"

namespace qim {

inline std::string getStringProperty(const char* name, const char* defaultValue) {
    std::array<char, PROPERTY_VALUE_MAX> value{};
    property_get(name, value.data(), defaultValue);
    return value.data();
}

}  // namespace qim
