#pragma once

#include <cstdint>
#include <vector>

#include "config/GraphNodes.h"

namespace qim {

// What a simulated capture waits for.
struct BatchTargets {
    int32_t decisionRuleType = 0;         // The first value of "vendor.debug.qim.batchAlgo".
    std::vector<uint32_t> inputFrames{};  // For each step. Empty when the node has no such rule.
};

bool isImageEchoSimulated();

// From the debug properties as they are now.
BatchTargets readBatchTargets(GRAPH_NODE_ID nodeId, bool isSuperMoonMultiCapture);

}  // namespace qim
