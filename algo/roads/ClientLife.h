// What each node sends the adapter when its entrance begins and ends.
#pragma once

#include "algo/core/EntranceContext.h"
#include "algo/dak/DakClient.h"

namespace qim {

// Creates or shares the node's client, and initialises one that is its own.
void bringUpClient(const EntranceContext& context, DakClient& dak,
                   const IAlgoEntrance::AlgoEntraceCreateData& data);

// Uninitialises and destroys the client, unless it is shared.
void takeDownClient(const EntranceContext& context, DakClient& dak);

}  // namespace qim
