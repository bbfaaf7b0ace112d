#pragma once

#include "platform/ImageBuffer.h"

namespace qim::host {

// ImageBufferUtils::copyBuffer, for a caller that has no shared pointer.
bool copyPixels(ImageBuffer& source, ImageBuffer& destination);

}  // namespace qim::host
