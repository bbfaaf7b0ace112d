#pragma once

#include <map>

#include "algo/core/EntranceContext.h"
#include "algo/core/HandBack.h"
#include "algo/core/PlatformHooks.h"
#include "algo/roads/ResultMetaMerger.h"

namespace qim {

// What an algorithm says of a request's inputs before it is done: which it has selected, and which it no
// longer needs. An input that is handed back leaves its request, so it is handed back once; one that is
// still lent stays with it.
class PartialResults {
public:
    PartialResults(const EntranceContext& context, const EntranceState& state, PendingRequests& pending,
                   const HandBack& handBack, ResultMetaMerger& merger)
        : m_context(context), m_state(state), m_pending(pending), m_handBack(handBack), m_merger(merger) {}

    // The inputs of this frame are not to be handed back before its frame selection is known.
    void deferReleases(uint32_t frameNumber) EXCLUDES(m_earlyReleaseLock);

    // Result thread.
    void deliver(const QIMResultInterface& result) EXCLUDES(theRequestLock);

private:
    RequestPtr findLastNamedLocked(const QIMResultInterface& result) const REQUIRES(theRequestLock);
    void reportSelection(const QIMResultInterface& result, const Request& request) const;
    void releaseDeferred(uint32_t frameNumber) REQUIRES(theRequestLock);
    bool defer(const QIMResultInterface& result, uint32_t frameNumber);
    void releaseNow(const QIMFrame& frame) REQUIRES(theRequestLock);

    void logUnmatchedFd(const Request& request, int32_t fd) const;

    const EntranceContext& m_context;
    const EntranceState& m_state;
    PendingRequests& m_pending;
    const HandBack& m_handBack;
    ResultMetaMerger& m_merger;

    // Frame number -> request id -> the fds whose release is deferred. A flush leaves it as it is.
    Mutex m_earlyReleaseLock;
    std::map<uint32_t, std::map<uint32_t, std::vector<int32_t>>> m_earlyReleaseMap
        GUARDED_BY(m_earlyReleaseLock);
};

}  // namespace qim
