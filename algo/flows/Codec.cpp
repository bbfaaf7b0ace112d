/*
 * Sets up the codec client, brings it step by step to the started state and takes it away again. A
 * set-up installs a client as INITIALIZED; the first picture configures and starts it through
 * prepare, and a flush returns the state to IDLE. Since codec calls run without m_codecLock, each
 * step afterwards checks that the client is still the current one before it records the new state.
 * Replacing the client needs m_restartLock, which keeps set-up, flush and restart apart.
 */
#include "algo/flows/Codec.h"

#include <utility>

#include "common/Log.h"
#include "config/StreamIds.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

constexpr int32_t kOutputStreamKind = 0;

// Rounds up to a multiple of 64: 1080 gives 1143 / 64 = 17, so 1088, while 1920 stays 1920. Zero
// stays zero, so it can still mean that there is no size.
constexpr uint32_t alignedWidth(uint32_t width) {
    constexpr uint32_t kAlignment = 64;
    return (width + kAlignment - 1) / kAlignment * kAlignment;
}

// Without a size when there is none.
StreamInfo findVideoStream(const EndConfigParam& param) {
    for (const auto& configured : param.streams) {
        if (!configured || configured->kind != kOutputStreamKind) {
            continue;
        }
        for (const StreamInfoPtr& stream : configured->streamInfos) {
            if (stream && isInternalMaskEn(stream->streamId, VIDEO_MASK)) {
                QIM_LOGI("node V W%d V H %d format %u", stream->width, stream->height, stream->codecFormat);
                return *stream;
            }
        }
    }
    return {};
}

}  // namespace

Codec::Codec(const EntranceContext& context, PendingRequests& pending, Loans& loans, ListenerSource listener,
             std::function<void()> onClientLost)
    : m_context(context),
      m_pending(pending),
      m_loans(loans),
      m_listener(std::move(listener)),
      m_onClientLost(std::move(onClientLost)) {}

void Codec::initBufCompress(const EndConfigParam& param) {
    const MutexLock lock(m_restartLock);
    // A client that is already there is kept, along with its session and its sizes.
    if (client()) {
        return;
    }
    QIM_LOGI("INIT MC2Client");
    const CodecClientPtr created = MC2Client::createInstance();
    const StreamInfo video = findVideoStream(param);
    if (video.width == 0 || video.height == 0) {
        QIM_LOGE("initBufCompress: failed to find valid video stream size (w=%d h=%d), skip init",
                 video.width, video.height);
        return;
    }
    if (!created) {
        return;
    }
    m_initLivePhoto =
        m_context.tags().read<uint8_t>(param.metadata, TAMO_CONTROL_COMMON_LIVEPHOTO_ENABLE).value_or(0) != 0;
    m_initWidth = alignedWidth(video.width);
    m_initHeight = video.height;
    m_initFormat = video.codecFormat;
    // Counted up before use, so the first session is 1 and differs from kNoSession. It is set
    // before install, so that an error of the new client already finds its session.
    m_session = ++m_sessionCount;
    install(created);
}

void Codec::install(const CodecClientPtr& client) {
    // The client is initialised and has its listener before it is published below, so whoever gets
    // it from client() finds it set up.
    client->init(m_initLivePhoto, static_cast<int>(m_initWidth), static_cast<int>(m_initHeight),
                 m_initFormat);
    client->setMcodecListener(m_listener());
    const MutexLock lock(m_codecLock);
    m_mc2Client = client;
    m_codecState = CodecState::INITIALIZED;
    ++m_generation;
}

CodecClientPtr Codec::client() const {
    const MutexLock lock(m_codecLock);
    return m_mc2Client;
}

CodecClientPtr Codec::startedClient() const {
    const MutexLock lock(m_codecLock);
    return m_codecState == CodecState::STARTED ? m_mc2Client : nullptr;
}

void Codec::leaveIdle() {
    const MutexLock lock(m_codecLock);
    if (m_codecState == CodecState::IDLE) {
        m_codecState = CodecState::INITIALIZED;
    }
}

bool Codec::isIn(const CodecClientPtr& client, CodecState state) const {
    const MutexLock lock(m_codecLock);
    return m_mc2Client == client && m_codecState == state;
}

// Compares and sets under one lock. It fails if the client was replaced or its state moved while
// the caller was in a codec call.
bool Codec::advance(const CodecClientPtr& client, CodecState from, CodecState to) {
    const MutexLock lock(m_codecLock);
    if (m_mc2Client != client || m_codecState != from) {
        return false;
    }
    m_codecState = to;
    return true;
}

// Never goes back: a request may have started the client meanwhile.
bool Codec::advanceIfCurrent(const CodecClientPtr& client, CodecState to) {
    const MutexLock lock(m_codecLock);
    if (m_mc2Client != client) {
        return false;
    }
    // This relies on the order of CodecState's values. If prepare has already reached STARTED when
    // a restart reports CONFIGURED, the state stays STARTED.
    m_codecState = std::max(m_codecState, to);
    return true;
}

bool Codec::configure(MC2Client& client) const {
    return client.configure(static_cast<int>(m_configWidth), static_cast<int>(m_configHeight),
                            m_configFormat);
}

// The steps follow on from each other, so a fresh client passes through both in one call. When
// configure fails the state stays INITIALIZED, and the next picture tries again.
bool Codec::prepare(const CodecClientPtr& client, const ImageBuffer& image) {
    if (isIn(client, CodecState::INITIALIZED)) {
        // Kept in members, not locals, so that a restart can configure its new client without
        // waiting for a picture.
        m_configWidth = alignedWidth(image.getWidth());
        m_configHeight = image.getHeight();
        m_configFormat = image.getFormat();
        if (!configure(*client)) {
            QIM_LOGE(
                "processBufCompressVideoEncoding: configure() failed (w=%d h=%d fmt=%u), aborting encode.",
                m_configWidth.load(), m_configHeight.load(), m_configFormat.load());
            return false;
        }
        QIM_LOGD("algo input codec config format %u", m_configFormat.load());
        if (!advance(client, CodecState::INITIALIZED, CodecState::CONFIGURED)) {
            QIM_LOGW(
                "processBufCompressVideoEncoding: mc2Client replaced or state changed during configure(), "
                "aborting.");
            return false;
        }
    }
    if (isIn(client, CodecState::CONFIGURED)) {
        client->startCodec();
        if (!advance(client, CodecState::CONFIGURED, CodecState::STARTED)) {
            QIM_LOGW(
                "processBufCompressVideoEncoding: mc2Client replaced or state changed during startCodec(), "
                "aborting.");
            return false;
        }
    }
    // Also catches a client for which neither step above applied because it had already been taken
    // away.
    if (!isIn(client, CodecState::STARTED)) {
        QIM_LOGW("processBufCompressVideoEncoding: mc2Client replaced before encode(), aborting.");
        return false;
    }
    return true;
}

Codec::Taken Codec::takeClient() {
    Taken taken;
    {
        // This lock must be released before the request lock is taken: prepare takes m_codecLock
        // while its caller holds the request lock, and the opposite order here could deadlock.
        const MutexLock lock(m_codecLock);
        taken = {std::exchange(m_mc2Client, nullptr), m_codecState == CodecState::STARTED};
        m_codecState = CodecState::IDLE;
    }
    // Every encode is made under the request lock, so seeing it free once also ensures that none is still
    // under way on the client. And a client that ends may wait for its callbacks, which wait for that lock:
    // no holder of it is left with the last reference.
    const RequestLock lock(m_pending);
    return taken;
}

void Codec::dropClient() {
    const auto [dropped, wasStarted] = takeClient();
    if (!dropped) {
        return;
    }
    // Only a started client has been given images, and nothing more since it was taken.
    if (wasStarted) {
        QIM_LOGI("Flush codec");
        dropped->flushCodec();
    }
    // The loans end after the flush, when the client no longer reads the images. They are found by
    // the same pointer that was given to lendToCodec.
    m_loans.endCodecLoansOf(dropped.get());
}

void Codec::flushBufCompress() {
    const MutexLock lock(m_restartLock);
    // A restart that is still waiting for m_restartLock finds no session afterwards and gives up.
    m_session = kNoSession;
    dropClient();
    m_restartAttempts = 0;
    // With the sizes cleared, nothing of this session's pictures is used to configure a later
    // client.
    m_configWidth = 0;
    m_configHeight = 0;
    m_configFormat = 0;
}

}  // namespace qim
