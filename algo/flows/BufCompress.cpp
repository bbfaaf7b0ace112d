/*
 * Drives one video picture at a time through the codec and turns what the codec reports into the
 * end of a loan, a detached input or a failed request. On the request's road, under the request
 * lock, a codec input is first noted, then the client is made ready, then the picture is lent and
 * encoded. The reports come back through the four callbacks, which find the request again by its
 * id. An error that carries the fatal id concerns the whole client: it fails all encoded requests
 * and asks for a restart.
 */
#include "algo/flows/BufCompress.h"

#include <utility>

#include "algo/dak/FrameRecords.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/StreamFormats.h"
#include "config/StreamIds.h"
#include "config/VendorTags.h"

namespace qim {

// The decoder is built on the codec, so m_codec has to be declared before m_decoder. The lambda
// names m_decoder before it exists, which holds because it is merely stored here and runs once a
// restart has dropped a client.
BufCompress::BufCompress(const EntranceContext& context, const EntranceState& state, PendingRequests& pending,
                         const PlatformHooks& hooks, const ResultSender& results, Loans& loans,
                         const HandBack& handBack, Codec::ListenerSource listener)
    : m_context(context),
      m_pending(pending),
      m_hooks(hooks),
      m_results(results),
      m_loans(loans),
      m_handBack(handBack),
      m_codec(context, pending, loans, std::move(listener), [this] { m_decoder.failAllEncodedRequests(); }),
      m_decoder(context, state, pending, hooks, results, m_codec) {}

void BufCompress::start(const EndConfigParam& param) {
    if (hasCodec()) {
        m_isStarted = true;
        m_decoder.initBufCompressDecoderThread();
        m_codec.initBufCompress(param);
    }
}

// The exchange makes this run once per start; a second flush, or one without a start, returns an
// empty list. The decoder's list is collected last, when its thread has stopped and the client is
// gone.
RequestIds BufCompress::flush() {
    if (!std::exchange(m_isStarted, false)) {
        return {};
    }
    m_decoder.uninitBufCompressDecoderThread();
    m_codec.flushBufCompress();
    return m_decoder.flush();
}

void BufCompress::tearDown() {
    // The restart thread goes first, since it could otherwise install a new client after
    // dropClient has taken the old one away.
    m_codec.endRestartThread();
    if (m_isStarted) {
        m_decoder.uninitBufCompressDecoderThread();
    }
    m_decoder.close();
    m_codec.dropClient();
}

void BufCompress::processBufCompressBeforeProcess(const Request& request) {
    if (!hasCodec()) {
        return;
    }
    if (request.inputBuffers.empty() || request.outputBuffers.empty()) {
        m_codec.leaveIdle();
    }
    const TagAccess& tags = m_context.tags();
    if (const auto isExitCamera = tags.read<uint8_t>(request.settings, TAMO_CONTROL_EARLY_RELEASE_STATE)) {
        QIM_LOGI("request(%d) node(%d) isExitCamera (%d)", request.requestId, m_context.nodeId(),
                 *isExitCamera);
        // Only a started client gets the high rate, and only for the value 1. The temperature and
        // the end of stream below go to a client in whatever state it is.
        if (const CodecClientPtr started = m_codec.startedClient(); started && *isExitCamera == 1) {
            started->setHighOperatingRate(true);
        }
    }
    const CodecClientPtr client = m_codec.client();
    if (!client) {
        return;
    }
    if (const auto temperature = tags.read<int32_t>(request.settings, TAMO_PARAMETER_TEMPERATURE)) {
        client->setCurrentTemperature(*temperature);
    }
    if (const auto endOfStream = tags.read<uint8_t>(request.settings, PLATFORM_RECORDING_END_OF_STREAM)) {
        client->setEndOfStream(*endOfStream);
    }
}

bool BufCompress::isCodecStream(const Request& request, const StreamInfo& stream, uint64_t mask) const {
    return hasCodec() && isVideoBuilder(request) && isInternalMaskEn(stream.streamId, mask) &&
           !isInternalMaskEn(stream.streamId, SAT_MASK);
}

void BufCompress::updateBufCompressCodecBuffer(const Request& request, const ImagePtr& image,
                                               const StreamInfoPtr& stream,
                                               EncodeInputInfo& codecInput) const {
    // For other streams codecInput stays as it was. If its image is still empty at the end,
    // processBufCompressVideoEncoding takes that as nothing to encode and returns true.
    if (!isCodecStream(request, *stream, RT_MASK) || !isYuvBuffFormat(image->getFormat())) {
        return;
    }
    codecInput = {image, stream, request.requestId};
    // The codec needs the concrete layout behind the flexible format.
    if (const auto desc = image->getBufferDesc(); desc && desc->format == Format_YCBCR_420_888) {
        desc->format = Format_YUV420NV21;
        image->setBufferDesc(desc);
    }
}

bool BufCompress::processBufCompressVideoEncoding(const EncodeInputInfo& codecInput) {
    if (!codecInput.image) {
        return true;
    }
    const CodecClientPtr client = m_codec.client();
    if (!client) {
        QIM_LOGE("reqId %llu has no codec client to encode with", asLlu(codecInput.requestId));
        return m_results.sendErrorResult(codecInput.requestId);
    }
    // The first picture after a set-up configures and starts the client here; later ones just pass
    // the check that it is still the current one.
    if (!m_codec.prepare(client, *codecInput.image)) {
        return m_results.sendErrorResult(codecInput.requestId);
    }
    return processBufCompressEncoderReq(*client, codecInput);
}

bool BufCompress::processBufCompressEncoderReq(MC2Client& client, const EncodeInputInfo& input) {
    // The decoder has to know the request before encode, for the same reason as the loan below: a
    // report may arrive while the call is still running.
    m_decoder.expectLocked(input.requestId);
    // Before the call, for the codec may report on its thread before the call returns.
    const Loans::Mark loan = m_loans.lendToCodec(input.requestId, fdOf(input.image).value_or(-1), &client);
    QIM_LOGI("encode %d", asInt(input.requestId));
    const int status = client.encode(input.image, input.streamInfo, input.requestId);
    if (status == MC2Client::ENCODE_ACCEPTED) {
        return true;
    }
    // The codec has not taken the picture, so no report will end this loan. The mark names exactly
    // the loan made above.
    m_loans.cancel(loan);
    if (status == MC2Client::ENCODE_SKIPPED) {
        QIM_LOGW("reqId %llu encodeSkipped", asLlu(input.requestId));
    } else if (status == MC2Client::ENCODE_FAILED) {
        QIM_LOGE("reqId %llu encodeFailed", asLlu(input.requestId));
    }
    // A skipped picture fails its request just as a failed one does, since there will be nothing
    // to decode into the outputs.
    m_decoder.failEncodedRequest(input.requestId);
    return false;
}

DAKFrameBuffer BufCompress::handleBufCompressHBMOutBuffer(const Request& request,
                                                          const StreamInfoPtr& stream) const {
    if (isCodecStream(request, *stream, YUV_MASK)) {
        if (const CodecClientPtr client = m_codec.client()) {
            client->setDecoderOutStreamInfo(stream);
        }
    }
    // The record is made with or without a client. The format and buffer type of describeStream
    // are then replaced by those for this stream.
    DAKFrameBuffer frame = describeStream(*stream);
    frame.format = ImageBufferUtils::convertToAlgoImageFormat(stream->format, stream);
    frame.bufferType = m_hooks.convertSATBufferInfoType(stream->streamId);
    return frame;
}

void BufCompress::onEncodeWorkDone(uint64_t requestId) {
    QIM_LOGD("AlgoEntrance::onEncodeWorkDone() callback received for reqId: %llu", asLlu(requestId));
    // Ended before the lookup, so that the loan comes back even when the request is no longer
    // pending.
    m_loans.endCodecLoan(requestId);
    const RequestLock lock(m_pending);
    const RequestPtr request = m_pending.findLocked(requestId);
    if (!request) {
        QIM_LOGW("Could not find request %llu in m_requestDataQueue", asLlu(requestId));
        return;
    }
    QIM_LOGD("Found request %llu in m_requestDataQueue", asLlu(requestId));
    m_handBack.detachEncodedInputsLocked(request);
}

void BufCompress::onEncodeError(uint64_t requestId) {
    QIM_LOGE("reqId %llu onEncodeError", asLlu(requestId));
    if (requestId == MC2Client::FATAL_ERROR_ID) {
        QIM_LOGE("Fatal codec error (encoder). Draining all pending BufCompress requests.");
        handleFatalCodecError();
    } else {
        // One picture was refused, so its loan ends at once and the client goes on. In the fatal
        // case the loans stay open until the client has been flushed.
        m_loans.endCodecLoan(requestId);
        m_decoder.failEncodedRequest(requestId);
    }
}

void BufCompress::onDecodeWorkDone(uint64_t requestId, const ImagePtr& image) {
    QIM_LOGD("AlgoEntrance::onDecodeWorkDone() callback received for reqId: %llu.", asLlu(requestId));
    m_decoder.onDecodeWorkDone(requestId, image);
}

void BufCompress::onDecodeError(uint64_t requestId) {
    QIM_LOGD("AlgoEntrance::onDecodeError() callback received for reqId: %llu.", asLlu(requestId));
    if (requestId == MC2Client::FATAL_ERROR_ID) {
        QIM_LOGE("Fatal codec error (decoder). Draining all pending BufCompress requests.");
        handleFatalCodecError();
    } else {
        m_decoder.onDecodeError(requestId);
    }
}

// The pictures of the failed client stay with it until the restart has flushed it.
void BufCompress::handleFatalCodecError() {
    // The client stays installed until the restart thread takes it, so more pictures may be
    // accepted after this call. The restart fails those through the codec's onClientLost.
    m_decoder.failAllEncodedRequests();
    m_codec.requestRestart();
}

}  // namespace qim
