// Rebuilding the codec client after it has failed as a whole.
#include "algo/flows/Codec.h"
#include "common/Log.h"

namespace qim {

void Codec::requestRestart() {
    // Noted so that the restart can tell whether a flush or a new set-up has come in between.
    m_failedSession = m_session.load();
    // Said before the restart under way can end, so that it sees it.
    if (m_generation != m_restartingGeneration) {
        m_restartAgain = true;
    }
    if (m_restartInProgress.exchange(true)) {
        QIM_LOGW("handleFatalCodecError: codec restart already in progress, skip duplicate request");
        return;
    }
    const auto entrance = m_listener();
    if (!entrance) {
        return;
    }
    const MutexLock lock(m_restartThreadLock);
    // Assigning to a std::thread that is still joinable ends the program, so the previous one is
    // joined first.
    if (m_restartThread.joinable()) {
        m_restartThread.join();
    }
    // The thread keeps the entrance, and so this object, alive.
    m_restartThread = std::thread([this, entrance] {
        const MutexLock restartLock(m_restartLock);
        do {
            // Say client 1 is being rebuilt, so this is 1. A repeated error of client 1 finds 1
            // and 1 and asks for nothing more; once client 2 is installed, its error finds 2 and 1
            // and sets m_restartAgain.
            m_restartingGeneration = m_generation.load();
            m_restartAgain = false;
            restartCodecAsync();
            // Cleared before m_restartAgain is read, so a request arriving now is not lost: either
            // the loop sees it and takes the flag back, or that request has the flag and starts
            // its own thread.
            m_restartInProgress = false;
        } while (m_restartAgain && !m_restartInProgress.exchange(true));
    });
}

void Codec::endRestartThread() {
    const MutexLock lock(m_restartThreadLock);
    // A thread cannot join itself, and a std::thread destroyed while joinable ends the program,
    // hence the detach.
    if (m_restartThread.get_id() == std::this_thread::get_id()) {
        m_restartThread.detach();
    } else if (m_restartThread.joinable()) {
        m_restartThread.join();
    }
}

void Codec::restartCodecAsync() {
    // If session 1 failed and a flush and set-up have made it 2, the new client is left alone.
    if (m_session == kNoSession || m_session != m_failedSession) {
        QIM_LOGW("restartCodecAsync: codec flushed since the error, abort");
        return;
    }
    // Attempts 1 to 3 rebuild; the fourth only lets the client go, and pictures then get error
    // results for want of one.
    const uint32_t attempt = ++m_restartAttempts;
    QIM_LOGI("restartCodecAsync: begin attempt %d/%d (w=%d h=%d fmt=%u livePhoto=%d)", attempt,
             kMaxRestartAttempts, m_initWidth, m_initHeight, m_configFormat.load(), m_initLivePhoto);
    // A restart that is not tried still lets the failed client go: it may hold frames that it will never
    // report on, and they come back only once it has been flushed.
    if (!m_context.isBufCompressEnabled() || m_context.nodeId() != RTYP_NODE) {
        QIM_LOGW("restartCodecAsync: bufCompress not enabled or wrong node, abort");
        endFailedClient();
    } else if (attempt > kMaxRestartAttempts) {
        QIM_LOGE("restartCodecAsync: exceeded max retries (%d), giving up", kMaxRestartAttempts);
        endFailedClient();
    } else {
        tearDownForRestart();
        rebuild();
    }
}

void Codec::tearDownForRestart() {
    if (!endFailedClient()) {
        QIM_LOGW("restartCodecAsync: codec already IDLE, skip teardown");
    }
}

bool Codec::endFailedClient() {
    // Unlike dropClient, this flushes the client whether or not it was started.
    const CodecClientPtr failed = takeClient().client;
    if (!failed) {
        return false;
    }
    failed->flushCodec();
    m_loans.endCodecLoansOf(failed.get());
    m_onClientLost();
    return true;
}

void Codec::rebuild() {
    if (m_initWidth == 0 || m_initHeight == 0) {
        QIM_LOGE("restartCodecAsync: no valid init dimensions (w=%d h=%d), abort", m_initWidth, m_initHeight);
        return;
    }
    const CodecClientPtr created = MC2Client::createInstance();
    if (!created) {
        QIM_LOGE("restartCodecAsync: MC2Client::createInstance() failed");
        return;
    }
    install(created);
    // No picture has been prepared since the last flush, so the client waits as INITIALIZED for
    // prepare to configure it.
    if (m_configWidth == 0 || m_configHeight == 0) {
        QIM_LOGI("restartCodecAsync: no saved config params, leaving codec INITIALIZED");
        m_restartAttempts = 0;
    } else if (configure(*created)) {
        startRebuilt(created);
    } else {
        QIM_LOGE("restartCodecAsync: configure() failed — leaving codec IDLE");
        // A request may have started the new client meanwhile, so what it accepted is failed as
        // well. The session goes on.
        dropClient();
        m_onClientLost();
    }
}

void Codec::startRebuilt(const CodecClientPtr& client) {
    if (!advanceIfCurrent(client, CodecState::CONFIGURED)) {
        QIM_LOGW("restartCodecAsync: mc2Client replaced during configure(), aborting");
        return;
    }
    client->startCodec();
    if (!advanceIfCurrent(client, CodecState::STARTED)) {
        QIM_LOGW("restartCodecAsync: mc2Client replaced during startCodec(), aborting");
        return;
    }
    // Reset only on success, so that the limit counts failures in a row.
    m_restartAttempts = 0;
    QIM_LOGI("restartCodecAsync: codec restarted successfully");
}

}  // namespace qim
