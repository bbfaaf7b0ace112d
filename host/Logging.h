// Where the two logs end up. To begin with, the main log takes warnings and worse, and writes to stderr.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "host/Hook.h"
#include "platform/LogControl.h"

namespace qim::host {

// Its texts last for the call that is given it. The camera log knows neither tag nor level.
struct LogLine {
    LogSink sink = MAIN_LOG;
    std::string_view tag{};
    std::optional<QIM_LOG_LEVEL> level{};
    std::string_view text{};
};

using LogReceiver = std::function<void(const LogLine&)>;

// Switches logging on, with the main log taking `level` and everything more severe.
QIM_EXPORT void setLogLevel(QIM_LOG_LEVEL level);

// Hands the lines of both logs to `receiver` in place of stderr. An abort message still goes to stderr.
QIM_EXPORT HookScope redirectLogs(LogReceiver receiver);

}  // namespace qim::host
