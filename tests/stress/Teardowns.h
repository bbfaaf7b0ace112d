#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "common/Mutex.h"
#include "host/Logging.h"

namespace qim::test {

// The requests that an entrance has said, in its log, that it dropped as it ended, held against those that
// were accepted and never answered. Only a logged request is excused.
class Teardowns {
public:
    // For host::redirectLogs.
    void hear(const host::LogLine& line);

    // A request that processRequest accepted, and that has been let go without a final callback.
    void owe(uint32_t requestId, uint32_t node, std::string description);

    // One that processRequest refused after queueing it, and that has been let go without a final callback:
    // a teardown may have dropped it before its error result came.
    void excuse(uint32_t requestId);

    // Fails for each request owed and not logged, and for each logged and not owed. Once every request has
    // been let go. Returns how many were logged.
    size_t settle();

private:
    static constexpr size_t kMostReported = 20;

    struct Owed {
        uint32_t node;
        std::string description;
    };

    mutable Mutex m_lock;
    std::map<uint32_t, uint32_t> m_logged GUARDED_BY(m_lock);  // The node of each request.
    std::map<uint32_t, Owed> m_owed GUARDED_BY(m_lock);
    std::set<uint32_t> m_excused GUARDED_BY(m_lock);
};

}  // namespace qim::test
