#include "platform/Properties.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "common/Mutex.h"
#include "common/OneOf.h"
#include "host/DeviceRoot.h"
#include "host/NeverDestroyed.h"

namespace qim::host {
namespace {

using PropertyMap = std::map<std::string, std::string, std::less<>>;
using PropertyValue = std::array<char, PROPERTY_VALUE_MAX>;

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r";
    const size_t first = text.find_first_not_of(kBlanks);
    return first == std::string_view::npos ? ""
                                           : text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool store(PropertyMap& values, std::string_view name, std::string_view value) {
    if (name.empty() || value.size() >= PROPERTY_VALUE_MAX) {
        return false;
    }
    values.insert_or_assign(std::string(name), value);
    return true;
}

bool storeAssignment(PropertyMap& values, std::string_view line) {
    const size_t equals = line.find('=');
    return equals != std::string_view::npos &&
           store(values, trimmed(line.substr(0, equals)), trimmed(line.substr(equals + 1)));
}

PropertyMap readPropertyFile() {
    const std::filesystem::path path = resolveDevicePath(kPropertyFile);
    std::ifstream file(path);
    PropertyMap values;
    for (std::string text; std::getline(file, text);) {
        const std::string_view line = trimmed(text);
        if (!line.empty() && !line.starts_with('#') && !storeAssignment(values, line)) {
            std::fprintf(stderr, "%s: ignoring \"%s\": not name=value with a value under %zu bytes\n",
                         path.c_str(), text.c_str(), PROPERTY_VALUE_MAX);
        }
    }
    return values;
}

class Properties {
public:
    int get(std::string_view name, char* value, std::string_view defaultValue) const {
        const ReaderLock lock(m_lock);
        const auto found = m_values.find(name);
        const std::string_view text =
            found == m_values.end() || found->second.empty() ? defaultValue : found->second;
        const size_t length = text.copy(value, PROPERTY_VALUE_MAX - 1);
        value[length] = '\0';
        return static_cast<int>(length);
    }

    bool set(std::string_view name, std::string_view value) {
        const WriterLock lock(m_lock);
        return store(m_values, name, value);
    }

private:
    mutable SharedMutex m_lock;
    PropertyMap m_values GUARDED_BY(m_lock) = readPropertyFile();
};

std::string_view orEmpty(const char* text) {
    return text != nullptr ? text : "";
}

PropertyValue textOf(const char* name) {
    PropertyValue value{};
    property_get(name, value.data(), nullptr);
    return value;
}

}  // namespace
}  // namespace qim::host

using namespace qim::host;

int property_get(const char* name, char* value, const char* defaultValue) {
    return neverDestroyed<Properties>().get(orEmpty(name), value, orEmpty(defaultValue));
}

// As in C, "0x" starts a hexadecimal number and "0" an octal one.
int32_t property_get_int32(const char* name, int32_t defaultValue) {
    const PropertyValue text = textOf(name);
    char* end = nullptr;
    const long long value = std::strtoll(text.data(), &end, 0);
    const bool parsed = end != text.data() && *end == '\0' && std::in_range<int32_t>(value);
    return parsed ? static_cast<int32_t>(value) : defaultValue;
}

bool property_get_bool(const char* name, bool defaultValue) {
    const PropertyValue value = textOf(name);
    const std::string_view text = value.data();
    if (qim::isOneOf(text, {"1", "y", "yes", "on", "true"})) {
        return true;
    }
    return defaultValue && !qim::isOneOf(text, {"0", "n", "no", "off", "false"});
}

int property_set(const char* name, const char* value) {
    return neverDestroyed<Properties>().set(orEmpty(name), orEmpty(value)) ? 0 : -EINVAL;
}
