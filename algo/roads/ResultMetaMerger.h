#pragma once

#include <deque>

#include "algo/core/EntranceContext.h"

namespace qim {

// A multi-frame capture comes as several requests of one frame number, and the framework reads the result
// metadata of the first, the base frame. Before a success is delivered, that one is given what belongs to
// the photo but was written to a later one.
class ResultMetaMerger {
public:
    ResultMetaMerger(const EntranceContext& context, const PendingRequests& pending)
        : m_context(context), m_pending(pending) {}

    // The algorithm has made this request's frame the one that the photo is built on.
    void noteFrameSelectionLocked(uint64_t requestId) REQUIRES(theRequestLock) {
        m_partialReleasedIds.push_back(requestId);
    }

    void flushLocked() REQUIRES(theRequestLock) { m_partialReleasedIds.clear(); }

    void handleAlgoResultMeta() REQUIRES(theRequestLock);

private:
    RequestPtr takeSelectedFrame(uint32_t frameNumber) REQUIRES(theRequestLock);
    void overrideFromSelectedFrame(const Request& base, const Request& selected) const;
    void copyAwbDebugData(const Request& base) const REQUIRES(theRequestLock);

    const EntranceContext& m_context;
    const PendingRequests& m_pending;
    std::deque<uint64_t> m_partialReleasedIds GUARDED_BY(theRequestLock);
};

}  // namespace qim
