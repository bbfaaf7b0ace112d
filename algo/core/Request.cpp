/*
 * Small operations on one request that its users share: finding and removing its buffers, copying
 * between buffers, and reporting to the framework.
 */
#include "algo/core/Request.h"

#include <utility>

#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/StreamIds.h"
#include "config/UiModes.h"

namespace qim {

std::optional<size_t> findInput(const Request& request, int32_t fd) {
    for (size_t i = 0; i < request.inputBuffers.size(); ++i) {
        // The first match wins when several inputs share the fd.
        if (fdOf(imageOf(request.inputBuffers[i])) == fd) {
            return i;
        }
    }
    return std::nullopt;
}

bool IS_NICE_EARLYRELEASE_SCENE(const Request& request, int32_t uiMode) {
    return !isOneOf(uiMode, {MODE_SUPER_MOON, MODE_FOOD}) && isContainsRawAlgo(request, "nice");
}

// The index must lie within buffers. The marks may be fewer, as isMarked reads a missing one as
// false. Erasing at the same place in both keeps the rest aligned: removing 1 of 0, 1, 2 moves the
// buffer and the mark of 2 to place 1.
StreamBufferPtr removeBuffer(StreamBufferList& buffers, std::vector<bool>& marks, size_t index) {
    const auto offset = static_cast<ptrdiff_t>(index);
    StreamBufferPtr buffer = std::move(buffers[index]);
    buffers.erase(buffers.begin() + offset);
    if (index < marks.size()) {
        marks.erase(marks.begin() + offset);
    }
    return buffer;
}

bool copyStreamBuffer(const StreamBufferPtr& source, const StreamBufferPtr& destination) {
    const ImagePtr from = imageOf(source);
    const ImagePtr to = imageOf(destination);
    // The tests short-circuit, so copyBuffer is reached only when both fdOf checks pass.
    const bool copied = fdOf(from) && fdOf(to) && ImageBufferUtils::copyBuffer(from, to);
    // Logged for every copy that was asked for, whether or not it was made.
    QIM_LOGD("copyBuffer from stream %s -> stream %s", StreamIdToString(streamIdOf(source)),
             StreamIdToString(streamIdOf(destination)));
    return copied;
}

void reportSelectedInput(const Request& request, const StreamBufferPtr& input, bool forImageEcho) {
    if (input) {
        StreamBufferUtils::notifyStreamBuffer(input, forImageEcho, request.frameNumber,
                                              static_cast<int64_t>(request.timestamp));
    }
}

void notifyFramework(const Request& request, IAlgoEntrance::ResultStatus status,
                     StreamBufferList releasedBuffers) {
    if (request.callback) {
        request.callback({request.requestId, status, std::move(releasedBuffers)});
    }
}

}  // namespace qim
