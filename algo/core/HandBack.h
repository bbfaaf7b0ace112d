// The one way by which the framework's images go back to it.
#pragma once

#include <span>
#include <vector>

#include "algo/core/EntranceContext.h"
#include "algo/core/Loans.h"
#include "algo/core/PlatformHooks.h"

namespace qim {

// Unlocks, releases and announces what a request hands back: for final answers, flush answers, early
// releases and teardowns alike. Whoever answers a request has taken it out of PendingRequests and seen
// that none of its images is lent (see Loans); what goes back early is checked here, one image at a time,
// and whatever is still lent stays with its request until its answer.
class HandBack {
public:
    HandBack(const EntranceContext& context, const PlatformHooks& hooks, Loans& loans)
        : m_context(context), m_hooks(hooks), m_loans(loans) {}

    // Adds the fds of the request's images, for Loans.
    static void appendImagesOf(const Request& request, std::vector<int32_t>& fds);
    bool isLent(const Request& request) const;

    // A final answer's first half: every buffer is unlocked and released. The callback follows once the
    // node has done its last work on the images.
    void releaseAll(const RequestPtr& request) const;
    void answer(const Request& request, IAlgoEntrance::ResultStatus status) const;

    // A flush's answer: whatever is still locked is unlocked, and the request fails.
    void answerFlushed(const RequestPtr& request) const;

    // An input that the algorithm no longer needs, unless it is still lent or the request has none with this
    // fd. The caller announces what it releases.
    struct EarlyRelease {
        StreamBufferPtr input{};
        bool isLent = false;
    };
    EarlyRelease releaseInputLocked(const RequestPtr& request, int32_t fd) const REQUIRES(theRequestLock);
    void announceReleased(const Request& request, StreamBufferList released) const;

    // An output that the entrance has filled itself and never lent goes back as soon as it is full.
    static void releaseFilled(const StreamBufferPtr& output) { output->release(0); }

    // The codec has taken its own copy of the request's pictures, and the inputs go back to the camera long
    // before the request is answered: the request's own job works from the codec's copy from then on, which
    // is the adapter's part of compression. An input that anyone else borrows stays.
    void detachEncodedInputsLocked(const RequestPtr& request) const REQUIRES(theRequestLock);

    // Takes out and releases the buffers for which `unwanted` holds, at intake, before any of them has been
    // locked or lent. The caller announces them, if the framework is to hear of it.
    template <typename Predicate>
    StreamBufferList dropUnwanted(StreamBufferList& buffers, std::vector<bool>& marks,
                                  Predicate unwanted) const {
        StreamBufferList dropped;
        for (size_t i = 0; i < buffers.size();) {
            if (buffers[i] && unwanted(buffers[i])) {
                buffers[i]->release(0);
                dropped.push_back(removeBuffer(buffers, marks, i));
            } else {
                ++i;
            }
        }
        return dropped;
    }

    // What a teardown drops, once the adapter's client and the codec's have ended.
    void unlockDropped(const RequestList& dropped) const;

private:
    const EntranceContext& m_context;
    const PlatformHooks& m_hooks;
    Loans& m_loans;
};

}  // namespace qim
