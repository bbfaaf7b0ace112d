#pragma once

#include <future>
#include <set>
#include <unordered_set>

#include "algo/core/PlatformHooks.h"
#include "algo/core/ResultSender.h"
#include "algo/flows/Codec.h"
#include "algo/flows/DecoderQueue.h"
#include "common/Gate.h"

namespace qim {

// Holds back the result of an encoded request until its picture has been decoded into its outputs.
class Decoder {
public:
    Decoder(const EntranceContext& context, const EntranceState& state, PendingRequests& pending,
            const PlatformHooks& hooks, const ResultSender& results, const Codec& codec)
        : m_context(context),
          m_state(state),
          m_pending(pending),
          m_hooks(hooks),
          m_results(results),
          m_codec(codec) {}

    void initBufCompressDecoderThread();

    // Waits for the thread only so long. One that is stuck in the codec is left behind.
    void uninitBufCompressDecoderThread();

    // The entrance is ending: after this, a thread that was left behind touches nothing of it.
    void close() { m_shared->gate.close(); }

    // The request's input is going to the encoder.
    void expectLocked(uint64_t requestId) REQUIRES(theRequestLock);

    // The request is being answered. False when it was encoded and its outputs never got their picture:
    // then it has failed, whatever its result says.
    bool finishLocked(uint64_t requestId) REQUIRES(theRequestLock);

    // Adapter's thread. Takes a copy of an encoded request's result; false for any other result.
    bool pushDecoderRequest(const QIMResultInterface& result);

    // Codec's threads.
    void onDecodeWorkDone(uint64_t requestId, const ImagePtr& image) EXCLUDES(theRequestLock);
    void onDecodeError(uint64_t requestId);

    // Gives up on one request, or all, and sends each one error result.
    void failEncodedRequest(uint64_t requestId);
    void failAllEncodedRequests();

    // Forgets everything. The result names the requests whose own result was lost with it.
    RequestIds flush();

private:
    // All that the thread may touch without passing the gate.
    struct Shared {
        DecoderQueue queue;
        Gate gate;
    };

    static void processBufCompressDecoderRequestThread(Decoder* decoder, Shared& shared,
                                                       DecoderQueue::Run run);

    // Settles a result that needs no decoding. For any other, gives the flag to decode it with.
    std::optional<int> prepareDecode(uint64_t requestId, MC2Client* client);
    int validFlagOf(uint64_t requestId, const QIMResultInterface& result) const;

    bool isEncodedRequest(uint64_t requestId);
    bool attachPicture(uint64_t requestId, const ImagePtr& image, QIMResultInterface& result);
    DecoderQueue::ResultPtr popFromBufCompressDecodeMap(uint64_t requestId);
    bool eraseEncoded(uint64_t requestId) EXCLUDES(m_encodedLock);
    std::set<uint64_t> takeAllEncoded() EXCLUDES(m_encodedLock);

    // Drops the request's id and its encoded data; says whether the codec held any.
    bool dropEncoded(uint64_t requestId, MC2Client* client);
    // Drops the same, and the stored result, which it returns.
    DecoderQueue::ResultPtr forget(uint64_t requestId, MC2Client* client);
    void sendAsError(const DecoderQueue::ResultPtr& stored) const;

    const EntranceContext& m_context;
    const EntranceState& m_state;
    PendingRequests& m_pending;
    const PlatformHooks& m_hooks;
    const ResultSender& m_results;
    const Codec& m_codec;

    const std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    std::future<void> m_decoderThread;  // Only endConfigure, flush and teardown use it, which never overlap.

    // The requests whose results are to come here.
    Mutex m_encodedLock;
    std::set<uint64_t> m_encodedRequests GUARDED_BY(m_encodedLock);

    // Pending requests still without their picture, also those that the codec has given up on.
    std::unordered_set<uint64_t> m_undecodedRequests GUARDED_BY(theRequestLock);
};

}  // namespace qim
