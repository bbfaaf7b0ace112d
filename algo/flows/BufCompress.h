#pragma once

#include "algo/core/HandBack.h"
#include "algo/flows/Codec.h"
#include "algo/flows/Decoder.h"

namespace qim {

// The picture that a request hands to the encoder.
struct EncodeInputInfo {
    ImagePtr image{};
    StreamInfoPtr streamInfo{};
    uint64_t requestId = 0;
};

// Buffer compression gives the camera its buffer back long before the algorithm is done: a video request's
// input is encoded on arrival and released, and decoded into its outputs once its result is there. Only
// RTYP_NODE has a codec.
class BufCompress {
public:
    BufCompress(const EntranceContext& context, const EntranceState& state, PendingRequests& pending,
                const PlatformHooks& hooks, const ResultSender& results, Loans& loans,
                const HandBack& handBack, Codec::ListenerSource listener);

    // At the end of a configuration that switches compression on.
    void start(const EndConfigParam& param) EXCLUDES(theRequestLock);

    // Stops the decoder thread and drops the codec, until the next start, once something has been started
    // since the last flush, whatever the configuration says now. The result names the requests whose own
    // result was lost with them.
    RequestIds flush() EXCLUDES(theRequestLock);

    void tearDown() EXCLUDES(theRequestLock);

    // The realtime road's steps, in its order, while compression is on.
    void processBufCompressBeforeProcess(const Request& request) REQUIRES(theRequestLock);
    void updateBufCompressCodecBuffer(const Request& request, const ImagePtr& image,
                                      const StreamInfoPtr& stream, EncodeInputInfo& codecInput) const;
    // False when the codec would not take the picture; the request then has its error result.
    bool processBufCompressVideoEncoding(const EncodeInputInfo& codecInput) REQUIRES(theRequestLock);
    // The record of an output that waits for the decoded picture.
    DAKFrameBuffer handleBufCompressHBMOutBuffer(const Request& request, const StreamInfoPtr& stream) const
        REQUIRES(theRequestLock);

    // Codec's threads.
    void onEncodeWorkDone(uint64_t requestId) EXCLUDES(theRequestLock);
    void onEncodeError(uint64_t requestId) EXCLUDES(theRequestLock);
    void onDecodeWorkDone(uint64_t requestId, const ImagePtr& image) EXCLUDES(theRequestLock);
    void onDecodeError(uint64_t requestId);

    Decoder& decoder() { return m_decoder; }

private:
    bool hasCodec() const { return m_context.nodeId() == RTYP_NODE; }

    // Whether this stream of this request goes through the codec, if it is of the kind that `mask` names.
    bool isCodecStream(const Request& request, const StreamInfo& stream, uint64_t mask) const;

    // Under the request lock, so that a client which has been taken away is given nothing more.
    bool processBufCompressEncoderReq(MC2Client& client, const EncodeInputInfo& input)
        REQUIRES(theRequestLock);
    void handleFatalCodecError();

    const EntranceContext& m_context;
    PendingRequests& m_pending;
    const PlatformHooks& m_hooks;
    const ResultSender& m_results;
    Loans& m_loans;
    const HandBack& m_handBack;
    Codec m_codec;
    Decoder m_decoder;
    // From a start to the next flush, whatever the configuration says meanwhile. The framework's calls that
    // change it do not overlap.
    bool m_isStarted = false;
};

}  // namespace qim
