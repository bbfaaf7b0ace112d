#include "algo/core/Loans.h"

#include <algorithm>

#include "algo/dak/FrameRecords.h"

namespace qim {
namespace {

void appendFds(const std::vector<DAKFrameBuffer>& frames, std::vector<int32_t>& fds) {
    for (const DAKFrameBuffer& frame : frames) {
        for (const int32_t fd : fdsOf(frame)) {
            if (fd >= 0) {
                fds.push_back(fd);
            }
        }
    }
}

bool names(const QIMResultInterface& result, uint64_t jobId) {
    return result.result.requestId == jobId ||
           std::any_of(result.frames.begin(), result.frames.end(),
                       [&](const QIMFrame& frame) { return frame.requestId == jobId; });
}

}  // namespace

Loans::Mark Loans::lendToAdapter(const QIMRequestInterface& job) {
    std::vector<int32_t> fds;
    fds.reserve(job.request.inputFrame.size() + job.request.outputFrame.size());
    appendFds(job.request.inputFrame, fds);
    appendFds(job.request.outputFrame, fds);
    const MutexLock lock(m_loansLock);
    return lendLocked(Borrower::ADAPTER, job.request.requestId, std::move(fds));
}

void Loans::lendMoreToAdapter(uint64_t jobId, std::span<const int32_t> fds) {
    const MutexLock lock(m_loansLock);
    // The newest job of that id is the one that asks.
    for (auto loan = m_loans.rbegin(); loan != m_loans.rend(); ++loan) {
        if (loan->borrower == Borrower::ADAPTER && loan->requestId == jobId) {
            loan->fds.insert(loan->fds.end(), fds.begin(), fds.end());
            return;
        }
    }
}

Loans::Mark Loans::lendToCodec(uint64_t requestId, int32_t fd, const void* client) {
    const MutexLock lock(m_loansLock);
    return lendLocked(Borrower::CODEC, requestId, {fd}, client);
}

Loans::Mark Loans::lendLocked(Borrower borrower, uint64_t requestId, std::vector<int32_t> fds,
                              const void* client) {
    const Mark mark = ++m_lastMark;
    m_loans.push_back({mark, borrower, requestId, std::move(fds), client});
    return mark;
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
        appendFds({frame.frame}, released);
    }
    endFdsOf([&](const Loan& loan) { return names(result, loan.requestId); }, released);
}

void Loans::endJobLoanOf(uint64_t jobId, std::span<const int32_t> fds) {
    endFdsOf([&](const Loan& loan) { return loan.requestId == jobId; }, fds);
}

template <typename Predicate>
void Loans::endFdsOf(Predicate isJob, std::span<const int32_t> fds) {
    {
        const MutexLock lock(m_loansLock);
        for (Loan& loan : m_loans) {
            if (loan.borrower != Borrower::ADAPTER || !isJob(loan)) {
                continue;
            }
            for (const int32_t fd : fds) {
                if (const auto lent = std::find(loan.fds.begin(), loan.fds.end(), fd);
                    lent != loan.fds.end()) {
                    loan.fds.erase(lent);
                }
            }
        }
    }
    m_returned.notifyAll();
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
    size_t ended = 0;
    {
        const MutexLock lock(m_loansLock);
        ended = std::erase_if(m_loans, ends);
    }
    if (ended > 0) {
        m_returned.notifyAll();
    }
}

bool Loans::isLent(std::span<const int32_t> fds) const {
    const MutexLock lock(m_loansLock);
    return isLentLocked(fds);
}

bool Loans::isLentLocked(std::span<const int32_t> fds) const {
    return std::any_of(m_loans.begin(), m_loans.end(), [&](const Loan& loan) {
        return std::find_first_of(loan.fds.begin(), loan.fds.end(), fds.begin(), fds.end()) != loan.fds.end();
    });
}

bool Loans::waitUntilReturned(std::span<const int32_t> fds, const std::atomic<bool>& keepWaiting) const {
    MutexLock lock(m_loansLock);
    while (isLentLocked(fds)) {
        if (!keepWaiting) {
            return false;
        }
        m_returned.wait(lock);
    }
    return true;
}

void Loans::stopWaits() {
    {
        // Taken so that no waiter is between its check of the flag and its wait.
        const MutexLock lock(m_loansLock);
    }
    m_returned.notifyAll();
}

}  // namespace qim
