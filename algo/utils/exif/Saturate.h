#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <utility>

namespace qim {

// The value as a T, cut toward zero, or the end of T's range that it lies beyond. What is not a number gives
// 0.
template <std::integral T, typename From>
T saturate(From value) {
    constexpr T kMin = std::numeric_limits<T>::min();
    constexpr T kMax = std::numeric_limits<T>::max();
    if constexpr (std::floating_point<From>) {
        if (std::isnan(value)) {
            return 0;
        }
        if (value <= static_cast<From>(kMin) || value >= static_cast<From>(kMax)) {
            return value > 0 ? kMax : kMin;
        }
    } else if (!std::in_range<T>(value)) {
        return value > 0 ? kMax : kMin;
    }
    return static_cast<T>(value);
}

}  // namespace qim
