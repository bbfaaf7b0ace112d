/*
 * Turns a property's text into integers by making the commas spaces, splitting at white space and
 * checking each token by itself, so one bad token doesn't cost the others.
 */
#include "algo/simulator/MockAlgoLists.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>

#include "common/Log.h"
#include "common/StringProperty.h"

namespace qim {

std::vector<int32_t> getIntListProperty(const char* name, const char* defaultValue) {
    constexpr int kDecimal = 10;
    std::string text = getStringProperty(name, defaultValue);
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream tokens(text);

    std::vector<int32_t> values;
    for (std::string token; tokens >> token;) {
        char* end = nullptr;
        const long long value = std::strtoll(token.c_str(), &end, kDecimal);
        // The token must be used up, so "12a" is refused. strtoll clamps a number too long for it,
        // and the clamped value then fails the range check.
        if (*end == '\0' && std::in_range<int32_t>(value)) {
            values.push_back(static_cast<int32_t>(value));
        } else {
            QIM_LOGE("%s: ignore \"%s\", which is no integer", name, token.c_str());
        }
    }
    return values;
}

}  // namespace qim
