#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "common/Mutex.h"
#include "host/Codec.h"
#include "host/plugins/adapter/AdapterControl.h"
#include "tests/stress/Dice.h"

namespace qim::test {

// An adapter that delays, reorders, fails, answers in part, twice, late or never, and a codec that fails in
// every way it can. What it delays it also reads and writes late, when it answers, unless a flush or abort
// of its client has returned since: those end what it holds, as the protocol says.
class Mischief {
public:
    explicit Mischief(uint64_t seed);
    ~Mischief();

    bool ignores(uint64_t requestId) const;

private:
    adapter::Fate decide(const QIMRequestInterface& request);
    host::CodecFate decide(const host::CodecCall& call);
    void answerInAnyOrder(Dice dice);
    // A request that the adapter answers in its own time. It reads and writes its images with its final
    // result, unless it has had one, or a flush or abort of its client has come since it was taken.
    struct Delayed {
        QIMRequestInterface request;
        std::shared_ptr<adapter::Work> work;
        uint64_t giveUpsSeen = 0;
        bool hasEnded = false;
        bool isWorking = false;     // It may read and write its images now.
        bool hasProcessed = false;  // Before it releases an input early, as a real adapter does.
        bool hasWritten = false;
    };

    void delay(const QIMRequestInterface& request);
    std::optional<Delayed> takeAny(Dice& dice);
    void putBack(Delayed delayed);
    void sendPartial(Delayed& delayed, Dice& dice);
    void sendFinal(Delayed& delayed, Dice& dice);
    static void processIfAllowed(Delayed& delayed);
    // Returns once nothing that the client had is read or written any more, or will be.
    void giveUpWorkOf(const void* clientContext);
    void endWork(Delayed& delayed);

    const uint64_t m_seed;
    std::atomic<uint64_t> m_throws = 0;

    Mutex m_lock;
    Condition m_changed;
    std::vector<Delayed> m_delayed GUARDED_BY(m_lock);
    std::map<const void*, uint64_t> m_giveUps GUARDED_BY(m_lock);  // Flushes and aborts, by client.
    std::vector<const void*> m_working GUARDED_BY(m_lock);         // The clients of requests being written.
    bool m_stopped GUARDED_BY(m_lock) = false;

    std::vector<std::thread> m_threads;
    host::HookScope m_adapterScript;
    host::HookScope m_codecScript;
};

}  // namespace qim::test
