#include "tests/stress/Ledger.h"

#include <gmock/gmock.h>

#include "tests/support/Promise.h"

namespace qim::test {

using RequestData = IAlgoEntrance::AlgoRequestData;

std::shared_ptr<RequestData> Ledger::enter(const Request& request, bool due) {
    const int64_t weight = due ? 1 : 0;
    m_due += weight;
    ++m_totals.alive;
    const auto promise = Promise::watch(request, [this, weight, inputs = request.inputs,
                                                  outputs = request.outputs](const Completion& completion) {
        count(completion, inputs, outputs);
        if (completion.status != IAlgoEntrance::STATUS_BUFFERS_RELEASED) {
            m_due -= weight;
        }
    });
    return {request.data.get(),
            [ledger = shared_from_this(), promise, weight, owner = request.data](RequestData* data) {
                EXPECT_THAT(promise->lockedImages(), testing::IsEmpty());
                promise->expectNothingAttachedLate();
                if (!promise->isAnswered()) {
                    ledger->auditUnanswered(*data);
                    ledger->m_due -= weight;
                }
                --ledger->m_totals.alive;
            }};
}

void Ledger::count(const Completion& completion, const Buffers& inputs, const Buffers& outputs) {
    if (completion.status == IAlgoEntrance::STATUS_BUFFERS_RELEASED) {
        m_totals.earlyReleases += completion.releasedBuffers.size();
        return;
    }
    if (completion.status == IAlgoEntrance::STATUS_FAILED) {
        ++m_totals.failed;
        return;
    }
    ++m_totals.succeeded;
    const bool wasEncoded = !inputs.empty() && !inputs.front()->getImageBuffer();
    if (wasEncoded) {
        ++m_totals.decoded;
        EXPECT_NE(outputs.front()->getImageBuffer(), nullptr)
            << "request " << completion.requestId << " succeeded without its picture";
    }
}

void Ledger::auditUnanswered(const RequestData& request) {
    // Only a request that was queued has been given lock marks.
    if (request.outputNeedLock.empty()) {
        ++m_totals.refused;
        return;
    }
    ++m_totals.droppedAtTeardown;
    const Excuse needed =
        request.requestKind == RequestData::SURVIVES_FLUSH ? Excuse::SURVIVORS_OF_A_FLUSH : Excuse::ALL;
    EXPECT_GE(m_excuse.load(), needed) << "request " << request.requestId << " was lost";
}

}  // namespace qim::test
