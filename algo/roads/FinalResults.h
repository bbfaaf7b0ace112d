#pragma once

#include <atomic>

#include "algo/core/HandBack.h"
#include "algo/flows/Decoder.h"
#include "algo/flows/SuperMoonCapture.h"
#include "algo/roads/ResultMetaMerger.h"
#include "algo/utils/JpgPackUtil.h"

namespace qim {

// Ends the requests that a final result names: the node's last work on their images, then the completion
// callback. Runs on the result thread. A result whose requests have images on loan waits in its place, and
// so do those behind it, until every loan has ended; it holds the request lock only while it answers.
class FinalResults {
public:
    // `jpgPackUtil` is null on all nodes but the JPEG pack node.
    FinalResults(const EntranceContext& context, PendingRequests& pending, const Loans& loans,
                 const HandBack& handBack, SuperMoonCapture& superMoon, Decoder& decoder,
                 ResultMetaMerger& merger, JpgPackUtil* jpgPackUtil)
        : m_context(context),
          m_pending(pending),
          m_loans(loans),
          m_handBack(handBack),
          m_superMoon(superMoon),
          m_decoder(decoder),
          m_merger(merger),
          m_jpgPackUtil(jpgPackUtil) {}

    // Gives up waiting, and drops the result, once `keepWaiting` has turned false.
    void deliver(QIMResultInterface& result, const std::atomic<bool>& keepWaiting) EXCLUDES(theRequestLock);

private:
    // The images of the pending requests that the result names, in m_namedImages.
    void findImagesNamedLocked(const QIMResultInterface& result) REQUIRES(theRequestLock);
    // False, with nothing done, while an image of its requests is lent.
    bool answerIfReturnedLocked(const QIMResultInterface& result) REQUIRES(theRequestLock);
    void answerLocked(const QIMResultInterface& result) REQUIRES(theRequestLock);
    void complete(const RequestPtr& request, DAK_RESULT_TYPE type) REQUIRES(theRequestLock);
    void announce(const Request& request, DAK_RESULT_TYPE type) const;
    bool packJpeg(const Request& request) const;
    void logPackType(const Request& request) const;

    const EntranceContext& m_context;
    PendingRequests& m_pending;
    const Loans& m_loans;
    const HandBack& m_handBack;
    SuperMoonCapture& m_superMoon;
    Decoder& m_decoder;
    ResultMetaMerger& m_merger;
    JpgPackUtil* const m_jpgPackUtil;
    std::vector<int32_t> m_namedImages;  // The result thread's alone, and kept for its memory.
};

}  // namespace qim
