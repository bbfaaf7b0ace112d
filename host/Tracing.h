// The trace facility. To begin with, no tag is enabled.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "host/Hook.h"
#include "platform/Trace.h"

namespace qim::host {

enum class TraceEdge { BEGIN, END };

// Called on the section's own thread. An end has no name: it closes that thread's innermost section.
using TraceObserver = std::function<void(TraceEdge edge, std::string_view name)>;

QIM_EXPORT void setTraceTags(uint64_t tags);
QIM_EXPORT HookScope observeTrace(TraceObserver observer);

}  // namespace qim::host
