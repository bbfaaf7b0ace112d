#pragma once

#include <atomic>

#include "common/Mutex.h"
#include "platform/Export.h"

namespace qim {

// A state word and the rule for leaving it. Anybody may look at the state; whoever acts on the rule's
// answer holds the state lock from the question to the change.
template <typename State>
class QIM_EXPORT IStateMachine {
public:
    explicit IStateMachine(State initial) : m_state(initial) {}
    virtual ~IStateMachine() = default;

    // Whether `toBe` may follow the present state. Neither locks nor stores.
    virtual bool ruleOfCheckFSM(State toBe) = 0;

    State getState() const { return m_state; }
    void setStateLocked(State state) REQUIRES(m_stateLock) { m_state = state; }

    void setState(State state) EXCLUDES(m_stateLock) {
        const MutexLock lock(m_stateLock);
        setStateLocked(state);
    }

    Mutex m_stateLock;

private:
    std::atomic<State> m_state;
};

}  // namespace qim
