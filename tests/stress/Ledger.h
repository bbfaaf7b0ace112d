#pragma once

#include <atomic>
#include <memory>

#include "tests/support/Requests.h"

namespace qim::test {

// What one entrance owes. Each request is held to its Promise, and audited when its last holder lets it go.
class Ledger : public std::enable_shared_from_this<Ledger> {
public:
    struct Totals {
        std::atomic<uint64_t> succeeded = 0;
        std::atomic<uint64_t> failed = 0;
        std::atomic<uint64_t> refused = 0;
        std::atomic<uint64_t> droppedAtTeardown = 0;
        std::atomic<uint64_t> earlyReleases = 0;
        std::atomic<uint64_t> decoded = 0;
        std::atomic<int64_t> alive = 0;
    };

    // Which requests the entrance may drop without an answer, because it is ending.
    enum class Excuse { NONE, SURVIVORS_OF_A_FLUSH, ALL };

    explicit Ledger(Totals& totals) : m_totals(totals) {}

    // The pointer to submit. A request that is `due` must be answered without the help of a flush.
    std::shared_ptr<IAlgoEntrance::AlgoRequestData> enter(const Request& request, bool due);

    void excuse(Excuse excuse) { m_excuse = excuse; }

    int64_t dueCount() const { return m_due; }

private:
    void count(const IAlgoEntrance::AlgoResultData& completion, const Buffers& inputs,
               const Buffers& outputs);
    void auditUnanswered(const IAlgoEntrance::AlgoRequestData& request);

    Totals& m_totals;
    std::atomic<Excuse> m_excuse = Excuse::NONE;
    std::atomic<int64_t> m_due = 0;
};

}  // namespace qim::test
