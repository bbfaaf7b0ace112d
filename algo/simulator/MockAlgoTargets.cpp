/*
 * Works out from debug properties how many input frames each step of a simulated capture waits
 * for. readBatchTargets pairs the algorithm list with the frame count list, takes the first
 * group's algorithm as the rule, and lets rule and node decide which function does the counting.
 * The raw and the YUV node count the same groups from their own side, so the functions have to
 * agree on which group opens a raw step. Nothing is kept between calls.
 */
#include "algo/simulator/MockAlgoTargets.h"

#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <utility>

#include "algo/simulator/MockAlgoLists.h"
#include "common/Log.h"
#include "common/StringProperty.h"

namespace qim {
namespace {

// Where the simulated algorithm merges a group of frames.
enum BatchAlgo : int32_t {
    BATCH_ALGO_NONE = 0,
    BATCH_ALGO_RAW = 1,          // In the raw step that is open.
    BATCH_ALGO_YUV = 2,          // In the YUV step.
    BATCH_ALGO_RAW_AND_YUV = 3,  // In a raw step of its own, whose one picture goes on to the YUV step.
};

// One position of both lists: the algorithm from batchAlgo, the frame count from batchFrameNum.
struct FrameGroup {
    int32_t algo;
    uint32_t frames;
};

// The first group's algorithm is the rule for them all.
using FrameGroups = std::span<const FrameGroup>;
using Targets = std::vector<uint32_t>;

std::vector<FrameGroup> readFrameGroups() {
    const std::vector<int32_t> algos = getIntListProperty("vendor.debug.qim.batchAlgo", "0");
    for (const int32_t algo : algos) {
        QIM_LOGD("batchAlgo: %d", algo);
    }
    std::vector<int32_t> frameNums = getIntListProperty("vendor.debug.qim.batchFrameNum", "1");
    if (frameNums.empty()) {
        frameNums = {1};
    }
    for (const int32_t frameNum : frameNums) {
        QIM_LOGD("batchFrameNum: %d", frameNum);
    }

    std::vector<FrameGroup> groups;
    // Runs to the end of the longer list so that each value without a partner is logged. With
    // algorithms "1,2" and the frame count "4", the one group is {1, 4} and the 2 is ignored.
    for (size_t i = 0; i < std::max(algos.size(), frameNums.size()); ++i) {
        if (i >= frameNums.size()) {
            QIM_LOGE("ignore batchAlgo[%zu] = %d, which has no batchFrameNum", i, algos[i]);
        } else if (i >= algos.size()) {
            QIM_LOGE("ignore batchFrameNum[%zu] = %d, which has no batchAlgo", i, frameNums[i]);
        } else {
            groups.push_back({algos[i], static_cast<uint32_t>(frameNums[i])});
        }
    }
    return groups;
}

// Whether the property's leading digits make a number other than 0.
bool needsSubCamera() {
    const std::string text = getStringProperty("vendor.debug.qim.needSubCam", "0");
    // The first character that isn't '0' decides: "010" says yes by its '1', while "0", "00x" and
    // "-1" say no.
    const size_t position = text.find_first_not_of('0');
    return position != std::string::npos && std::isdigit(static_cast<unsigned char>(text[position])) != 0;
}

// Whether every raw frame comes a second time, for the image echo to choose from.
bool selectsImageEcho(bool isSuperMoonMultiCapture) {
    // With a frame index of 0 or more, the second copies come only for isSuperMoonMultiCapture.
    return isImageEchoSimulated() &&
           (property_get_int32("vendor.debug.qim.imageEchoFrameIndex", -1) < 0 || isSuperMoonMultiCapture);
}

// Needs at least one group. The first one opens step 0; a later RAW group adds to the open step, a
// RAW_AND_YUV group opens the next, and others are passed over. Groups {1, 4}, {1, 2}, {3, 3} give
// {6, 3}, or {12, 6} with the echo's copies.
Targets rawTargets(FrameGroups groups, bool imageEchoSelect) {
    const uint32_t copies = imageEchoSelect ? 2 : 1;
    Targets targets = {groups.front().frames * copies};
    QIM_LOGD("m_targetInputFrames: add %d -> %d imageEchoSelect(%d)", targets.back(), targets.back(),
             imageEchoSelect);
    for (size_t i = 1; i < groups.size(); ++i) {
        const FrameGroup& group = groups[i];
        QIM_LOGD("batchAlgo[%d] = %d, batchFrameNum[%d] = %d", asInt(i), group.algo, asInt(i), group.frames);
        if (group.algo == BATCH_ALGO_RAW_AND_YUV) {
            targets.push_back(0);
        } else if (group.algo != BATCH_ALGO_RAW) {
            continue;
        }
        targets.back() += group.frames * copies;
        QIM_LOGD("m_targetInputFrames: add %d -> %d", group.frames * copies, targets.back());
    }
    if (needsSubCamera()) {
        // Doubles the last step only: {6, 3} becomes {6, 6}.
        targets.back() *= 2;
        QIM_LOGD("m_targetInputFrames: subCam -> %d", targets.back());
    }
    return targets;
}

uint32_t framesOfYuvGroups(FrameGroups groups) {
    uint32_t frames = 0;
    for (const FrameGroup& group : groups) {
        frames += group.algo == BATCH_ALGO_YUV ? group.frames : 0;
    }
    return frames;
}

Targets targetsBehindRawSteps(FrameGroups groups) {
    const auto rawSteps = std::count_if(groups.begin(), groups.end(), [](const FrameGroup& group) {
        return group.algo == BATCH_ALGO_RAW_AND_YUV;
    });
    // Each raw step hands on one picture, however many frames it merged, and the YUV groups add
    // their own frames. Groups {3, 4}, {3, 2}, {2, 5} make 2 + 5 = 7.
    const uint32_t frames = static_cast<uint32_t>(rawSteps) + framesOfYuvGroups(groups);
    const bool echoComesFirst =
        isImageEchoSimulated() && property_get_int32("vendor.debug.qim.imageEchoYuv", 0) != 0;
    // The echo gets a step of one frame ahead of the real one, so 7 frames become the steps {1,
    // 7}.
    return echoComesFirst ? Targets{1, frames} : Targets{frames};
}

}  // namespace

bool isImageEchoSimulated() {
    return property_get_int32("vendor.debug.qim.imageEcho", 0) != 0;
}

BatchTargets readBatchTargets(GRAPH_NODE_ID nodeId, bool isSuperMoonMultiCapture) {
    const std::vector<FrameGroup> groups = readFrameGroups();
    const int32_t rule = groups.empty() ? BATCH_ALGO_NONE : groups.front().algo;
    QIM_LOGD("m_nodeId = %d, m_decisionRuleType = %d", nodeId, rule);

    const bool isRaw = nodeId == RAWPROC_NODE;
    const bool isYuv = nodeId == YUVPROC_NODE;
    Targets targets;
    // These rules are never NONE, so there is a first group for rawTargets to read. Combinations
    // that match no branch leave the targets empty, for example the YUV node under BATCH_ALGO_RAW.
    if (isRaw && (rule == BATCH_ALGO_RAW || rule == BATCH_ALGO_RAW_AND_YUV)) {
        targets = rawTargets(groups, selectsImageEcho(isSuperMoonMultiCapture));
    } else if (rule == BATCH_ALGO_YUV && (isYuv || (isRaw && isImageEchoSimulated()))) {
        targets = {framesOfYuvGroups(groups)};
    } else if (isYuv && rule == BATCH_ALGO_RAW_AND_YUV) {
        targets = targetsBehindRawSteps(groups);
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        QIM_LOGD("target input frames[%d] -> [%d]", asInt(i), targets[i]);
    }
    return {rule, std::move(targets)};
}

}  // namespace qim
