#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/stress/HandedBack.h"
#include "tests/stress/Teardowns.h"
#include "tests/support/Requests.h"

namespace qim::test {

// What one entrance owes. Each request is held to its Promise and to what processRequest said of it, and
// audited once both the framework and the entrance are done with it.
class Ledger : public std::enable_shared_from_this<Ledger> {
public:
    struct Totals {
        std::atomic<uint64_t> succeeded = 0;
        std::atomic<uint64_t> failed = 0;
        std::atomic<uint64_t> refused = 0;
        std::atomic<uint64_t> earlyReleases = 0;
        std::atomic<uint64_t> decoded = 0;
        std::atomic<int64_t> alive = 0;
    };

    // What all entrances share.
    struct Books {
        Totals totals;
        Teardowns teardowns;
        HandedBack handedBack;
    };

    using RequestPtr = std::shared_ptr<IAlgoEntrance::AlgoRequestData>;

    Ledger(Books& books, uint32_t cameraId, GRAPH_NODE_ID node)
        : m_books(books), m_cameraId(cameraId), m_node(node) {}

    // Hands `process` the pointer to submit. A request that is `due` must be answered without the help of a
    // flush, if it is accepted. One that `blocks` may never be, and the results of its entrance keep their
    // order, so while it is unanswered a result that waits for its images holds up those behind it.
    // `process` says whether it was accepted.
    void submit(const Request& request, bool due, bool blocks,
                const std::function<bool(RequestPtr)>& process);

    // The entrance is ending, and may drop what it has not answered, if it says so.
    void retire() { m_retired = true; }

    int64_t dueCount() const { return m_due; }
    // Those that are due and unanswered, for a failure to name.
    std::string describeDue() const EXCLUDES(m_dueLock);
    int64_t blockerCount() const { return m_blockers; }

    // The accepted and unanswered requests that a flush must answer, partner bursts among them: all but
    // those that survive it.
    std::vector<uint32_t> owedByAFlush() const EXCLUDES(m_dueLock);
    // Those of `owed` that are still unanswered, for a failure to name; empty when there are none.
    std::string describeUnanswered(const std::vector<uint32_t>& owed) const EXCLUDES(m_dueLock);
    // The requests that the adapter forgets and that are still unanswered, and whether any of those is.
    std::vector<uint32_t> unansweredBlockers() const EXCLUDES(m_dueLock);
    bool isAnyUnanswered(const std::vector<uint32_t>& blockers) const EXCLUDES(m_dueLock);

private:
    struct Account;

    void count(const IAlgoEntrance::AlgoResultData& completion, const Buffers& inputs,
               const Buffers& outputs);
    void handBack(Account& account, const IAlgoEntrance::AlgoResultData& completion);
    void handBack(Account& account, const host::HostStreamBufferPtr& buffer, const std::string& place,
                  HandedBack::Answer answer);
    void settle(Account& account);
    void close(Account& account);
    void audit(const Account& account);

    Books& m_books;
    Totals& m_totals = m_books.totals;
    const uint32_t m_cameraId;
    const GRAPH_NODE_ID m_node;
    std::atomic<bool> m_retired = false;
    std::atomic<int64_t> m_due = 0;
    mutable Mutex m_dueLock;
    std::set<const Account*> m_dueAccounts GUARDED_BY(m_dueLock);
    std::set<uint32_t> m_owedByAFlush GUARDED_BY(m_dueLock);
    std::set<uint32_t> m_unansweredBlockers GUARDED_BY(m_dueLock);
    std::atomic<int64_t> m_blockers = 0;
};

}  // namespace qim::test
