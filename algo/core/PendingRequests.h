#pragma once

#include <deque>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "algo/core/Request.h"
#include "common/Mutex.h"

namespace qim {

// An entrance's request lock guards state in several classes, and the analysis cannot tell that their
// references lead to one mutex. In annotations this name stands for it. No thread holds two of them.
class CAPABILITY("mutex") RequestLockRole {};
inline RequestLockRole theRequestLock;

// For code that is reached, with the lock held, through a call that the analysis cannot follow.
inline void assumeRequestLockHeld() ASSERT_CAPABILITY(theRequestLock) {}

// Who is to answer a pending request. Most are answered by a result: the adapter's for a job of theirs, or
// one that the entrance sends itself. A flow that holds a request back says so for as long as it does, and
// a flush asks it then whether it still has the request: one that nobody is left to answer fails there.
enum class AnswerOwner : uint8_t {
    RESULT,
    CAPTURE,  // A super-moon capture, whose final result answers it.
    PAIR,     // Fusion, which holds it for its partner.
    BYPASS,   // The bypass road, which gathers it into the one result of its capture.
    NOBODY,   // No road leads on from its node: only a flush answers it.
};

const char* nameOf(AnswerOwner owner);

// The requests that still owe the framework an answer, oldest first.
class PendingRequests {
public:
    void addLocked(RequestPtr request) REQUIRES(theRequestLock) {
        m_requestDataQueue.push_back(std::move(request));
    }

    const std::deque<RequestPtr>& allLocked() const REQUIRES(theRequestLock) { return m_requestDataQueue; }

    // Null when no such request is queued.
    RequestPtr findLocked(uint64_t requestId) const REQUIRES(theRequestLock);

    // A request is pending until its answer has reached the framework: while it is queued, and while a flush
    // that has taken it out answers it. Another request with its id is refused meanwhile.
    bool isPendingLocked(uint64_t requestId) const REQUIRES(theRequestLock) {
        return (!m_answeredByFlush.empty() && m_answeredByFlush.contains(requestId)) || findLocked(requestId);
    }

    // An output of a pending request. Logs why there is none.
    StreamBufferPtr findStreamBufferLocked(uint64_t requestId, int64_t index) const REQUIRES(theRequestLock);

    // Flush and the result thread race for a request: the one that gets it answers it.
    RequestPtr takeLocked(uint64_t requestId) REQUIRES(theRequestLock);
    // A flush takes every request that does not survive it, except those whose images are still lent:
    // those stay, marked, until a result or a later flush may answer them, and that answers them as flushed.
    // What it takes stays pending until answerFlushed has answered it.
    RequestList takeFlushableLocked(const std::function<bool(const Request&)>& isLent)
        REQUIRES(theRequestLock);
    // Answers, in their order, the requests that takeFlushableLocked took. The answers run without the lock,
    // for a flush answers on the framework's thread and would otherwise hold up the result thread; each id is
    // free again once its answer has returned.
    void answerFlushed(const RequestList& taken, const std::function<void(const RequestPtr&)>& answer)
        EXCLUDES(theRequestLock);
    bool wasFlushedLocked(uint64_t requestId) const REQUIRES(theRequestLock) {
        return m_flushedWhileLent.contains(requestId);
    }
    RequestList takeAllLocked() REQUIRES(theRequestLock);

    // A request is the result's to answer unless a flow says otherwise; what a flow names must be pending.
    void setOwnerLocked(uint64_t requestId, AnswerOwner owner) REQUIRES(theRequestLock);
    AnswerOwner ownerOfLocked(uint64_t requestId) const REQUIRES(theRequestLock);

    // How often a flush has taken its requests.
    uint64_t flushCountLocked() const REQUIRES(theRequestLock) { return m_flushCount; }

    // An entrance that is being replaced takes no more requests: nothing would answer them before its end.
    void closeLocked() REQUIRES(theRequestLock) { m_isClosed = true; }
    bool isClosedLocked() const REQUIRES(theRequestLock) { return m_isClosed; }

private:
    friend class RequestLock;

    std::deque<RequestPtr>::const_iterator positionOf(uint64_t requestId) const REQUIRES(theRequestLock);

    Mutex m_requestLock;
    std::deque<RequestPtr> m_requestDataQueue GUARDED_BY(theRequestLock);
    uint64_t m_flushCount GUARDED_BY(theRequestLock) = 0;
    bool m_isClosed GUARDED_BY(theRequestLock) = false;
    std::unordered_set<uint64_t> m_flushedWhileLent GUARDED_BY(theRequestLock);
    std::unordered_set<uint64_t> m_answeredByFlush GUARDED_BY(theRequestLock);
    // Only those whose owner is not RESULT, which are few and off the common path.
    std::unordered_map<uint64_t, AnswerOwner> m_heldBy GUARDED_BY(theRequestLock);
};

// Holds the request lock for a scope.
class SCOPED_CAPABILITY RequestLock {
public:
    explicit RequestLock(PendingRequests& pending) ACQUIRE(theRequestLock)
        : m_lock(pending.m_requestLock, MutexLock::Eagerly{}) {}
    ~RequestLock() RELEASE() {}

private:
    const MutexLock m_lock;
};

}  // namespace qim
