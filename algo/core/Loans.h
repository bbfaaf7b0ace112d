// What the entrance has lent out of the framework's images.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "algo/core/PendingRequests.h"
#include "algo/dak/DakInterface.h"
#include "common/Mutex.h"

namespace qim {

// Every image that leaves the entrance is a loan: each job to the adapter lends what it names, and each
// encode lends its input to the codec. An image goes back to the framework only once no loan of it is open.
//
// A loan is taken where the image leaves, from what the job itself carries, and ends only on what the
// borrower reports: the job's final result, its early release of an input, a flush or abort of it that has
// returned, its client's end (an owner's end of a shared client ends the sharers' jobs too), or the codec's
// report on that input. The codec's report that an encode is done also ends the adapter job's loan of each
// of the request's inputs but a SAT stream's, for on a compressing node the job works from the codec's copy
// from then on. An encode error of one request ends the codec's loan alone; a fatal error of the codec ends
// nothing until its client has been flushed or let go. Images are known by their fds, which are the
// framework's and stay open for as long as it has lent them to us.
//
// Any thread. Nothing is called under m_loansLock.
class Loans {
public:
    // Loans are numbered in the order they are taken; an order that covers all loans of its borrower ends
    // those up to the mark taken before it was sent.
    using Mark = uint64_t;

    // Before the submit call, for the adapter may answer inside it.
    Mark lendToAdapter(const QIMRequestInterface& job) EXCLUDES(m_loansLock);
    // The adapter has asked for an output of a job it already has.
    void lendMoreToAdapter(uint64_t jobId, std::span<const int32_t> fds) EXCLUDES(m_loansLock);
    // `client` is the codec client that takes the input.
    Mark lendToCodec(uint64_t requestId, int32_t fd, const void* client) EXCLUDES(m_loansLock);
    // The borrower refused it.
    void cancel(Mark loan) EXCLUDES(m_loansLock);

    // A result from the adapter: a final one ends the jobs that it names, and a release of inputs ends the
    // loans of those inputs to its job.
    void noteAdapterResult(const QIMResultInterface& result) EXCLUDES(m_loansLock);
    void endCodecLoan(uint64_t requestId) EXCLUDES(m_loansLock);

    Mark mark() const EXCLUDES(m_loansLock);
    // The mark for an order that covers all of the adapter's jobs. Submits to the adapter are made under the
    // request lock, so every job up to a mark taken under it is in the adapter, not on its way, when the
    // order goes out; one that reached the adapter after the order would not be covered by it. The one
    // submit made outside the lock, super-moon's final request, is kept out of a flush's orders.
    Mark markLocked() const REQUIRES(theRequestLock) EXCLUDES(m_loansLock) { return mark(); }
    void endAdapterLoansUpTo(Mark mark) EXCLUDES(m_loansLock);
    // The client has been taken away, so that nothing more is given to it, and flushed after.
    void endCodecLoansOf(const void* client) EXCLUDES(m_loansLock);

    // The adapter's job of this id no longer reads these images.
    void endJobLoanOf(uint64_t jobId, std::span<const int32_t> fds) EXCLUDES(m_loansLock);

    bool isLent(std::span<const int32_t> fds) const EXCLUDES(m_loansLock);

    // Returns once none of the fds is lent, true, or once `keepWaiting` has turned false and stopWaits()
    // has been called, false.
    bool waitUntilReturned(std::span<const int32_t> fds, const std::atomic<bool>& keepWaiting) const
        EXCLUDES(m_loansLock);
    void stopWaits() EXCLUDES(m_loansLock);

private:
    enum class Borrower : uint8_t { ADAPTER, CODEC };

    struct Loan {
        Mark mark = 0;
        Borrower borrower = Borrower::ADAPTER;
        uint64_t requestId = 0;  // The job's, or the encoded request's.
        std::vector<int32_t> fds;
        const void* client = nullptr;  // The codec's.
    };

    // A new loan, whose fds are still to be added.
    Loan& lendLocked(Borrower borrower, uint64_t requestId, const void* client = nullptr)
        REQUIRES(m_loansLock);
    std::span<Loan> liveLocked() REQUIRES(m_loansLock) { return {m_loans.data(), m_liveCount}; }
    std::span<const Loan> liveLocked() const REQUIRES(m_loansLock) { return {m_loans.data(), m_liveCount}; }
    bool isLentLocked(std::span<const int32_t> fds) const REQUIRES(m_loansLock);
    // Ends the loans of these fds to the jobs that `isJob` picks.
    template <typename Predicate>
    void endFdsOf(Predicate isJob, std::span<const int32_t> fds) EXCLUDES(m_loansLock);
    // Ends what `ends` picks, and wakes the waiters if anything ended.
    template <typename Predicate>
    void endIf(Predicate ends) EXCLUDES(m_loansLock);

    mutable Mutex m_loansLock;
    mutable Condition m_returned;
    // Few at a time. Those past m_liveCount have ended, and are kept for their memory, so that a loan
    // allocates nothing once the entrance has warmed up.
    std::vector<Loan> m_loans GUARDED_BY(m_loansLock);
    size_t m_liveCount GUARDED_BY(m_loansLock) = 0;
    Mark m_lastMark GUARDED_BY(m_loansLock) = 0;
    mutable uint32_t m_waiters GUARDED_BY(m_loansLock) = 0;
};

}  // namespace qim
