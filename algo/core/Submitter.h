#pragma once

#include "algo/core/EntranceContext.h"
#include "algo/core/Loans.h"
#include "algo/core/ResultSender.h"
#include "algo/dak/DakClient.h"

namespace qim {

// What every road does on the way from a framework request to the adapter's processing request.
class Submitter {
public:
    Submitter(EntranceContext& context, const DakClient& dak, const ResultSender& results, Loans& loans)
        : m_context(context), m_dak(dak), m_results(results), m_loans(loans) {}

    // Whether a buffer has a stream and an image with memory. Logs an error when it has not.
    bool checkInput(const Request& request, const StreamBufferPtr& input) const;
    bool checkOutput(const Request& request, const StreamBufferPtr& output) const;
    bool checkInputs(const Request& request) const;
    bool checkOutputs(const Request& request) const;

    // The same for an output that may still get its image later.
    bool checkLateOutput(const Request& request, const StreamBufferPtr& output) const;

    // Everything but the frames, the algorithm names and the physical cameras' metadata.
    QIMRequestInterface makeProcessRequest(const Request& request, DAK_REQUEST_TYPE type) const;

    // Appends the characteristics of the request's first physical camera. False, with an error line, when
    // it names none.
    bool addStaticMetadata(const Request& request, QIMRequestInterface& adapterRequest) const
        REQUIRES(theRequestLock);

    // A request that the adapter refuses gets an error result. Every submit lends the adapter the images
    // that the request names, until it reports on them.
    void submit(QIMRequestInterface& adapterRequest) const REQUIRES(theRequestLock);

    // For flows that answer a refusal in their own way. True when the request was accepted.
    bool trySubmit(QIMRequestInterface& adapterRequest) const REQUIRES(theRequestLock);

    // The same from a thread of the flow's own, in two halves: the loan is taken while the request lock
    // shows that the images are still the requests' to lend. The call is made outside the lock, so the flow
    // has to keep the flush's orders to the adapter from going out while it is under way.
    Loans::Mark lendLocked(const QIMRequestInterface& adapterRequest) const REQUIRES(theRequestLock) {
        return m_loans.lendToAdapter(adapterRequest);
    }
    bool trySubmitLent(QIMRequestInterface& adapterRequest, Loans::Mark loan, PendingRequests& pending) const
        EXCLUDES(theRequestLock);

private:
    EntranceContext& m_context;
    const DakClient& m_dak;
    const ResultSender& m_results;
    Loans& m_loans;
};

}  // namespace qim
