/*
 * Follows each request from submission until both the framework and the entrance have let go of
 * it. submit() books the request, watches its Promise and gives the entrance a pointer whose
 * deleter reports the release. An answer is counted, its images are handed back, and then the
 * request is settled; a release without an answer settles it too. Once submit() has returned from
 * the entrance and the pointer is gone, the request is audited, and a missing answer is excused or
 * owed in the shared teardown book. Callbacks may come on any thread, even before submit()
 * returns.
 */
#include "tests/stress/Ledger.h"

#include <gmock/gmock.h>

#include <set>
#include <string>
#include <utility>

#include "tests/stress/Flushing.h"
#include "tests/support/Promise.h"

namespace qim::test {

using RequestData = IAlgoEntrance::AlgoRequestData;

namespace {

std::string kindOf(const Request& request) {
    const std::vector<std::string>& algos = request->rawAlgoNames;
    // Gives "no raw algorithm, 1 input" for a request with one input and no algorithm names.
    return (algos.empty() ? "no raw algorithm" : algos.front()) + ", " +
           std::to_string(request.inputs.size()) + (request.inputs.size() == 1 ? " input" : " inputs");
}

}  // namespace

// One request, as the framework sees it.
struct Ledger::Account {
    Account(const Request& request, int64_t dueWeight, int64_t blocksWeight)
        : requestId(request->requestId),
          imagesAreShared(request.imagesAreShared),
          inputs(request.inputs),
          outputs(request.outputs),
          weight(dueWeight),
          blockerWeight(blocksWeight),
          survivesFlush(request->requestKind == IAlgoEntrance::AlgoRequestData::SURVIVES_FLUSH),
          kind(kindOf(request)) {}

    const uint32_t requestId;
    const bool imagesAreShared;
    const Buffers inputs;
    const Buffers outputs;
    // Both weights are 0 or 1, so settle() can subtract them without asking what kind of request
    // it was.
    const int64_t weight;
    const int64_t blockerWeight;
    const bool survivesFlush;
    const std::string kind;
    std::shared_ptr<Promise> promise{};

    std::atomic<bool> accepted = false;
    std::atomic<bool> isSettled = false;  // Its weights have been taken off again.
    std::atomic<bool> wasQueued = false;
    std::atomic<int> openSides = 2;  // The framework's and the entrance's.

    Mutex lock;
    // Images already given to HandedBack, so that one released early is not taken again with the
    // final answer.
    std::set<const host::HostImage*> handedBack GUARDED_BY(lock);
};

void Ledger::submit(const Request& request, bool due, bool blocks,
                    const std::function<bool(RequestPtr)>& process) {
    const auto account = std::make_shared<Account>(request, due ? 1 : 0, blocks ? 1 : 0);
    // Booked before process() is called, since the answer may come while it still runs, and
    // settle() would then take off what was never added.
    if (due) {
        ++m_due;
        const MutexLock lock(m_dueLock);
        m_dueAccounts.insert(account.get());
    }
    m_blockers += account->blockerWeight;
    if (blocks) {
        const MutexLock lock(m_dueLock);
        m_unansweredBlockers.insert(account->requestId);
    }
    ++m_totals.alive;
    account->promise =
        Promise::watch(request, [ledger = shared_from_this(), account](const Completion& completion) {
            // settle() comes last, so that whoever waits for the counts to drop finds the answer
            // counted and the images handed back. An early release is not an answer and leaves the
            // request due.
            ledger->count(completion, account->inputs, account->outputs);
            ledger->handBack(*account, completion);
            if (completion.status != IAlgoEntrance::STATUS_BUFFERS_RELEASED) {
                ledger->settle(*account);
            }
        });
    // The deleter does not delete. It runs when the entrance drops its last copy, and `owner`
    // keeps the data alive for the checks inside.
    RequestPtr data{request.data.get(),
                    [ledger = shared_from_this(), account, owner = request.data](RequestData* released) {
                        const Promise& promise = *account->promise;
                        EXPECT_THAT(promise.lockedImages(), testing::IsEmpty());
                        promise.expectNothingAttachedLate();
                        // Only a request that was queued has been given lock marks.
                        account->wasQueued = !released->outputNeedLock.empty();
                        // Does nothing after an answer. For a request that was refused or dropped
                        // without one, this takes its weights off, so that nobody waits for it.
                        ledger->settle(*account);
                        ledger->close(*account);
                        --ledger->m_totals.alive;
                    }};
    account->accepted = process(std::move(data));
    if (account->accepted && !account->survivesFlush) {
        const MutexLock lock(m_dueLock);
        // The answer may have come before process() returned. settle() sets the flag before it
        // takes m_dueLock, so either the flag is seen here, or its erase follows this insert; no
        // answered request stays in the set.
        if (!account->isSettled) {
            m_owedByAFlush.insert(account->requestId);
        }
    }
    // Comes after `accepted` is written, so the audit reads its final value even if the entrance
    // let go first.
    close(*account);
}

void Ledger::settle(Account& account) {
    // Both the answer and the release come here, perhaps on different threads. The exchange lets
    // only the first through, so the weights come off once.
    if (!account.isSettled.exchange(true)) {
        m_due -= account.weight;
        m_blockers -= account.blockerWeight;
        const MutexLock dueLock(m_dueLock);
        // describeDue() follows these plain pointers under m_dueLock, so an account has to leave
        // the set before it is freed.
        m_dueAccounts.erase(&account);
        m_owedByAFlush.erase(account.requestId);
        m_unansweredBlockers.erase(account.requestId);
    }
}

std::vector<uint32_t> Ledger::owedByAFlush() const {
    const MutexLock lock(m_dueLock);
    return {m_owedByAFlush.begin(), m_owedByAFlush.end()};
}

std::vector<uint32_t> Ledger::unansweredBlockers() const {
    const MutexLock lock(m_dueLock);
    return {m_unansweredBlockers.begin(), m_unansweredBlockers.end()};
}

bool Ledger::isAnyUnanswered(const std::vector<uint32_t>& blockers) const {
    const MutexLock lock(m_dueLock);
    // With blockers 7 and 9, this stays true after 7 is answered and turns false after 9. It is
    // false for an empty list, so a flush that left no blockers has to wait for everything owed.
    for (const uint32_t requestId : blockers) {
        if (m_unansweredBlockers.contains(requestId)) {
            return true;
        }
    }
    return false;
}

std::string Ledger::describeUnanswered(const std::vector<uint32_t>& owed) const {
    const MutexLock lock(m_dueLock);
    std::string text;
    for (const uint32_t requestId : owed) {
        // Of owed 4 and 6, with 6 answered, " 4" remains. Camera::flush() takes the empty text as
        // the sign that all are answered.
        if (m_owedByAFlush.contains(requestId)) {
            text += " " + std::to_string(requestId);
        }
    }
    return text;
}

std::string Ledger::describeDue() const {
    const MutexLock lock(m_dueLock);
    std::string text;
    for (const Account* account : m_dueAccounts) {
        text += " " + std::to_string(account->requestId) + " (" + account->kind + ")";
    }
    return text;
}

void Ledger::count(const Completion& completion, const Buffers& inputs, const Buffers& outputs) {
    if (completion.status == IAlgoEntrance::STATUS_BUFFERS_RELEASED) {
        // Counts buffers, not requests: one completion that releases two inputs adds two.
        m_totals.earlyReleases += completion.releasedBuffers.size();
        return;
    }
    if (completion.status == IAlgoEntrance::STATUS_FAILED) {
        ++m_totals.failed;
        return;
    }
    ++m_totals.succeeded;
    // An input without an image buffer marks a request whose picture has to be decoded, so success
    // must have put an image in its first output.
    const bool wasEncoded = !inputs.empty() && !inputs.front()->getImageBuffer();
    if (wasEncoded) {
        ++m_totals.decoded;
        EXPECT_NE(outputs.front()->getImageBuffer(), nullptr)
            << "request " << completion.requestId << " succeeded without its picture";
    }
}

void Ledger::handBack(Account& account, const Completion& completion) {
    using Answer = HandedBack::Answer;
    // Filling a shared image would spoil it for whoever else uses it.
    if (account.imagesAreShared) {
        return;
    }
    if (completion.status == IAlgoEntrance::STATUS_BUFFERS_RELEASED) {
        for (const StreamBufferPtr& released : completion.releasedBuffers) {
            for (size_t index = 0; index < account.inputs.size(); ++index) {
                // Matched by pointer, so a released buffer that is none of the inputs is passed
                // over.
                if (account.inputs[index] == released) {
                    handBack(account, account.inputs[index], "input " + std::to_string(index),
                             Answer::EARLY_RELEASE);
                }
            }
        }
        return;
    }
    const Flushing* flushing = Flushing::onThisThread();
    // Reads the mark as it is now: an answer that comes before the flush sends its abort counts as
    // without abort.
    const Answer answer = flushing == nullptr     ? Answer::RESULT
                          : flushing->sentAbort() ? Answer::FLUSH_WITH_ABORT
                                                  : Answer::FLUSH_WITHOUT_ABORT;
    for (size_t index = 0; index < account.inputs.size(); ++index) {
        handBack(account, account.inputs[index], "input " + std::to_string(index), answer);
    }
    for (size_t index = 0; index < account.outputs.size(); ++index) {
        handBack(account, account.outputs[index], "output " + std::to_string(index), answer);
    }
}

void Ledger::handBack(Account& account, const host::HostStreamBufferPtr& buffer, const std::string& place,
                      HandedBack::Answer answer) {
    const host::HostImagePtr image = host::asHostImage(buffer->getImageBuffer());
    if (!image) {
        return;
    }
    {
        const MutexLock lock(account.lock);
        // If input 0 of two was released early, the final answer stops here for it and goes on
        // with input 1 and the outputs.
        if (!account.handedBack.insert(image.get()).second) {
            return;
        }
    }
    const std::string name = "request " + std::to_string(account.requestId) + "'s " + place;
    // Must come before take(), which overwrites the pixels and with them any pattern copied from
    // another buffer.
    m_books.handedBack.expectNoCopy(*image, name + " on node " + std::to_string(m_node));
    m_books.handedBack.take(image, {account.requestId, m_cameraId, m_node, account.kind, place, answer});
}

void Ledger::close(Account& account) {
    // Goes from 2 to 1 to 0, so whichever side lets go last runs the audit, and it runs once.
    if (--account.openSides == 0) {
        audit(account);
    }
}

void Ledger::audit(const Account& account) {
    if (!account.accepted) {
        ++m_totals.refused;
    }
    if (account.promise->isAnswered()) {
        return;
    }
    if (!account.accepted) {
        // A refused request owes no answer. One that had been queued before the refusal is still
        // reported, as excused.
        if (account.wasQueued) {
            m_books.teardowns.excuse(account.requestId);
        }
        return;
    }
    const std::string description = "request " + std::to_string(account.requestId) + " (camera " +
                                    std::to_string(m_cameraId) + ", node " + std::to_string(m_node) + ", " +
                                    (account.wasQueued ? "queued" : "never queued") + ", its entrance " +
                                    (m_retired ? "ended" : "still open") + ")";
    m_books.teardowns.owe(account.requestId, m_node, description);
}

}  // namespace qim::test
