#include "algo/roads/Flusher.h"

#include <algorithm>

#include "common/Log.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

bool hasSmallerId(const RequestPtr& a, const RequestPtr& b) {
    return a->requestId < b->requestId;
}

DakClient::Capture captureOf(const Request& request) {
    const auto read = [&](VendorTagUtils::tagId tag) -> uint64_t {
        return request.settings ? valueOf<uint64_t>(request.settings->findByTagId(tag)).value_or(0) : 0;
    };
    return {request.requestId, read(TAMO_CAPABILITY_CAPTURE_ID), read(TAMO_CONTROL_FRAME_FLAG)};
}

}  // namespace

bool Flusher::flush() {
    if (const Entry entry = enterFlushing(); entry != Entry::ENTERED) {
        return entry == Entry::ALREADY_IDLE;
    }
    // A final super-moon request that went out after the orders below would outlive them in the adapter.
    m_holders.superMoon.holdFinalSubmits();
    if (isOneOf(m_context.nodeId(), kRealtimeAlgoNodes)) {
        order([&] { return m_dak.flush(); });
    }
    // A codec that was started may still read a picture, though a later configuration switched it off.
    const RequestIds undecoded = m_holders.compress.flush();

    // The result thread goes on delivering meanwhile, so some of these may be gone before they are taken.
    const Collection collected = collectFlushable();
    if (const auto& capture = collected.captureToAbort) {
        order([&] { return m_dak.abortForFlush(*capture); });
        QIM_LOGD("flush main [%s][req:%d][frame:%d]", m_context.displayName(), asInt(capture->requestId),
                 collected.frameNumber);
    }
    m_holders.superMoon.abortSuperMoonThreadIfNeeded(collected.requestIds);
    // One whose images are still lent is answered once they are back, by its result or a later flush.
    m_pending.answerFlushed(takeFlushable(),
                            [&](const RequestPtr& request) { m_handBack.answerFlushed(request); });

    const RequestLock lock(m_pending);
    m_holders.merger.flushLocked();
    m_holders.bypass.flush();
    failUnownedLocked(undecoded);
    m_state.setState(ALGO_ENTRANCE_STATE_IDLE);
    m_holders.superMoon.resumeFinalSubmits();
    return true;
}

bool Flusher::flushForReplacement() {
    {
        const RequestLock lock(m_pending);
        m_pending.closeLocked();
    }
    return flush();
}

// An idle entrance still takes requests, before its first configuration and after every flush, so idle
// is no answer by itself: only one that owes none has nothing to flush.
Flusher::Entry Flusher::enterFlushing() {
    // The request lock sees out a request that has been admitted; the state lock decides between flushes.
    const RequestLock requestLock(m_pending);
    const MutexLock stateLock(m_state.m_stateLock);
    if (m_state.getState() == ALGO_ENTRANCE_STATE_IDLE && !owesAnAnswerLocked()) {
        return Entry::ALREADY_IDLE;
    }
    if (!m_state.ruleOfCheckFSM(ALGO_ENTRANCE_STATE_IDLE)) {
        QIM_LOGE("checkFSM fail");
        return Entry::REFUSED;
    }
    m_state.setStateLocked(ALGO_ENTRANCE_STATE_FLUSHING);
    return Entry::ENTERED;
}

bool Flusher::owesAnAnswerLocked() const {
    const auto& all = m_pending.allLocked();
    return std::any_of(all.begin(), all.end(),
                       [](const RequestPtr& request) { return !survivesFlush(*request); });
}

Flusher::Collection Flusher::collectFlushable() const {
    const RequestLock lock(m_pending);
    Collection collection;
    RequestPtr oldest;
    for (const RequestPtr& request : m_pending.allLocked()) {
        if (!survivesFlush(*request)) {
            collection.requestIds.push_back(request->requestId);
            oldest = oldest ? std::min(oldest, request, hasSmallerId) : request;
        }
    }
    // The adapter may be working on any of them, and the abort is what tells it to let their images go.
    if (flushesInIdOrder() && oldest && (oldest->captureFlag || m_dak.handle() != nullptr)) {
        collection.captureToAbort = captureOf(*oldest);
        collection.frameNumber = oldest->frameNumber;
    }
    return collection;
}

RequestList Flusher::takeFlushable() {
    const RequestLock lock(m_pending);
    RequestList requests =
        m_pending.takeFlushableLocked([&](const Request& request) { return m_handBack.isLent(request); });
    m_holders.fusion.flushLocked();
    m_holders.superMoon.flushLocked();
    for (const RequestPtr& request : requests) {
        m_holders.compress.decoder().finishLocked(request->requestId);
    }
    if (flushesInIdOrder()) {
        std::stable_sort(requests.begin(), requests.end(), hasSmallerId);
    }
    return requests;
}

template <typename Order>
void Flusher::order(Order send) {
    Loans::Mark lentBefore = 0;
    {
        // Every submit to the adapter is made under the request lock, so no job is on its way while it is
        // held: each one up to the mark is in the adapter before the order goes out.
        const RequestLock lock(m_pending);
        lentBefore = m_loans.markLocked();
    }
    if (send()) {
        m_loans.endAdapterLoansUpTo(lentBefore);
    }
}

void Flusher::clientEnded() const {
    // Without the request lock, which it needs not, so that the owner's end waits on no delivery of a
    // sharer's. Nor is a mark needed to keep a job on its way out of it: once the client has been destroyed,
    // the adapter refuses every job for it, and a refused job's loan ends with the refusal anyway.
    m_loans.endAdapterLoansUpTo(m_loans.mark());
}

// What is still pending has survived the flush, or waits for its images to come back; either way it would
// wait for ever if the one that was to answer it has let it go. Each is answered at least once, whatever
// the holders dropped: the record says whom to ask, and the holder's own state answers.
void Flusher::failUnownedLocked(const RequestIds& undecoded) const {
    RequestIds unowned;
    for (const RequestPtr& request : m_pending.allLocked()) {
        if (!isOwedLocked(request->requestId, undecoded)) {
            unowned.push_back(request->requestId);
        }
    }
    for (const uint64_t requestId : unowned) {
        QIM_LOGD("req:%llu has nobody left to answer it after the flush (%s), and fails", asLlu(requestId),
                 nameOf(m_pending.ownerOfLocked(requestId)));
        m_pending.setOwnerLocked(requestId, AnswerOwner::RESULT);
        m_results.sendErrorResult(requestId);
    }
}

bool Flusher::isOwedLocked(uint64_t requestId, const RequestIds& undecoded) const {
    switch (m_pending.ownerOfLocked(requestId)) {
        case AnswerOwner::RESULT:
            // The adapter keeps what survives a flush; only a result that the decoder dropped is lost.
            return !isOneOf(requestId, undecoded);
        case AnswerOwner::CAPTURE:
            return m_holders.superMoon.holds(requestId);
        case AnswerOwner::PAIR:
            return m_holders.fusion.holdsLocked(requestId);
        case AnswerOwner::BYPASS:
            return m_holders.bypass.holds(requestId);
        case AnswerOwner::NOBODY:
            return false;
    }
    return false;
}

bool Flusher::abortCaptureRequest(FrameRequestInfo info, bool abortFrame) {
    if (!isOneOf(m_context.nodeId(), kCaptureNodes)) {
        return false;
    }
    if (info.frameNumber != 0) {
        m_context.setAbortFrameNumber(static_cast<int32_t>(info.frameNumber));
        QIM_LOGD("abort CaptureFrameNum:%d", info.frameNumber);
    }
    const std::optional<DakClient::Capture> oldest = findOldestCapture();
    if (!oldest || oldest->requestId < info.requestId) {
        return false;
    }
    QIM_LOGD("abort reqId=%d ALGO_NAME(%s) nodeId(%d) frameFlag(%lld) captureId(%lld) abortFrame(%d)",
             asInt(oldest->requestId), m_context.algoName(), m_context.nodeId(), asLld(oldest->frameFlag),
             asLld(oldest->captureId), m_context.abortFrameNumber());
    return m_dak.abortCapture(*oldest, abortFrame);
}

std::optional<DakClient::Capture> Flusher::findOldestCapture() const {
    const RequestLock lock(m_pending);
    for (const RequestPtr& request : m_pending.allLocked()) {
        if (!isImageEcho(*request)) {
            return captureOf(*request);
        }
    }
    return std::nullopt;
}

bool Flusher::cleanCaptureRequest(int64_t captureId) const {
    if (!m_dak.cleanCapture(captureId)) {
        return false;
    }
    QIM_LOGI("Notify DAK abort captureId:%lld done!", asLld(captureId));
    return true;
}

}  // namespace qim
