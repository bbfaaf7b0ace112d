#pragma once

#include <functional>
#include <utility>

#include "common/Mutex.h"
#include "tests/support/Waiting.h"

namespace qim::test {

// Records the calls that a stand-in gets and decides their fates, of which the first is the ordinary one.
template <typename Call, typename CallFate>
class ScriptedCalls {
public:
    using Script = std::function<CallFate(const Call&)>;

    // Replaces the script, at any time. It runs inside each call, after the call is recorded, and may block.
    void decide(Script script) {
        const MutexLock lock(m_lock);
        m_script = std::move(script);
    }

    void behaveNormally() { decide(nullptr); }
    void forgetCalls() { m_calls.clear(); }

protected:
    CallFate receive(const Call& call) {
        // Taken first, so that a test that has seen a call cannot change its fate with a new script.
        const Script script = currentScript();
        m_calls.add(call);
        return script ? script(call) : CallFate{};
    }

    const Recording<Call>& recording() const { return m_calls; }

private:
    Script currentScript() const {
        const MutexLock lock(m_lock);
        return m_script;
    }

    mutable Mutex m_lock;
    Script m_script GUARDED_BY(m_lock);
    Recording<Call> m_calls;
};

}  // namespace qim::test
