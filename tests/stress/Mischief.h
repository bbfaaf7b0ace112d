#pragma once

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "common/Mutex.h"
#include "host/Codec.h"
#include "host/plugins/adapter/AdapterControl.h"
#include "tests/stress/Dice.h"

namespace qim::test {

// An adapter that delays, reorders, fails, answers in part, twice, late or never, and a codec that fails in
// every way it can.
class Mischief {
public:
    explicit Mischief(uint64_t seed);
    ~Mischief();

    bool ignores(uint64_t requestId) const;

private:
    adapter::Fate decide(const QIMRequestInterface& request);
    host::CodecFate decide(const host::CodecCall& call);
    void answerInAnyOrder(Dice dice);
    std::optional<QIMRequestInterface> takeAny(Dice& dice);
    void putBack(QIMRequestInterface request);

    const uint64_t m_seed;
    std::atomic<uint64_t> m_throws = 0;

    Mutex m_lock;
    Condition m_changed;
    std::vector<QIMRequestInterface> m_delayed GUARDED_BY(m_lock);
    bool m_stopped GUARDED_BY(m_lock) = false;

    std::vector<std::thread> m_threads;
    host::HookScope m_adapterScript;
    host::HookScope m_codecScript;
};

}  // namespace qim::test
