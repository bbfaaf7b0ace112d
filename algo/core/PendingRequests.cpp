/*
 * Holds the unanswered requests in the order they were added, and beside that queue the ids that a
 * flush had to leave, that a flush is answering, and that a flow holds back. A flush runs
 * takeFlushableLocked under the lock and then answerFlushed without it. Taking a request out also
 * drops its flushed and held entries, so a later request with the same id starts with neither.
 */
#include "algo/core/PendingRequests.h"

#include <algorithm>
#include <utility>

#include "common/Log.h"

namespace qim {

const char* nameOf(AnswerOwner owner) {
    switch (owner) {
        case AnswerOwner::RESULT:
            return "result";
        case AnswerOwner::CAPTURE:
            return "super-moon capture";
        case AnswerOwner::PAIR:
            return "fusion pair";
        case AnswerOwner::BYPASS:
            return "bypass road";
        case AnswerOwner::NOBODY:
            return "nobody";
    }
    return "?";
}

std::deque<RequestPtr>::const_iterator PendingRequests::positionOf(uint64_t requestId) const {
    return std::find_if(m_requestDataQueue.begin(), m_requestDataQueue.end(),
                        [&](const RequestPtr& request) { return request->requestId == requestId; });
}

RequestPtr PendingRequests::findLocked(uint64_t requestId) const {
    const auto position = positionOf(requestId);
    return position != m_requestDataQueue.end() ? *position : nullptr;
}

StreamBufferPtr PendingRequests::findStreamBufferLocked(uint64_t requestId, int64_t index) const {
    const RequestPtr request = findLocked(requestId);
    if (!request) {
        QIM_LOGW("Cannot find requestId %u in RequestDataQueue", asInt(requestId));
        return nullptr;
    }
    // The cast turns a negative index into a huge one, so -1 fails this check as well.
    if (static_cast<uint64_t>(index) >= request->outputBuffers.size()) {
        QIM_LOGE("Cannot find index %d for req:%u", asInt(index), request->requestId);
        return nullptr;
    }
    return request->outputBuffers[index];
}

// Whoever comes second for an id gets null. The flushed mark goes with the request, so
// wasFlushedLocked has to be asked before this call.
RequestPtr PendingRequests::takeLocked(uint64_t requestId) {
    const auto position = positionOf(requestId);
    if (position == m_requestDataQueue.end()) {
        return nullptr;
    }
    RequestPtr request = *position;
    m_requestDataQueue.erase(position);
    if (!m_flushedWhileLent.empty()) {
        m_flushedWhileLent.erase(requestId);
    }
    if (!m_heldBy.empty()) {
        m_heldBy.erase(requestId);
    }
    return request;
}

RequestList PendingRequests::takeFlushableLocked(const std::function<bool(const Request&)>& isLent) {
    ++m_flushCount;
    RequestList taken;
    // The queue is emptied first and the kept requests are added back in order: from 1, 2, 3 with
    // only 2 lent and none surviving, 2 stays queued and 1, 3 are returned.
    for (RequestPtr& request : std::exchange(m_requestDataQueue, {})) {
        if (survivesFlush(*request)) {
            addLocked(std::move(request));
        } else if (isLent(*request)) {
            // The id is read before the move, which leaves request null.
            m_flushedWhileLent.insert(request->requestId);
            addLocked(std::move(request));
        } else {
            m_flushedWhileLent.erase(request->requestId);
            m_heldBy.erase(request->requestId);
            m_answeredByFlush.insert(request->requestId);
            taken.push_back(std::move(request));
        }
    }
    return taken;
}

void PendingRequests::answerFlushed(const RequestList& taken,
                                    const std::function<void(const RequestPtr&)>& answer) {
    for (const RequestPtr& request : taken) {
        answer(request);
        // The lock is taken anew for each request, so the first id is free while later ones are
        // still being answered.
        const RequestLock lock(*this);
        m_answeredByFlush.erase(request->requestId);
    }
}

// m_answeredByFlush is left alone, since answerFlushed clears those ids itself.
RequestList PendingRequests::takeAllLocked() {
    m_flushedWhileLent.clear();
    m_heldBy.clear();
    const std::deque<RequestPtr> all = std::exchange(m_requestDataQueue, {});
    return {all.begin(), all.end()};
}

void PendingRequests::setOwnerLocked(uint64_t requestId, AnswerOwner owner) {
    // RESULT is stored as the absence of an entry, so ownerOfLocked also gives RESULT for an id
    // that is not pending.
    if (owner == AnswerOwner::RESULT) {
        if (!m_heldBy.empty()) {
            m_heldBy.erase(requestId);
        }
    } else if (positionOf(requestId) != m_requestDataQueue.end()) {
        m_heldBy[requestId] = owner;
    } else {
        QIM_LOGE("req:%llu is not pending, so the %s cannot hold it", asLlu(requestId), nameOf(owner));
    }
}

AnswerOwner PendingRequests::ownerOfLocked(uint64_t requestId) const {
    const auto held = m_heldBy.find(requestId);
    return held != m_heldBy.end() ? held->second : AnswerOwner::RESULT;
}

}  // namespace qim
