// What the realtime road sends, by node and scene.
#pragma once

#include "algo/core/EntranceContext.h"
#include "algo/dak/DakInterface.h"

namespace qim {

DAK_REQUEST_TYPE realtimeRequestType(GRAPH_NODE_ID node, uint32_t scene, const Request& request);

bool sendsOutputFrames(uint32_t scene, const Request& request);

bool sendsPhysicalMetadata(const EntranceContext& context, const Request& request) REQUIRES(theRequestLock);

}  // namespace qim
