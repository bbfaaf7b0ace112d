#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/Mutex.h"
#include "host/Tracing.h"

namespace qim::test {

// Enables trace tags while it lives, and collects what any thread traces.
class TraceCapture {
public:
    static constexpr const char* kEnd = "<end>";

    explicit TraceCapture(uint64_t tags = ATRACE_TAG_CAMERA)
        : m_observation(host::observeTrace([this](host::TraceEdge edge, std::string_view name) {
              const MutexLock lock(m_lock);
              m_events.emplace_back(edge == host::TraceEdge::BEGIN ? name : kEnd);
          })) {
        host::setTraceTags(tags);
    }

    ~TraceCapture() { host::setTraceTags(m_previousTags); }

    // In order: its name for each section that began, and kEnd for each that ended.
    std::vector<std::string> events() const {
        const MutexLock lock(m_lock);
        return m_events;
    }

private:
    const uint64_t m_previousTags = atrace_get_enabled_tags();

    mutable Mutex m_lock;
    std::vector<std::string> m_events GUARDED_BY(m_lock);

    const host::HookScope m_observation;  // Last, so that no event arrives before or after the rest exists.
};

}  // namespace qim::test
