#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include "algo/core/EntranceContext.h"
#include "algo/core/Loans.h"
#include "platform/MC2Client.h"

namespace qim {

using CodecClientPtr = std::shared_ptr<MC2Client>;

// The codec client and its state, from set-up through restarts to a flush. No codec call is made under
// m_codecLock: callers work on a copy of the pointer, which keeps the client alive under their call.
class Codec {
public:
    // Yields the entrance, which listens to the client; null once it is ending.
    using ListenerSource = std::function<std::shared_ptr<MC2Client::McodecListener>()>;

    // `onClientLost` runs when a restart has dropped a client, and with it whatever that had accepted.
    // What a client has been lent comes back once it has been flushed or let go of.
    Codec(const EntranceContext& context, PendingRequests& pending, Loans& loans, ListenerSource listener,
          std::function<void()> onClientLost);

    // Sets a client up for the configuration's video stream, unless there is one.
    void initBufCompress(const EndConfigParam& param) EXCLUDES(theRequestLock);

    // Both may be null.
    CodecClientPtr client() const EXCLUDES(m_codecLock);
    CodecClientPtr startedClient() const EXCLUDES(m_codecLock);

    void leaveIdle() EXCLUDES(m_codecLock);

    // Configures the client for images like this one and starts it, as far as that is still to be done.
    // False when it will not start, or a restart has taken it away.
    bool prepare(const CodecClientPtr& client, const ImageBuffer& image) EXCLUDES(m_codecLock);

    // Rebuilds the client on the restart thread, unless that is under way.
    void requestRestart();

    // Flushes the client and lets it go until the next set-up.
    void flushBufCompress() EXCLUDES(theRequestLock);

    // For the entrance's destructor, which may be running on the restart thread.
    void endRestartThread();
    // Takes the client away and flushes it if it was started, so that it reads nothing of what it was lent
    // once this returns, though somebody may still hold it.
    void dropClient() EXCLUDES(theRequestLock);

private:
    enum class CodecState : uint8_t { IDLE, INITIALIZED, CONFIGURED, STARTED };

    static constexpr uint32_t kMaxRestartAttempts = 3;
    static constexpr uint64_t kNoSession = 0;

    void install(const CodecClientPtr& client) REQUIRES(m_restartLock);
    bool configure(MC2Client& client) const;
    bool isIn(const CodecClientPtr& client, CodecState state) const EXCLUDES(m_codecLock);
    bool advance(const CodecClientPtr& client, CodecState from, CodecState to) EXCLUDES(m_codecLock);
    bool advanceIfCurrent(const CodecClientPtr& client, CodecState to) EXCLUDES(m_codecLock);
    struct Taken {
        CodecClientPtr client;
        bool wasStarted = false;
    };
    // Once it returns, no encode is under way on the client, and none can start.
    Taken takeClient() EXCLUDES(m_codecLock, theRequestLock);

    void restartCodecAsync() REQUIRES(m_restartLock);
    void tearDownForRestart() REQUIRES(m_restartLock);
    // Flushes the client, if there is one, lets it go and fails what it had accepted.
    bool endFailedClient() REQUIRES(m_restartLock);
    void rebuild() REQUIRES(m_restartLock);
    void startRebuilt(const CodecClientPtr& client) REQUIRES(m_restartLock);

    const EntranceContext& m_context;
    PendingRequests& m_pending;
    Loans& m_loans;
    const ListenerSource m_listener;
    const std::function<void()> m_onClientLost;

    // Held by whoever replaces the client, and taken before any other lock.
    Mutex m_restartLock;
    uint32_t m_restartAttempts GUARDED_BY(m_restartLock) = 0;
    uint64_t m_sessionCount GUARDED_BY(m_restartLock) = 0;
    bool m_initLivePhoto GUARDED_BY(m_restartLock) = false;
    uint32_t m_initWidth GUARDED_BY(m_restartLock) = 0;
    uint32_t m_initHeight GUARDED_BY(m_restartLock) = 0;
    uint32_t m_initFormat GUARDED_BY(m_restartLock) = 0;

    // A session lasts from a set-up to the next flush or set-up. A restart is only for the one that failed.
    std::atomic<uint64_t> m_session = kNoSession;
    std::atomic<uint64_t> m_failedSession = kNoSession;
    std::atomic<bool> m_restartInProgress = false;
    // Each client installed counts one up. A client that a restart has built may fail while that restart is
    // still under way; it is then rebuilt in turn, for its pictures stay with it until it has been flushed.
    std::atomic<uint64_t> m_generation = 0;
    std::atomic<uint64_t> m_restartingGeneration = 0;
    std::atomic<bool> m_restartAgain = false;

    std::atomic<uint32_t> m_configWidth = 0;
    std::atomic<uint32_t> m_configHeight = 0;
    std::atomic<uint32_t> m_configFormat = 0;

    Mutex m_restartThreadLock;
    std::thread m_restartThread GUARDED_BY(m_restartThreadLock);

    mutable Mutex m_codecLock;
    CodecClientPtr m_mc2Client GUARDED_BY(m_codecLock);
    CodecState m_codecState GUARDED_BY(m_codecLock) = CodecState::IDLE;
};

}  // namespace qim
