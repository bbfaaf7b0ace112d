#pragma once

#include <cstdint>
#include <vector>

#include "algo/dak/DakInterface.h"
#include "common/Mutex.h"
#include "platform/Seamless.h"

namespace qim {

// Answers seamless queries from lists of modes, one position further for each new request id. Setting
// "vendor.debug.qim.resetSlSet" has the next query read the lists from their properties.
class MockAlgoSeamless {
public:
    void answer(QIMRequestInterface& query) EXCLUDES(m_lock);

private:
    using Modes = std::vector<int32_t>;

    void resetLocked() REQUIRES(m_lock);
    void answerMasterLocked(uint32_t requestId, SeamlessStatus& master) REQUIRES(m_lock);
    void answerSlaveLocked(uint32_t requestId, SeamlessStatus& slave, void* metadata) REQUIRES(m_lock);
    uint32_t nextIndexLocked(uint32_t requestId, uint32_t index, const Modes& modes) const REQUIRES(m_lock);

    Mutex m_lock;
    Modes m_masterModes GUARDED_BY(m_lock);
    Modes m_slaveModes GUARDED_BY(m_lock);
    Modes m_lowFpsModes GUARDED_BY(m_lock);  // Goes by the slave's index.
    uint32_t m_masterIndex GUARDED_BY(m_lock) = 0;
    uint32_t m_slaveIndex GUARDED_BY(m_lock) = 0;
    bool m_loopMode GUARDED_BY(m_lock) = false;

    int32_t m_lastMasterMode GUARDED_BY(m_lock) = 0;
    int32_t m_lastSlaveMode GUARDED_BY(m_lock) = 0;
    int32_t m_lastLowFpsMode GUARDED_BY(m_lock) = -1;
    uint32_t m_lastQueryReqId GUARDED_BY(m_lock) = 0;
};

}  // namespace qim
