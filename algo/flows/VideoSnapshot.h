// Stills taken while a video is recorded are copies of a video frame.
#pragma once

#include "algo/core/EntranceContext.h"
#include "algo/dak/DakInterface.h"

namespace qim {

// Before the algorithm: copies the first input into the snapshot outputs, and marks them for an
// algorithm that still has to beautify them.
void handleVssBuffer(const EntranceContext& context, const Request& request, DAKRequestParams& adapterRequest)
    REQUIRES(theRequestLock);

// After the algorithm: copies the first output into all others, in the scenes that work that way.
void copyVssOutputs(const EntranceContext& context, const Request& request) REQUIRES(theRequestLock);

}  // namespace qim
