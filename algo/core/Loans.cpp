/*
 * Keeps a table of the image fds on loan, with the live entries packed into the first m_liveCount
 * slots of m_loans. Each lend call fills a slot under a new, higher mark; whole loans end through
 * endIf and single fds through endFdsOf. Both can wake the threads asleep in waitUntilReturned,
 * which then look at the table again. m_loansLock guards all of it and is let go before waiters
 * are notified.
 */
#include "algo/core/Loans.h"

#include <algorithm>

#include "algo/dak/FrameRecords.h"

namespace qim {
namespace {

// Negative fds are left out, so a frame with fds {5, -1} adds just 5. If -1 were kept, two
// unrelated loans would both match it.
void appendFds(const DAKFrameBuffer& frame, std::vector<int32_t>& fds) {
    for (const int32_t fd : fdsOf(frame)) {
        if (fd >= 0) {
            fds.push_back(fd);
        }
    }
}

void appendFds(const std::vector<DAKFrameBuffer>& frames, std::vector<int32_t>& fds) {
    for (const DAKFrameBuffer& frame : frames) {
        appendFds(frame, fds);
    }
}

// A result names a job through its header or through a frame, so one with header id 7 and frames
// of 8 and 9 matches all three jobs.
bool names(const QIMResultInterface& result, uint64_t jobId) {
    return result.result.requestId == jobId ||
           std::any_of(result.frames.begin(), result.frames.end(),
                       [&](const QIMFrame& frame) { return frame.requestId == jobId; });
}

}  // namespace

Loans::Mark Loans::lendToAdapter(const QIMRequestInterface& job) {
    const MutexLock lock(m_loansLock);
    Loan& loan = lendLocked(Borrower::ADAPTER, job.request.requestId);
    appendFds(job.request.inputFrame, loan.fds);
    appendFds(job.request.outputFrame, loan.fds);
    return loan.mark;
}

void Loans::lendMoreToAdapter(uint64_t jobId, std::span<const int32_t> fds) {
    const MutexLock lock(m_loansLock);
    // The newest job of that id is the one that asks.
    Loan* newest = nullptr;
    // Marks decide which loan is newest, for endIf reorders the table and position says nothing
    // about age. Without a live loan of that id the fds are not recorded.
    for (Loan& loan : liveLocked()) {
        if (loan.borrower == Borrower::ADAPTER && loan.requestId == jobId &&
            (!newest || loan.mark > newest->mark)) {
            newest = &loan;
        }
    }
    if (newest != nullptr) {
        newest->fds.insert(newest->fds.end(), fds.begin(), fds.end());
    }
}

Loans::Mark Loans::lendToCodec(uint64_t requestId, int32_t fd, const void* client) {
    const MutexLock lock(m_loansLock);
    Loan& loan = lendLocked(Borrower::CODEC, requestId, client);
    loan.fds.push_back(fd);
    return loan.mark;
}

Loans::Loan& Loans::lendLocked(Borrower borrower, uint64_t requestId, const void* client) {
    if (m_liveCount == m_loans.size()) {
        m_loans.emplace_back();
    }
    Loan& loan = m_loans[m_liveCount++];
    // The first mark is 1, so a mark() taken before any loan is 0 and covers none.
    loan.mark = ++m_lastMark;
    loan.borrower = borrower;
    loan.requestId = requestId;
    loan.fds.clear();
    loan.client = client;
    return loan;
}

void Loans::cancel(Mark loan) {
    endIf([&](const Loan& each) { return each.mark == loan; });
}

void Loans::noteAdapterResult(const QIMResultInterface& result) {
    const DAKRequestParams& header = result.result;
    if (header.resultType == DAK_RESULT_TYPE_FINAL || header.resultType == DAK_RESULT_TYPE_ERROR) {
        endIf([&](const Loan& loan) {
            return loan.borrower == Borrower::ADAPTER && names(result, loan.requestId);
        });
        return;
    }
    if (header.resultType != DAK_RESULT_TYPE_EARLY ||
        header.partialResultType != DAK_PARTIAL_RESULT_RELEASE_INPUT) {
        return;
    }
    std::vector<int32_t> released;
    for (const QIMFrame& frame : result.frames) {
        appendFds(frame.frame, released);
    }
    endFdsOf([&](const Loan& loan) { return names(result, loan.requestId); }, released);
}

// Codec loans are passed over by endFdsOf, so an image that the codec also holds stays lent.
void Loans::endJobLoanOf(uint64_t jobId, std::span<const int32_t> fds) {
    endFdsOf([&](const Loan& loan) { return loan.requestId == jobId; }, fds);
}

template <typename Predicate>
void Loans::endFdsOf(Predicate isJob, std::span<const int32_t> fds) {
    bool isAwaited = false;
    {
        const MutexLock lock(m_loansLock);
        for (Loan& loan : liveLocked()) {
            if (loan.borrower != Borrower::ADAPTER || !isJob(loan)) {
                continue;
            }
            for (const int32_t fd : fds) {
                // Each listed fd removes one entry: {5, 5, 6} less {5} leaves {5, 6}, and 5 is
                // still lent. A loan left with no fds stays live until its job ends, but matches
                // nothing in isLentLocked.
                if (const auto lent = std::find(loan.fds.begin(), loan.fds.end(), fd);
                    lent != loan.fds.end()) {
                    loan.fds.erase(lent);
                }
            }
        }
        isAwaited = m_waiters > 0;
    }
    if (isAwaited) {
        m_returned.notifyAll();
    }
}

void Loans::endCodecLoan(uint64_t requestId) {
    endIf([&](const Loan& loan) { return loan.borrower == Borrower::CODEC && loan.requestId == requestId; });
}

Loans::Mark Loans::mark() const {
    const MutexLock lock(m_loansLock);
    return m_lastMark;
}

void Loans::endAdapterLoansUpTo(Mark mark) {
    endIf([&](const Loan& loan) { return loan.borrower == Borrower::ADAPTER && loan.mark <= mark; });
}

void Loans::endCodecLoansOf(const void* client) {
    endIf([&](const Loan& loan) { return loan.borrower == Borrower::CODEC && loan.client == client; });
}

template <typename Predicate>
void Loans::endIf(Predicate ends) {
    bool isAwaited = false;
    {
        const MutexLock lock(m_loansLock);
        bool hasEnded = false;
        for (size_t index = 0; index < m_liveCount;) {
            if (ends(m_loans[index])) {
                // The last live loan fills the gap, and index stays put so that it is tested too:
                // ending A in [A, B, C] gives [C, B], and C is next. The swap leaves the ended
                // loan's fds vector in the spare slot for lendLocked to reuse.
                std::swap(m_loans[index], m_loans[--m_liveCount]);
                hasEnded = true;
            } else {
                ++index;
            }
        }
        isAwaited = hasEnded && m_waiters > 0;
    }
    if (isAwaited) {
        m_returned.notifyAll();
    }
}

bool Loans::isLent(std::span<const int32_t> fds) const {
    const MutexLock lock(m_loansLock);
    return isLentLocked(fds);
}

bool Loans::isLentLocked(std::span<const int32_t> fds) const {
    if (fds.empty()) {
        return false;
    }
    const std::span<const Loan> live = liveLocked();
    return std::any_of(live.begin(), live.end(), [&](const Loan& loan) {
        return std::find_first_of(loan.fds.begin(), loan.fds.end(), fds.begin(), fds.end()) != loan.fds.end();
    });
}

bool Loans::waitUntilReturned(std::span<const int32_t> fds, const std::atomic<bool>& keepWaiting) const {
    MutexLock lock(m_loansLock);
    // The table is checked before the flag, so images already returned give true even after a
    // stop.
    while (isLentLocked(fds)) {
        if (!keepWaiting) {
            return false;
        }
        // Counted under the lock that the wait releases, so whoever ends a loan next sees this
        // waiter and notifies.
        ++m_waiters;
        m_returned.wait(lock);
        --m_waiters;
    }
    return true;
}

// The caller clears its keepWaiting flag first; a waiter whose flag is still set and whose images
// are still lent goes back to sleep.
void Loans::stopWaits() {
    {
        // Taken so that no waiter is between its check of the flag and its wait.
        const MutexLock lock(m_loansLock);
    }
    m_returned.notifyAll();
}

}  // namespace qim
