#pragma once

#include "algo/core/EntranceContext.h"

namespace qim {

// On RTYP_NODE the preview shows a camera's own frame unless the algorithm has worked in place: hands that
// frame's image on to the output.
void handOverMasterStream(const EntranceContext& context, const Request& request);

// In test mode no algorithm recommends a master camera, so the first input's is recommended.
void recommendMasterForTest(const EntranceContext& context, const Request& request);

}  // namespace qim
