// Logging. A line that neither log would take costs a few loads: its arguments are not even evaluated.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/LogControl.h"

#define QIM_LOGF(...) QIM_LOG(::qim::QIM_LOG_LEVEL_FATAL, "[FATAL]", __VA_ARGS__)
#define QIM_LOGE(...) QIM_LOG(::qim::QIM_LOG_LEVEL_ERROR, "[ERROR]", __VA_ARGS__)
#define QIM_LOGW(...) QIM_LOG(::qim::QIM_LOG_LEVEL_WARN, "[ WARN]", __VA_ARGS__)
#define QIM_LOGI(...) QIM_LOG(::qim::QIM_LOG_LEVEL_INFO, "[ INFO]", __VA_ARGS__)
#define QIM_LOGD(...) QIM_LOG(::qim::QIM_LOG_LEVEL_DEBUG, "[DEBUG]", __VA_ARGS__)
#define QIM_LOGV(...) QIM_LOG(::qim::QIM_LOG_LEVEL_VERB, "[ VERB]", __VA_ARGS__)

// The operand of sizeof is never run; it is there for the compiler to check the format.
#define QIM_LOG(level, levelTag, ...)                                                           \
    (::qim::isLogEnabled(level)                                                                 \
         ? ::qim::qim_log_impl(level, levelTag, __FILE_NAME__, __LINE__, __func__, __VA_ARGS__) \
         : static_cast<void>(sizeof(::qim::checkLogFormat(__VA_ARGS__))))

namespace qim {

[[gnu::format(printf, 1, 2)]] int checkLogFormat(const char* fmt, ...);

// Arguments for "%d", "%lld" and "%llu", from whatever width the value has.
constexpr int asInt(auto value) {
    return static_cast<int>(value);
}
constexpr long long asLld(auto value) {
    return static_cast<long long>(value);
}
constexpr unsigned long long asLlu(auto value) {
    return static_cast<unsigned long long>(value);
}

inline bool isLogEnabled(QIM_LOG_LEVEL level, LogSink sink) {
    return logContext.load(std::memory_order_relaxed) &&
           level <= g_logLv[sink].load(std::memory_order_relaxed);
}

inline bool isLogEnabled(QIM_LOG_LEVEL level) {
    return isLogEnabled(level, CAMERA_LOG) || isLogEnabled(level, MAIN_LOG);
}

// Prints one line to each log that takes its level. A fatal line then ends the process.
template <typename... Args>
[[gnu::cold, gnu::noinline]] void qim_log_impl(QIM_LOG_LEVEL level, const char* levelTag, const char* file,
                                               int line, const char* func, const char* fmt, Args&&... args) {
    std::array<char, 1024> buffer{};
    // The prefix and the unexpanded message make the format that the logs are given.
    std::snprintf(buffer.data(), buffer.size(), "%s %s:%d %s() %s", levelTag, file, line, func, fmt);
    if (isLogEnabled(level, CAMERA_LOG)) {
        camera_log_dbg_print(buffer.data(), args...);
    }
    if (isLogEnabled(level, MAIN_LOG)) {
        main_log_dbg_print("qim", level, buffer.data(), args...);
    }
    if (level == QIM_LOG_LEVEL_FATAL) {
        va_to_string(buffer.data(), buffer.size(), fmt, args...);
        android_set_abort_message(buffer.data());
        std::abort();
    }
}

}  // namespace qim
