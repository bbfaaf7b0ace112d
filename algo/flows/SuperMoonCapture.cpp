// The life of a super-moon capture: its record, its thread, its results and its end.
#include "algo/flows/SuperMoonCapture.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "common/Log.h"
#include "common/ThreadPool.h"

namespace qim {
namespace {

RequestIds idsOf(const std::vector<QIMFrame>& frames) {
    RequestIds ids;
    for (const QIMFrame& frame : frames) {
        ids.push_back(frame.requestId);
    }
    return ids;
}

}  // namespace

SuperMoonCapture::SuperMoonCaptureInfo& SuperMoonCapture::openCaptureLocked(uint32_t cameraId) {
    // Requests join the open capture until the step returns to NO_CAPTURE. Each new capture gets
    // its own serial, which threads and plans keep instead of the reference, because that holds
    // only until the list changes.
    if (m_superMoonRequestStep == NO_CAPTURE) {
        m_superMoonCaptureInfos.push_back({.cameraId = cameraId, .serial = m_nextSerial++});
        m_superMoonRequestStep = OPENED;
    }
    return m_superMoonCaptureInfos.back();
}

SuperMoonCapture::Captures::iterator SuperMoonCapture::findLocked(uint64_t serial) {
    return std::find_if(m_superMoonCaptureInfos.begin(), m_superMoonCaptureInfos.end(),
                        [&](const SuperMoonCaptureInfo& capture) { return capture.serial == serial; });
}

// Only the last capture can be open. With serials 3 and 4 in the list, closing 3 leaves the step
// alone and closing 4 resets it.
void SuperMoonCapture::closeLocked(Captures::iterator capture) {
    // If any capture is open it is the last, and the step is its alone.
    if (capture + 1 == m_superMoonCaptureInfos.end()) {
        m_superMoonRequestStep = NO_CAPTURE;
    }
}

SuperMoonCapture::Captures::iterator SuperMoonCapture::dropLocked(Captures::iterator capture) {
    // The step must be settled before the erase, as closeLocked compares the iterator with the end
    // of the list. The wake-up lets a waiting final thread find its capture gone and leave.
    closeLocked(capture);
    m_superMoonCond.notifyAll();
    return m_superMoonCaptureInfos.erase(capture);
}

// The capture ends here, but a night request in the adapter is answered only by the adapter's result.
RequestIds SuperMoonCapture::breakLocked(Captures::iterator capture) {
    // With requests {10, 11, 12} and night 10 in the adapter, 11 and 12 are returned to be failed
    // and the capture stays on as BROKEN with {10}. While it is still gathering, all three are
    // returned and the capture is dropped. BROKEN is included so that breaking a capture twice
    // does not fail its night request.
    const bool isNightInAdapter = isOneOf(capture->phase, {Phase::NIGHT_IN_ADAPTER, Phase::BROKEN});
    const uint64_t night = capture->nightReqId.value_or(0);
    RequestIds failed;
    for (const uint64_t requestId : capture->requestIds) {
        if (!isNightInAdapter || requestId != night) {
            failed.push_back(requestId);
        }
    }
    if (!isNightInAdapter) {
        dropLocked(capture);
        return failed;
    }
    // The error results sent for the others are no final result of the capture's: only the night's counts.
    capture->phase = Phase::BROKEN;
    capture->requestIds = {night};
    capture->frameIds.clear();
    // A broken capture stays in the list but takes no more requests, so the next one opens a new
    // capture.
    closeLocked(capture);
    m_superMoonCond.notifyAll();
    return failed;
}

void SuperMoonCapture::noteNightRefused(uint64_t serial) {
    const MutexLock lock(m_superMoonLock);
    if (const auto capture = findLocked(serial); capture != m_superMoonCaptureInfos.end()) {
        // Must come before failCaptureLocked. If the phase still said that the night is in the
        // adapter, breakLocked would keep the capture for a result that a refused request never
        // gets.
        capture->phase = Phase::GATHERING;
    }
}

void SuperMoonCapture::failCaptureLocked(uint64_t serial, std::optional<uint64_t> broken) {
    RequestIds requestIds;
    {
        // The ids are collected under this lock and answered after its release, so no result is
        // sent while it is held. If the capture is already gone, only the broken request is left
        // to fail.
        const MutexLock lock(m_superMoonLock);
        if (const auto capture = findLocked(serial); capture != m_superMoonCaptureInfos.end()) {
            requestIds = breakLocked(capture);
        }
    }
    // The request that broke the capture may or may not have joined it. If 11 and 12 fail, a
    // broken 12 adds nothing and a broken 13 is added, so no request gets two errors.
    if (broken && !isOneOf(*broken, requestIds)) {
        requestIds.push_back(*broken);
    }
    for (const uint64_t requestId : requestIds) {
        m_pending.setOwnerLocked(requestId, AnswerOwner::RESULT);
        m_results.sendErrorResult(requestId);
    }
}

bool SuperMoonCapture::carryOut(Plan plan, const Request& request) {
    switch (plan.action) {
        case Plan::HOLD:
            break;
        case Plan::SUBMIT_NIGHT:
            if (!m_submitter.trySubmit(plan.adapterRequest)) {
                QIM_LOGE("dak submit fail");
                // The final request depends on the first night, so its refusal fails the whole
                // capture. A later night that is refused fails alone.
                if (plan.isFirstNight) {
                    noteNightRefused(plan.serial);
                    failCaptureLocked(plan.serial);
                } else {
                    m_results.sendErrorResult(request.requestId);
                }
            }
            break;
        case Plan::START_FINAL:
            startFinalThread(std::move(plan));
            break;
        case Plan::FAIL_REQUEST:
            m_results.sendErrorResult(request.requestId);
            break;
        case Plan::FAIL_CAPTURE:
            QIM_LOGE("request(%d) super moon capture has no night output", request.requestId);
            failCaptureLocked(plan.serial);
            break;
        case Plan::FAIL_INVALID:
            failCaptureLocked(plan.serial, request.requestId);
            return false;
    }
    return true;
}

void SuperMoonCapture::startFinalThread(Plan plan) {
    const uint64_t serial = plan.serial;
    std::future<void> ended = ThreadPool::detach(
        "V_superMoonReq", [this, serial, request = std::move(plan.adapterRequest)]() mutable {
            superMoonRequestThread(std::move(request), serial);
        });
    const MutexLock lock(m_superMoonLock);
    // Polls without blocking and removes the threads that have ended, so the list does not grow
    // with every capture.
    std::erase_if(m_threads, [](const FinalThread& thread) {
        return thread.ended.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    m_threads.push_back({serial, std::move(ended)});
}

void SuperMoonCapture::superMoonRequestThread(QIMRequestInterface adapterRequest, uint64_t serial) {
    Admission admission = Admission::WAIT;
    Loans::Mark loan = 0;
    // Waiting and admission are separate steps because admission needs the request lock, and
    // sleeping with that lock held would block everyone else. In between, a flush may begin, and
    // WAIT then sends the thread back to sleep.
    while (admission == Admission::WAIT) {
        admission =
            waitForNightResult(serial) ? admitFinalSubmit(serial, adapterRequest, loan) : Admission::ABORTED;
    }
    // The capture was dropped or broken elsewhere, and its requests are answered there, so nothing
    // is sent here.
    if (admission == Admission::ABORTED) {
        QIM_LOGD("abort super moon request thread req:%llu", asLlu(adapterRequest.request.requestId));
        return;
    }
    if (admission == Admission::BROKEN) {
        // Admission has already cut the capture's ids down to those still pending, so only they
        // receive an error.
        const RequestLock lock(m_pending);
        failCaptureLocked(serial);
        return;
    }
    // A flush waits for the submit to end, so that it finds the capture either in the adapter or failed.
    if (!m_submitter.trySubmitLent(adapterRequest, loan, m_pending)) {
        QIM_LOGE("dak submit fail");
        const RequestLock lock(m_pending);
        failCaptureLocked(serial);
    }
    // Matches the count raised on admission, which is why the early returns above skip it. It
    // comes after the failure handling, so a flush waiting in holdFinalSubmits goes on only when
    // the outcome is settled.
    endFinalSubmit();
}

bool SuperMoonCapture::waitForNightResult(uint64_t serial) {
    MutexLock lock(m_superMoonLock);
    // The capture is looked up again after each wake-up, because the wait releases the lock and
    // the list may have changed. A dropped or broken capture ends the wait even during a flush.
    for (auto capture = findLocked(serial);
         capture != m_superMoonCaptureInfos.end() && capture->phase != Phase::BROKEN;
         capture = findLocked(serial)) {
        if (capture->phase == Phase::NIGHT_READY && !m_isFlushing) {
            return true;
        }
        m_superMoonCond.wait(lock);
    }
    return false;
}

// The images that the final request names belong to the capture's requests: it goes out only while all of
// them still wait for their answer, and no flush is under way that could answer them.
SuperMoonCapture::Admission SuperMoonCapture::admitFinalSubmit(uint64_t serial,
                                                               const QIMRequestInterface& adapterRequest,
                                                               Loans::Mark& loan) {
    // The request lock is taken before m_superMoonLock, as in failCaptureLocked. The opposite
    // order could deadlock the two.
    const RequestLock requestLock(m_pending);
    const MutexLock lock(m_superMoonLock);
    const auto capture = findLocked(serial);
    if (capture == m_superMoonCaptureInfos.end() || capture->phase == Phase::BROKEN) {
        return Admission::ABORTED;
    }
    if (capture->phase != Phase::NIGHT_READY || m_isFlushing) {
        return Admission::WAIT;
    }
    // One that has been answered is left out of the capture's failure.
    RequestIds stillPending;
    for (const uint64_t requestId : capture->requestIds) {
        if (m_pending.findLocked(requestId)) {
            stillPending.push_back(requestId);
        } else {
            QIM_LOGE("req:%llu of a super moon capture was answered before its final request",
                     asLlu(requestId));
        }
    }
    // With requests {10, 11, 12} of which 11 has been answered, two ids remain against three, so
    // the capture is refused and only 10 and 12 are failed.
    if (stillPending.size() != capture->requestIds.size()) {
        capture->requestIds = std::move(stillPending);
        return Admission::BROKEN;
    }
    // Counted under the same lock as the check of m_isFlushing. A flush therefore either sees this
    // submit and waits for it, or has set its flag first and keeps it out.
    ++m_finalSubmits;
    capture->phase = Phase::FINAL_IN_ADAPTER;
    loan = m_submitter.lendLocked(adapterRequest);
    return Admission::SUBMIT;
}

void SuperMoonCapture::endFinalSubmit() {
    {
        const MutexLock lock(m_superMoonLock);
        --m_finalSubmits;
    }
    m_superMoonCond.notifyAll();
}

void SuperMoonCapture::holdFinalSubmits() {
    MutexLock lock(m_superMoonLock);
    // Set before the wait, so that no new submit can start while the running ones finish. The
    // caller must not hold the request lock: a submit that fails needs it before it can lower the
    // count.
    m_isFlushing = true;
    while (m_finalSubmits > 0) {
        m_superMoonCond.wait(lock);
    }
}

void SuperMoonCapture::resumeFinalSubmits() {
    {
        const MutexLock lock(m_superMoonLock);
        // Has to follow each holdFinalSubmits. Until then, a final thread whose night is ready
        // keeps waiting.
        m_isFlushing = false;
    }
    m_superMoonCond.notifyAll();
}

void SuperMoonCapture::processSuperMoonResult(QIMResultInterface& result) {
    if (result.frames.empty()) {
        QIM_LOGW("ignore super moon result without frame resultType:%d", result.result.resultType);
        return;
    }
    const uint64_t requestId = result.frames.front().requestId;
    const MutexLock lock(m_superMoonLock);
    for (auto capture = m_superMoonCaptureInfos.begin(); capture != m_superMoonCaptureInfos.end();
         ++capture) {
        // The first frame decides which capture the result belongs to. An unset id equals no
        // number, so a capture without a night or final request never matches on it, and a result
        // that matches no capture passes through unchanged.
        if (capture->nightReqId == requestId) {
            takeNightResultLocked(capture, result);
            return;
        }
        if (capture->finalReqId == requestId && capture->phase != Phase::BROKEN) {
            takeFinalResultLocked(capture, result);
            return;
        }
    }
}

void SuperMoonCapture::takeNightResultLocked(Captures::iterator capture, QIMResultInterface& result) {
    if (capture->phase == Phase::BROKEN) {
        // The rest of the capture has failed already; the night request fails with it, now that it may.
        result.result.resultType = DAK_RESULT_TYPE_ERROR;
        handToResultLocked(result);
        dropLocked(capture);
        QIM_LOGD("process super moon night capture result of a failed capture");
        return;
    }
    if (isOneOf(capture->phase, {Phase::NIGHT_READY, Phase::FINAL_IN_ADAPTER})) {
        // Once the night has succeeded its request is answered with the capture, so whatever the adapter
        // says of it later is only one more night result.
        result.frames.clear();
        return;
    }
    const RequestIds named = idsOf(result.frames);
    if (result.result.resultType == DAK_RESULT_TYPE_ERROR) {
        // An error of the night ends the whole capture, so the result is widened to name each of
        // its requests once. With requests {10, 11, 12} and a frame for 10, frames for 11 and 12
        // are added.
        for (const uint64_t requestId : capture->requestIds) {
            if (!isOneOf(requestId, named)) {
                result.frames.push_back({.requestId = requestId});
            }
        }
        handToResultLocked(result);
        dropLocked(capture);
        QIM_LOGD("process super moon night capture result error abort");
        return;
    }
    // The night's requests are not answered yet. Their ids are parked in frameIds, and the emptied
    // frames leave this result naming no request. If the night named 10 and the final result names
    // 12, takeFinalResultLocked later answers both.
    capture->frameIds.insert(capture->frameIds.end(), named.begin(), named.end());
    result.frames.clear();
    capture->phase = Phase::NIGHT_READY;
    QIM_LOGD("process super moon night capture result, number of inflight super moon requests %zu",
             m_superMoonCaptureInfos.size());
    // Wakes the final thread, which sleeps in waitForNightResult until the phase is NIGHT_READY.
    m_superMoonCond.notifyAll();
}

void SuperMoonCapture::takeFinalResultLocked(Captures::iterator capture, QIMResultInterface& result) {
    RequestIds requestIds = idsOf(result.frames);
    requestIds.insert(requestIds.end(), capture->frameIds.begin(), capture->frameIds.end());
    // The frames are rebuilt in ascending order of id, since the parked ids were appended after
    // those of the final result.
    std::sort(requestIds.begin(), requestIds.end());
    result.frames.clear();
    for (const uint64_t requestId : requestIds) {
        result.frames.push_back({.requestId = requestId});
    }
    handToResultLocked(result);
    dropLocked(capture);
    QIM_LOGD("process super moon capture result, number of inflight super moon requests %zu",
             m_superMoonCaptureInfos.size());
}

void SuperMoonCapture::handToResultLocked(const QIMResultInterface& result) {
    for (const QIMFrame& frame : result.frames) {
        m_pending.setOwnerLocked(frame.requestId, AnswerOwner::RESULT);
    }
}

void SuperMoonCapture::abortSuperMoonThreadIfNeeded(const RequestIds& flushed) {
    const auto isFlushed = [&](uint64_t requestId) { return isOneOf(requestId, flushed); };
    {
        const MutexLock lock(m_superMoonLock);
        for (auto capture = m_superMoonCaptureInfos.begin(); capture != m_superMoonCaptureInfos.end();) {
            const RequestIds& ids = capture->requestIds;
            // none_of is true for an empty list, so without the first check a capture with no
            // requests left would count as untouched and stay.
            const bool isUntouched = !ids.empty() && std::none_of(ids.begin(), ids.end(), isFlushed);
            // A final request in the adapter that survives the flush answers the capture with its result,
            // whatever the flush takes of the rest.
            const bool isLeftToItsFinalResult =
                capture->phase == Phase::FINAL_IN_ADAPTER && !isFlushed(*capture->finalReqId);
            if (isUntouched || isLeftToItsFinalResult) {
                ++capture;
                continue;
            }
            if (capture->finalReqId && capture->phase != Phase::BROKEN && isFlushed(*capture->finalReqId)) {
                QIM_LOGD("flush abort super moon thread req:%u", asInt(*capture->finalReqId));
            }
            // A night request that survives the flush is answered by its own result.
            const bool keepsItsNight =
                capture->phase == Phase::NIGHT_IN_ADAPTER && !isFlushed(capture->nightReqId.value_or(0));
            // In this phase breakLocked does not erase the capture, so the iterator remains valid
            // and is moved on by hand. dropLocked does erase, and returns the next position
            // instead.
            if (keepsItsNight) {
                breakLocked(capture);
                ++capture;
            } else {
                capture = dropLocked(capture);
            }
        }
    }
    // Called after the lock is released, because the threads need it to notice that their capture
    // is gone.
    waitForThreadsOfDroppedCaptures();
}

void SuperMoonCapture::flushLocked() {
    const auto isAnswered = [&](uint64_t requestId) {
        // The lock analysis does not carry the caller's lock into a lambda, so it is told here.
        assumeRequestLockHeld();
        return !m_pending.findLocked(requestId);
    };
    const MutexLock lock(m_superMoonLock);
    for (SuperMoonCaptureInfo& capture : m_superMoonCaptureInfos) {
        // Only these captures are trimmed, so that the final result does not name requests already
        // answered. In other phases the ids stay, because admitFinalSubmit recognises a damaged
        // capture by an answered id that is still listed.
        if (capture.phase == Phase::FINAL_IN_ADAPTER) {
            std::erase_if(capture.requestIds, isAnswered);
            std::erase_if(capture.frameIds, isAnswered);
        }
    }
}

bool SuperMoonCapture::holds(uint64_t requestId) {
    const MutexLock lock(m_superMoonLock);
    return std::any_of(
        m_superMoonCaptureInfos.begin(), m_superMoonCaptureInfos.end(),
        [&](const SuperMoonCaptureInfo& capture) { return isOneOf(requestId, capture.requestIds); });
}

// Drops the captures without sending anything for their requests, then waits until their final
// threads have ended.
void SuperMoonCapture::abortAll() {
    {
        const MutexLock lock(m_superMoonLock);
        while (!m_superMoonCaptureInfos.empty()) {
            dropLocked(m_superMoonCaptureInfos.begin());
        }
    }
    waitForThreadsOfDroppedCaptures();
}

void SuperMoonCapture::waitForThreadsOfDroppedCaptures() {
    std::vector<FinalThread> ending;
    {
        const MutexLock lock(m_superMoonLock);
        // The loop walks the old list, moved out of m_threads, so threads of living captures can
        // be put back into m_threads meanwhile.
        for (FinalThread& thread : std::exchange(m_threads, {})) {
            const bool isDropped = findLocked(thread.serial) == m_superMoonCaptureInfos.end();
            (isDropped ? ending : m_threads).push_back(std::move(thread));
        }
    }
    // Waits without a time limit and outside the lock. The caller must hold neither this lock nor
    // the request lock, since an ending thread may still need both.
    for (const FinalThread& thread : ending) {
        thread.ended.wait();
    }
}

}  // namespace qim
