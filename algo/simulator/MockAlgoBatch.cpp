/*
 * Simulates an algorithm that works on batches: requests gather in a step until their input frames
 * reach the step's target, and then one final result answers them all. For each request,
 * prepareLocked() has to run before collectLocked(), and that before takeDueResultsLocked(), since
 * the later two use the targets without checking for them. The batch moves through its targets
 * step by step and reads new ones after the last.
 */
#include "algo/simulator/MockAlgoBatch.h"

#include <utility>

#include "common/Log.h"

namespace qim {

void MockAlgoBatch::prepareLocked() {
    // The flush command goes to the adapter, so the simulator learns of a flush only here.
    if (const uint64_t flushes = m_pending.flushCountLocked(); flushes != m_flushesSeen) {
        m_flushesSeen = flushes;
        std::erase_if(m_step, [](const Collected& request) { return !request.survivesFlush; });
        // If some requests survive the flush, the batch goes on with its present targets and step;
        // only an emptied step starts over.
        if (m_step.empty()) {
            m_targets.reset();
        }
    }
    if (!m_targets) {
        m_targets = readBatchTargets(m_nodeId, m_isSuperMoonMultiCapture);
        m_targetIndex = 0;
    }
}

bool MockAlgoBatch::collectLocked(const DAKRequestParams& request) {
    QIM_LOGD("[ALGO_PROCESS] ReqId:%u NodeId:0x%X m_decisionRuleType=%d", asInt(request.requestId), m_nodeId,
             m_targets->decisionRuleType);
    const RequestPtr pending = m_pending.findLocked(request.requestId);
    // Whether it survives is settled now, because by the time a flush is noticed the request may
    // no longer be pending. One that is not found counts as not surviving.
    Collected collected{.requestId = request.requestId,
                        .inputFrames = static_cast<uint32_t>(request.inputFrame.size()),
                        .survivesFlush = pending && survivesFlush(*pending)};
    if (m_nodeId == RAWPROC_NODE && isImageEchoSimulated()) {
        collected.echoFd = request.inputFrame.empty() ? 0 : request.inputFrame.front().fd[0];
    }
    m_step.push_back(collected);
    // True for the request that opens a step.
    return m_step.size() == 1;
}

std::vector<QIMResultInterface> MockAlgoBatch::takeDueResultsLocked() {
    std::vector<QIMResultInterface> results;
    if (!isStepCompleteLocked()) {
        return results;
    }
    // Built before the exchange below empties m_step, and placed ahead of the final result. The
    // last collected request decides whether there is an echo.
    if (m_step.back().echoFd) {
        results.push_back(imageEchoLocked());
    }
    QIMResultInterface& finalResult = results.emplace_back();
    for (const Collected& request : std::exchange(m_step, {})) {
        finalResult.frames.push_back({.requestId = request.requestId});
    }
    // With targets of 3 and 1 frames, the first result moves the index to 1, and the second makes
    // it 2 and drops the targets, so the next prepareLocked() reads them afresh.
    if (++m_targetIndex >= m_targets->inputFrames.size()) {
        m_targets.reset();
    }
    return results;
}

bool MockAlgoBatch::isStepCompleteLocked() const {
    // Without targets, each collected request completes a step by itself.
    if (m_targets->inputFrames.empty()) {
        return true;
    }
    const int target = asInt(m_targets->inputFrames[m_targetIndex]);
    int count = 0;
    for (const Collected& request : m_step) {
        count += asInt(request.inputFrames);
    }
    QIM_LOGD("m_currentInputFrames[%u] = %d, m_targetInputFrames[%u] = %d, inputFrames = %d", m_targetIndex,
             count, m_targetIndex, target, m_step.back().inputFrames);
    if (count == target) {
        QIM_LOGD("Dummy Algo[0x%x] Fire callback", m_nodeId);
    } else if (count < target) {
        QIM_LOGD("Dummy Algo[0x%x] Keep collect frame (%d / %d)", m_nodeId, count, target);
    } else {
        QIM_LOGE("Error! Dummy Algo[0x%x] input frame count should be %d but got %d", m_nodeId, target,
                 count);
    }
    // Overshooting completes the step too: requests of 3 and 2 frames against a target of 4 log an
    // error at 5 and still get their result, so they are not left waiting.
    return count >= target;
}

QIMResultInterface MockAlgoBatch::imageEchoLocked() const {
    QIMResultInterface echo{
        .result = {.resultType = DAK_RESULT_TYPE_EARLY, .partialResultType = DAK_PARTIAL_RESULT_IMAGE_ECHO}};
    for (const Collected& request : m_step) {
        if (request.echoFd) {
            // Only the first echoed request carries its fd; the rest are listed with 0.
            const int32_t fd = echo.frames.empty() ? *request.echoFd : 0;
            echo.frames.push_back({.requestId = request.requestId, .frame = {.fd = {fd}}});
        }
    }
    return echo;
}

}  // namespace qim
