#pragma once

#include "algo/core/EntranceContext.h"

namespace qim {

struct LockSwitches {
    bool lockAllBuffers;  // Exempts no buffer of a request that is locked at all.
    bool sat3;
};

// Locking costs cache maintenance, so only images that an algorithm reads or writes with the CPU are marked.
void markBuffersToLock(const EntranceContext& context, LockSwitches switches, Request& request)
    REQUIRES(theRequestLock);

}  // namespace qim
