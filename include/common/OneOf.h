/*
 * Membership tests that search linearly with == and can run at compile time; the second overload
 * accepts a braced list, whose elements convert to the type of the value sought.
 */
#pragma once

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <type_traits>

namespace qim {

// isOneOf(scene, kLogScenes)
template <typename T, typename Values>
constexpr bool isOneOf(const T& value, const Values& values) {
    return std::find(std::begin(values), std::end(values), value) != std::end(values);
}

// isOneOf(node, {RTYP_NODE, RTYP2_NODE})
template <typename T>
constexpr bool isOneOf(const T& value, std::initializer_list<std::type_identity_t<T>> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace qim
