#include "host/Logging.h"

#include <array>
#include <cstdarg>
#include <cstdio>

#include "host/NeverDestroyed.h"

namespace qim {
namespace {

constexpr size_t kMaxLineSize = 4096;

struct LogHook : host::Hook<host::LogReceiver> {};

[[gnu::format(printf, 2, 0)]] void print(host::LogLine line, const char* fmt, va_list args) {
    std::array<char, kMaxLineSize> text{};
    std::vsnprintf(text.data(), text.size(), fmt, args);
    line.text = text.data();
    if (!host::neverDestroyed<LogHook>().call(line)) {
        const std::string_view name = line.sink == CAMERA_LOG ? "camera" : line.tag;
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(name.size()), name.data(), text.data());
    }
}

}  // namespace

constinit std::atomic<bool> logContext = true;
constinit std::atomic<uint32_t> g_logLv[LOG_SINK_COUNT] = {QIM_LOG_LEVEL_FATAL, QIM_LOG_LEVEL_WARN};

[[gnu::format(printf, 1, 2)]] void camera_log_dbg_print(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    print({.sink = CAMERA_LOG}, fmt, args);
    va_end(args);
}

[[gnu::format(printf, 3, 4)]] void main_log_dbg_print(const char* tag, QIM_LOG_LEVEL level, const char* fmt,
                                                      ...) {
    va_list args;
    va_start(args, fmt);
    print({.sink = MAIN_LOG, .tag = tag, .level = level}, fmt, args);
    va_end(args);
}

[[gnu::format(printf, 3, 4)]] void va_to_string(char* buf, unsigned size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, size, fmt, args);
    va_end(args);
}

void host::setLogLevel(QIM_LOG_LEVEL level) {
    g_logLv[MAIN_LOG] = level;
    logContext = true;
}

host::HookScope host::redirectLogs(LogReceiver receiver) {
    return neverDestroyed<LogHook>().install(std::move(receiver));
}

}  // namespace qim

void android_set_abort_message(const char* message) {
    std::fprintf(stderr, "Abort message: '%s'\n", message);
}
