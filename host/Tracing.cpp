#include "host/Tracing.h"

#include <atomic>

#include "host/NeverDestroyed.h"

namespace qim::host {
namespace {

constinit std::atomic<uint64_t> enabledTags = 0;

struct TraceHook : Hook<TraceObserver> {};

}  // namespace

void setTraceTags(uint64_t tags) {
    enabledTags = tags;
}

HookScope observeTrace(TraceObserver observer) {
    return neverDestroyed<TraceHook>().install(std::move(observer));
}

}  // namespace qim::host

using namespace qim::host;

uint64_t atrace_get_enabled_tags() {
    return enabledTags.load(std::memory_order_relaxed);
}

void atrace_begin_body(const char* name) {
    neverDestroyed<TraceHook>().call(TraceEdge::BEGIN, name);
}

void atrace_end_body() {
    neverDestroyed<TraceHook>().call(TraceEdge::END, std::string_view());
}
