// The framework's two logs, and what decides whether a line reaches them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/Export.h"

namespace qim {

// A smaller number is more severe.
enum QIM_LOG_LEVEL : uint32_t {
    QIM_LOG_LEVEL_FATAL,
    QIM_LOG_LEVEL_ERROR,
    QIM_LOG_LEVEL_WARN,
    QIM_LOG_LEVEL_INFO,
    QIM_LOG_LEVEL_DEBUG,
    QIM_LOG_LEVEL_VERB,
};

enum LogSink : size_t { CAMERA_LOG, MAIN_LOG, LOG_SINK_COUNT };

// While this is clear nothing is logged, and a fatal line does not abort. It may change at any time.
QIM_EXPORT extern std::atomic<bool> logContext;

// The least severe level that each log takes. It may change at any time.
QIM_EXPORT extern std::atomic<uint32_t> g_logLv[LOG_SINK_COUNT];

QIM_EXPORT void camera_log_dbg_print(const char* fmt, ...);
QIM_EXPORT void main_log_dbg_print(const char* tag, QIM_LOG_LEVEL level, const char* fmt, ...);

// Formats into `buf`, cutting the text to fit.
QIM_EXPORT void va_to_string(char* buf, unsigned size, const char* fmt, ...);

}  // namespace qim

// Leaves the message for the crash report of the abort that follows.
extern "C" QIM_EXPORT void android_set_abort_message(const char* message);
