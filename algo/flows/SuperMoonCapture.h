#pragma once

#include <future>
#include <optional>

#include "algo/core/HandBack.h"
#include "algo/core/Submitter.h"
#include "algo/dak/FrameRecords.h"

namespace qim {

// A super-moon capture comes as two or four requests. The first, the night request, goes to the adapter
// at once. The last is submitted, by a thread of the capture's own, when the night result has arrived: it
// builds on the night output. Its result then answers every request of the capture.
//
// The final request carries images of every request of its capture; they are lent to the adapter with it,
// and the capture's thread submits it only while every request of the capture still waits for its answer.
class SuperMoonCapture {
public:
    SuperMoonCapture(EntranceContext& context, PendingRequests& pending, const HandBack& handBack,
                     const Submitter& submitter, const ResultSender& results)
        : m_context(context),
          m_pending(pending),
          m_handBack(handBack),
          m_submitter(submitter),
          m_results(results) {}

    // Request thread. False when the request lacks an image, which fails its whole capture.
    bool processSuperMoonMCRequest(Request& request) REQUIRES(theRequestLock);
    bool processSuperMoonSCRequest(Request& request) REQUIRES(theRequestLock);

    // Result thread, for every final result: rewrites its frames to name the requests that it ends.
    void processSuperMoonResult(QIMResultInterface& result) REQUIRES(theRequestLock);

    // Drops the captures that a flush is about to cut into, and returns when none of their threads is
    // left. The flush then fails the requests that no capture holds any more: all of them, but for a night
    // request that the adapter still has, which a broken capture keeps until its result. A capture whose
    // final request the adapter has, and which survives the flush, is left to that request's result.
    void abortSuperMoonThreadIfNeeded(const RequestIds& flushed) EXCLUDES(theRequestLock);

    // After a flush has taken its requests: a capture that is left to its final result answers only those
    // still pending, for the others have had their one answer.
    void flushLocked() REQUIRES(theRequestLock);

    // Whether a capture is still to answer the request.
    bool holds(uint64_t requestId) EXCLUDES(m_superMoonLock);

    // Around a flush: no final request goes to the adapter meanwhile, so that none follows the flush's
    // orders to the adapter. The first returns once no thread is inside its submit call.
    void holdFinalSubmits() EXCLUDES(theRequestLock);
    void resumeFinalSubmits();

    // The same for all captures, when the entrance ends.
    void abortAll() EXCLUDES(theRequestLock);

private:
    // The request that the open capture took last.
    enum Step : int32_t {
        NO_CAPTURE = -1,
        OPENED = 0,
        NIGHT = 1,
        SECOND = 2,  // The final request of a single capture.
        THIRD = 3,
        FOURTH = 4,  // The final request of a multi-capture.
    };

    // Where a capture stands with the adapter, which has at most one of its requests: the night one, and
    // later the final one.
    enum class Phase : uint8_t {
        GATHERING,         // The night request has not gone out, or was refused.
        NIGHT_IN_ADAPTER,  // From before its submit call, inside which the adapter may answer.
        NIGHT_READY,       // The night result has come: the final request may go out.
        // The final request has gone out, from before its submit call: its result answers the capture.
        FINAL_IN_ADAPTER,
        // The capture has failed while the adapter has its night request, whose result answers that
        // request alone.
        BROKEN,
    };

    struct SuperMoonCaptureInfo {
        Frames inputFrames{};
        Frames finalInputFrames{};
        Frames nightOutputFrames{};  // Of the first night request.
        RequestIds frameIds{};       // What the final result answers beside its own frames.
        Phase phase = Phase::GATHERING;
        std::optional<uint64_t> nightReqId{};
        std::optional<uint64_t> finalReqId{};
        uint32_t cameraId = 0;
        // The requests that the capture answers. A repeated night request is answered by its own result.
        RequestIds requestIds{};
        uint64_t serial = 0;
    };
    using Captures = std::vector<SuperMoonCaptureInfo>;

    // What is left to do for a request once m_superMoonLock is released.
    struct Plan {
        enum Action { HOLD, SUBMIT_NIGHT, START_FINAL, FAIL_REQUEST, FAIL_CAPTURE, FAIL_INVALID } action;
        uint64_t serial;
        QIMRequestInterface adapterRequest{};
        bool isFirstNight = false;
    };

    // What the thread of a capture may do once its night result is there.
    enum class Admission { SUBMIT, WAIT, ABORTED, BROKEN };

    struct FinalThread {
        uint64_t serial;
        std::future<void> ended;
    };

    SuperMoonCaptureInfo& openCaptureLocked(uint32_t cameraId) REQUIRES(m_superMoonLock);
    Plan planMultiCapture(const Request& request) REQUIRES(theRequestLock);
    Step advanceMultiCaptureLocked(SuperMoonCaptureInfo& capture, const Request& request)
        REQUIRES(m_superMoonLock);
    Plan planSingleCapture(Request& request, std::optional<StreamBufferList>& dropped)
        REQUIRES(theRequestLock);
    Step advanceSingleCaptureLocked(SuperMoonCaptureInfo& capture, Request& request,
                                    std::optional<StreamBufferList>& dropped) REQUIRES(m_superMoonLock);
    void joinLocked(SuperMoonCaptureInfo& capture, const Request& request, Step step)
        REQUIRES(theRequestLock, m_superMoonLock);
    Plan planNight(SuperMoonCaptureInfo& capture, const Request& request, const Frames& outputs) const
        REQUIRES(theRequestLock, m_superMoonLock);
    Plan planFinalLocked(const SuperMoonCaptureInfo& capture, const Request& request, const Frames& inputs,
                         const Frames& outputs) REQUIRES(theRequestLock, m_superMoonLock);
    Plan makePlan(Plan::Action action, const SuperMoonCaptureInfo& capture, const Request& request) const
        REQUIRES(theRequestLock);
    bool carryOut(Plan plan, const Request& request) REQUIRES(theRequestLock);

    void startFinalThread(Plan plan);
    void superMoonRequestThread(QIMRequestInterface adapterRequest, uint64_t serial);
    bool waitForNightResult(uint64_t serial);
    Admission admitFinalSubmit(uint64_t serial, const QIMRequestInterface& adapterRequest, Loans::Mark& loan)
        EXCLUDES(theRequestLock);
    void endFinalSubmit();
    void waitForThreadsOfDroppedCaptures();

    void takeNightResultLocked(Captures::iterator capture, QIMResultInterface& result)
        REQUIRES(theRequestLock, m_superMoonLock);
    void takeFinalResultLocked(Captures::iterator capture, QIMResultInterface& result)
        REQUIRES(theRequestLock, m_superMoonLock);
    // The requests that the result names are its to answer from now on.
    void handToResultLocked(const QIMResultInterface& result) REQUIRES(theRequestLock);

    Captures::iterator findLocked(uint64_t serial) REQUIRES(m_superMoonLock);
    void closeLocked(Captures::iterator capture) REQUIRES(m_superMoonLock);
    Captures::iterator dropLocked(Captures::iterator capture) REQUIRES(m_superMoonLock);
    RequestIds breakLocked(Captures::iterator capture) REQUIRES(m_superMoonLock);
    void noteNightRefused(uint64_t serial) EXCLUDES(m_superMoonLock);
    // Fails the requests of the capture that the adapter does not have, and `broken` with them.
    void failCaptureLocked(uint64_t serial, std::optional<uint64_t> broken = std::nullopt)
        REQUIRES(theRequestLock) EXCLUDES(m_superMoonLock);

    EntranceContext& m_context;
    PendingRequests& m_pending;
    const HandBack& m_handBack;
    const Submitter& m_submitter;
    const ResultSender& m_results;

    // Taken inside the request lock. Neither the adapter nor the result callable is called under it.
    Mutex m_superMoonLock;
    Condition m_superMoonCond;
    Step m_superMoonRequestStep GUARDED_BY(m_superMoonLock) = NO_CAPTURE;
    // The open capture is the last. A thread whose capture is no longer here has been aborted.
    Captures m_superMoonCaptureInfos GUARDED_BY(m_superMoonLock);
    std::vector<FinalThread> m_threads GUARDED_BY(m_superMoonLock);
    uint64_t m_nextSerial GUARDED_BY(m_superMoonLock) = 0;
    bool m_isFlushing GUARDED_BY(m_superMoonLock) = false;
    uint32_t m_finalSubmits GUARDED_BY(m_superMoonLock) = 0;  // Threads inside their submit call.
};

}  // namespace qim
