#pragma once

#include <string>

#include "platform/Trace.h"

namespace qim {

// A trace section that lasts as long as its scope. Its name is "[QIM]<label>_" followed by the details,
// which are texts and numbers. With `detailEnabled` clear no name is built.
class AtraceGuard {
public:
    static constexpr const char* kDefaultLabel = "AtraceGuard";

    template <typename... Details>
    AtraceGuard(bool detailEnabled, const char* label, const Details&... details) : m_enabled(detailEnabled) {
        if (isTracing()) {
            std::string name = std::string("[QIM]") + label + "_";
            (append(name, details), ...);
            atrace_begin_body(name.c_str());
        }
    }

    ~AtraceGuard() {
        if (isTracing()) {
            atrace_end_body();
        }
    }

    AtraceGuard(const AtraceGuard&) = delete;
    AtraceGuard& operator=(const AtraceGuard&) = delete;

private:
    bool isTracing() const { return m_enabled && (atrace_get_enabled_tags() & ATRACE_TAG_CAMERA) != 0; }

    static void append(std::string& name, const char* text) { name += text; }
    static void append(std::string& name, auto number) { name += std::to_string(+number); }

    const bool m_enabled;
};

}  // namespace qim
