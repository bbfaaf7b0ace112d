#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>

#include "algo/dak/DakInterface.h"
#include "common/Mutex.h"

namespace qim {

// The final results of encoded requests, waiting for their pictures. A stored result never changes, and
// only whoever takes it out may pass it on.
class DecoderQueue {
public:
    using ResultPtr = std::shared_ptr<const QIMResultInterface>;
    using Results = std::map<uint64_t, ResultPtr>;

    // Each start begins a run. A thread that overstays its run gets no more work.
    using Run = uint64_t;

    // Nothing when a run is going on.
    std::optional<Run> start();
    void stop();

    // Stores the result, unless the request has one here already. False when no run is going on.
    bool push(uint64_t requestId, QIMResultInterface result);

    // The oldest request that has not been handed out yet; nothing when the run is over.
    std::optional<uint64_t> waitForNext(Run run);

    // Both may be null.
    ResultPtr find(uint64_t requestId);
    ResultPtr take(uint64_t requestId);

    Results takeAll();

private:
    Mutex m_decoderLock;
    Condition m_decoderCond;
    bool m_decoderRunning GUARDED_BY(m_decoderLock) = false;
    Run m_run GUARDED_BY(m_decoderLock) = 0;
    std::deque<uint64_t> m_decoderQueue GUARDED_BY(m_decoderLock);
    Results m_eisResultMap GUARDED_BY(m_decoderLock);
};

}  // namespace qim
