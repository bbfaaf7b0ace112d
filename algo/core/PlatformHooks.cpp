/*
 * Gives a request's output a new image and describes that image in a frame.
 */
#include "algo/core/PlatformHooks.h"

#include "algo/dak/FrameRecords.h"

namespace qim {

void attachOutputImageLocked(const PlatformHooks& hooks, const RequestPtr& request, size_t index,
                             const ImagePtr& image, DAKFrameBuffer& frame) {
    const StreamBufferPtr& output = request->outputBuffers[index];
    // The hook runs before the attach, while the output still holds the old image.
    if (output->getImageBuffer()) {
        hooks.outImgBufNeedLock(request, index);
    }
    output->attachImageBuffer(image);
    fillDakHalBufferOutImage(image, output, frame);
}

}  // namespace qim
