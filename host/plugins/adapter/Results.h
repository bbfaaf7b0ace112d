#pragma once

#include "algo/dak/DakInterface.h"

namespace qim::adapter {

// resultFor() into a structure that may have held an earlier one, whose storage is then used again.
void fillResult(const QIMRequestInterface& request, DAK_RESULT_TYPE type, QIMResultInterface& result);

// Whether the output came without a buffer, which the adapter is to ask for.
inline bool awaitsBuffer(const DAKFrameBuffer& output) {
    return output.extraMap.contains(DAK_KEY_OUT_BUFFER_INDEX);
}

}  // namespace qim::adapter
