/*
 * Hands the results of encoded requests to a worker thread, which has the codec decode each
 * picture before the result goes out. expectLocked registers an id, pushDecoderRequest then stores
 * that request's final result in the queue, and the thread starts the decode. The codec's
 * callbacks take the stored result out and send it, either with its picture or as an error. Taking
 * a result out of the queue gives the right to answer with it, so paths that race for one request
 * find null and stay silent.
 */
#include "algo/flows/Decoder.h"

#include <chrono>
#include <utility>

#include "common/Log.h"
#include "common/ThreadPool.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

// The timeout message in uninitBufCompressDecoderThread spells this value out, so the two must
// change together.
constexpr auto kThreadStopTimeout = std::chrono::milliseconds(300);
constexpr int kDefaultValidFlag = 1;

}  // namespace

// Does nothing while a run is going on. The thread holds its own reference to Shared, so the queue
// and the gate outlive this object if the thread is left behind. The plain this pointer is used
// only inside the gate.
void Decoder::initBufCompressDecoderThread() {
    if (const auto run = m_shared->queue.start()) {
        QIM_LOGI("initBufCompressDecoderThread");
        m_decoderThread = ThreadPool::detach("V_DecodThread", [this, shared = m_shared, run] {
            processBufCompressDecoderRequestThread(this, *shared, *run);
        });
    }
}

void Decoder::uninitBufCompressDecoderThread() {
    QIM_LOGI("uninitBufCompressDecoderThread");
    // The stop comes before the wait because an idle thread sleeps in waitForNext and ends only
    // when woken. Stored results stay in the queue until flush or another path takes them.
    m_shared->queue.stop();
    if (m_decoderThread.valid()) {
        QIM_LOGD("wait m_decoderThread thread");
        if (m_decoderThread.wait_for(kThreadStopTimeout) != std::future_status::ready) {
            QIM_LOGE("m_decoderThread wait timeout(300ms), force return. decoder thread may still be stuck");
        }
    }
}

void Decoder::processBufCompressDecoderRequestThread(Decoder* decoder, Shared& shared,
                                                     DecoderQueue::Run run) {
    QIM_LOGD("processBufCompressDecoderRequestThread construct!");
    while (const std::optional<uint64_t> requestId = shared.queue.waitForNext(run)) {
        // Decoding and the client's end may take any time, so both happen outside the gate.
        CodecClientPtr client;
        std::optional<int> validFlag;
        shared.gate.pass([&] {
            client = decoder->m_codec.client();
            validFlag = decoder->prepareDecode(*requestId, client.get());
        });
        // A flag is set only if the client is not null, as prepareDecode checks this. When decode
        // succeeds the result stays stored, for onDecodeWorkDone or onDecodeError to take.
        if (validFlag && !client->decode(*requestId, *validFlag)) {
            QIM_LOGD("Decode req %llu failed", asLlu(*requestId));
            shared.gate.pass([&] { decoder->sendAsError(decoder->forget(*requestId, client.get())); });
        }
    }
}

std::optional<int> Decoder::prepareDecode(uint64_t requestId, MC2Client* client) {
    // Only looks the result up. It has to stay in the queue while the codec works, because the
    // callbacks answer with it.
    const DecoderQueue::ResultPtr result = m_shared->queue.find(requestId);
    if (!result) {
        QIM_LOGE("Request ID %llu not found in m_eisResultMap", asLlu(requestId));
        return std::nullopt;
    }
    RequestPtr request;  // Keeps the metadata that the result points to alive.
    {
        const RequestLock lock(m_pending);
        request = m_pending.findLocked(requestId);
    }
    if (!request) {
        QIM_LOGW("Request %llu not found in queue (likely flushed), skipping decoder processing",
                 asLlu(requestId));
        forget(requestId, client);
        return std::nullopt;
    }
    if (result->result.resultType == DAK_RESULT_TYPE_FINAL) {
        if (client != nullptr) {
            return validFlagOf(requestId, *result);
        }
        QIM_LOGE("reqId %llu has no codec client to decode with", asLlu(requestId));
    }
    // dropEncoded must stay the left operand: it has to run for final results without a client
    // too, while the type check only decides about the log line.
    if (dropEncoded(requestId, client) && result->result.resultType == DAK_RESULT_TYPE_ERROR) {
        QIM_LOGD("remove %llu from encode map on error", asLlu(requestId));
    }
    // Takes the result afresh instead of sending the one found above. If another path has taken it
    // meanwhile, this is null and no second answer goes out.
    sendAsError(m_shared->queue.take(requestId));
    return std::nullopt;
}

// The metadata belongs to the pending request, so the caller must keep that request alive during
// the call. An entry of 0 gives 0, while missing metadata or a missing entry gives the default 1.
int Decoder::validFlagOf(uint64_t requestId, const QIMResultInterface& result) const {
    const auto* metadata = static_cast<const Metadata*>(result.adapterMetadata.Metadata);
    if (metadata == nullptr) {
        QIM_LOGD(
            "Decoder req %llu adapterMetadata.Metadata is null, skip livephoto frame flag query, "
            "use default valid %d",
            asLlu(requestId), kDefaultValidFlag);
        return kDefaultValidFlag;
    }
    const auto flag =
        valueOf<int32_t>(findEntry(metadata, m_context.tags().locate(TAMO_FEEDBACK_LIVEPHOTO_FRAME_FLAG)));
    if (flag) {
        QIM_LOGI("Decoder req %llu && valid %d", asLlu(requestId), *flag);
    }
    return flag.value_or(kDefaultValidFlag);
}

void Decoder::expectLocked(uint64_t requestId) {
    m_undecodedRequests.insert(requestId);
    // The request lock is already held here, so m_encodedLock always nests inside it. Code that
    // holds m_encodedLock must not go for the request lock.
    const MutexLock lock(m_encodedLock);
    m_encodedRequests.insert(requestId);
}

bool Decoder::finishLocked(uint64_t requestId) {
    // Nothing to erase means that the request was never encoded or that attachPicture has already
    // served it. An id still present marks an output without its picture, and what is left of the
    // request is dropped.
    if (m_undecodedRequests.erase(requestId) == 0) {
        return true;
    }
    forget(requestId, m_codec.client().get());
    return false;
}

bool Decoder::isEncodedRequest(uint64_t requestId) {
    const ALGO_ENTRANCE_STATES state = m_state.getState();
    const MutexLock lock(m_encodedLock);
    if (!m_encodedRequests.contains(requestId)) {
        return false;
    }
    // The id stays registered here. The result just takes the usual route, since a decode begun
    // now would run into the flush.
    if (isFlushingOrIdle(state)) {
        QIM_LOGD("reqId %llu is a decoder request, but state is %d, treat as normal.", asLlu(requestId),
                 state);
        return false;
    }
    return true;
}

bool Decoder::pushDecoderRequest(const QIMResultInterface& result) {
    const uint64_t requestId =
        result.frames.empty() ? result.result.requestId : result.frames.front().requestId;
    if (!isEncodedRequest(requestId)) {
        return false;
    }
    const bool releasesInputs = result.result.resultType == DAK_RESULT_TYPE_EARLY &&
                                result.result.partialResultType == DAK_PARTIAL_RESULT_RELEASE_INPUT;
    if (releasesInputs) {
        return false;  // Said to the framework as for any request; the codec's copy needs no decoding.
    }
    QIM_LOGD("Routing reqId %llu to decoder request queue.", asLlu(requestId));
    if (!isFinal(result)) {
        return true;  // Nothing that the decoded picture would need.
    }
    QIMResultInterface copy = result;
    // A result without frames gets one that names its request. With result.requestId 7 and no
    // frames, the copy carries a single frame for request 7.
    if (copy.frames.empty()) {
        copy.frames.push_back({.requestId = requestId});
    }
    // False when the thread is not running, and the result then goes on undecoded like any other.
    return m_shared->queue.push(requestId, std::move(copy));
}

DecoderQueue::ResultPtr Decoder::popFromBufCompressDecodeMap(uint64_t requestId) {
    DecoderQueue::ResultPtr stored = m_shared->queue.take(requestId);
    if (!stored) {
        QIM_LOGE("reqId %llu not in decodeMap", asLlu(requestId));
    }
    return stored;
}

void Decoder::onDecodeWorkDone(uint64_t requestId, const ImagePtr& image) {
    const DecoderQueue::ResultPtr stored = popFromBufCompressDecodeMap(requestId);
    if (!stored) {
        return;
    }
    QIMResultInterface result = *stored;
    if (attachPicture(requestId, image, result)) {
        QIM_LOGD("AlgoEntrance::onDecodeWorkDone() after buffer bind received for reqId: %llu.",
                 asLlu(requestId));
    } else {
        result.result.resultType = DAK_RESULT_TYPE_ERROR;
    }
    eraseEncoded(requestId);
    m_results.send(result);
}

// Serves each main output by its index, which is also the key for its stream buffer. The request
// lock is held throughout, so the request cannot go away between the lookup and the attaching.
bool Decoder::attachPicture(uint64_t requestId, const ImagePtr& image, QIMResultInterface& result) {
    const RequestLock lock(m_pending);
    std::vector<DAKFrameBuffer>& frames = result.result.outputFrame;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].bufferType != DAK_BUFFER_TYPE_MAIN) {
            continue;
        }
        if (!m_pending.findStreamBufferLocked(requestId, static_cast<int64_t>(i))) {
            QIM_LOGE("onDecodeWorkDone: reqId %llu outputFrame[%d] stream buffer not found, reporting error",
                     asLlu(requestId), asInt(i));
            return false;
        }
        if (!image) {
            QIM_LOGE(
                "onDecodeWorkDone: reqId %llu outputFrame[%d] outImageBuffer is nullptr, reporting error",
                asLlu(requestId), asInt(i));
            return false;
        }
        attachOutputImageLocked(m_hooks, m_pending.findLocked(requestId), i, image, frames[i]);
    }
    // Reached only when no main output failed. After an early return the id remains, and
    // finishLocked then reports the request as failed.
    m_undecodedRequests.erase(requestId);
    return true;
}

void Decoder::onDecodeError(uint64_t requestId) {
    if (const DecoderQueue::ResultPtr stored = popFromBufCompressDecodeMap(requestId)) {
        forget(requestId, m_codec.client().get());
        sendAsError(stored);
    }
}

void Decoder::failEncodedRequest(uint64_t requestId) {
    forget(requestId, m_codec.client().get());
    // A result that forget took out is discarded, so the request gets this one error and no other.
    m_results.sendErrorResult(requestId);
}

void Decoder::failAllEncodedRequests() {
    // The ids go first, so that no result is stored behind our back.
    const std::set<uint64_t> encoded = takeAllEncoded();
    const DecoderQueue::Results stored = m_shared->queue.takeAll();
    if (const CodecClientPtr client = m_codec.client()) {
        for (const uint64_t requestId : encoded) {
            client->removeEncodedDataItem(requestId);
        }
    }
    for (const auto& [requestId, result] : stored) {
        QIM_LOGE("Fatal codec error: sending error for pending decode reqId %llu", asLlu(requestId));
        sendAsError(result);
    }
    // With ids {5, 6, 7} registered and only 6 stored, 6 was answered above with its own result
    // turned into an error, and 5 and 7 get a fresh error here.
    for (const uint64_t requestId : encoded) {
        if (!stored.contains(requestId)) {
            QIM_LOGE("Fatal codec error: sending error for pending encoder reqId %llu", asLlu(requestId));
            m_results.sendErrorResult(requestId);
        }
    }
}

RequestIds Decoder::flush() {
    RequestIds lost;
    for (const auto& [requestId, result] : m_shared->queue.takeAll()) {
        lost.push_back(requestId);
    }
    // Ids that had no stored result are dropped without being reported, because no result of
    // theirs was lost here.
    takeAllEncoded();
    return lost;
}

bool Decoder::eraseEncoded(uint64_t requestId) {
    const MutexLock lock(m_encodedLock);
    return m_encodedRequests.erase(requestId) != 0;
}

std::set<uint64_t> Decoder::takeAllEncoded() {
    const MutexLock lock(m_encodedLock);
    return std::exchange(m_encodedRequests, {});
}

bool Decoder::dropEncoded(uint64_t requestId, MC2Client* client) {
    // The id is erased even without a client, but the answer is then false.
    if (eraseEncoded(requestId) && client != nullptr) {
        client->removeEncodedDataItem(requestId);
        return true;
    }
    return false;
}

DecoderQueue::ResultPtr Decoder::forget(uint64_t requestId, MC2Client* client) {
    // The id goes first, so that a result arriving after this is no longer routed to the queue.
    dropEncoded(requestId, client);
    return m_shared->queue.take(requestId);
}

void Decoder::sendAsError(const DecoderQueue::ResultPtr& stored) const {
    if (stored) {
        QIMResultInterface result = *stored;
        result.result.resultType = DAK_RESULT_TYPE_ERROR;
        m_results.send(result);
    }
}

}  // namespace qim
