#pragma once

#include "algo/core/EntranceContext.h"
#include "algo/core/Loans.h"
#include "algo/core/PlatformHooks.h"

namespace qim {

// Serves, on the adapter's thread, the calls that it waits for. There is one: it asks for the images of
// outputs that were submitted without, and reads them from its own structure. A record that cannot be
// served gets the fd -1, and one that is served lends its image to the job that asked.
class SyncCalls {
public:
    SyncCalls(const EntranceState& state, PendingRequests& pending, const PlatformHooks& hooks, Loans& loans)
        : m_state(state), m_pending(pending), m_hooks(hooks), m_loans(loans) {}

    void doAlgoCallbackSync(QIMResultInterface* call) EXCLUDES(theRequestLock);

private:
    void requestStreamBuffer(DAKRequestParams& call) EXCLUDES(theRequestLock);
    bool acquire(uint64_t jobId, uint32_t requestId, int64_t index, DAKFrameBuffer& record)
        EXCLUDES(theRequestLock);
    StreamBufferPtr findOutputLocked(uint32_t requestId, int64_t index) const REQUIRES(theRequestLock);

    const EntranceState& m_state;
    PendingRequests& m_pending;
    const PlatformHooks& m_hooks;
    Loans& m_loans;
};

}  // namespace qim
