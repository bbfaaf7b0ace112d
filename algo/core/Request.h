// What every road asks of, and does to, a framework request.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "algo/core/IAlgoEntrance.h"
#include "common/OneOf.h"

namespace qim {

using Request = IAlgoEntrance::AlgoRequestData;
using RequestPtr = std::shared_ptr<Request>;
using RequestList = std::vector<RequestPtr>;
using RequestIds = std::vector<uint64_t>;

inline bool isContainsRawAlgo(const Request& request, std::string_view name) {
    return isOneOf(name, request.rawAlgoNames);
}

inline bool isContainsYuvAlgo(const Request& request, std::string_view name) {
    return isOneOf(name, request.yuvAlgoNames);
}

inline bool IS_BOKEH_ALGO(const Request& request) {
    return isContainsRawAlgo(request, "sportbokeh") || isContainsYuvAlgo(request, "dualBokeh");
}

bool IS_NICE_EARLYRELEASE_SCENE(const Request& request, int32_t uiMode);

// The request makes the quick preview of a photo.
inline bool isImageEcho(const Request& request) {
    return isContainsRawAlgo(request, "echo");
}

inline bool isVideoBuilder(const Request& request) {
    return request.builderType == Request::VIDEO_BUILDER;
}

inline bool survivesFlush(const Request& request) {
    return request.requestKind == Request::SURVIVES_FLUSH;
}

inline bool isMarked(const std::vector<bool>& marks, size_t index) {
    return index < marks.size() && marks[index];
}

// The place of the request's input whose image has this fd, if any.
std::optional<size_t> findInput(const Request& request, int32_t fd);

// Takes a buffer out of a request's list together with its lock mark.
StreamBufferPtr removeBuffer(StreamBufferList& buffers, std::vector<bool>& marks, size_t index);

inline StreamBufferPtr removeInput(Request& request, size_t index) {
    return removeBuffer(request.inputBuffers, request.inputNeedLock, index);
}

// Copies one buffer's image into another's. False when either has none with memory, or the copy fails.
bool copyStreamBuffer(const StreamBufferPtr& source, const StreamBufferPtr& destination);

// Tells the framework, ahead of the result, that the photo or its quick preview is built on this input.
void reportSelectedInput(const Request& request, const StreamBufferPtr& input, bool forImageEcho);

// Calls the request's completion callback, if it has one.
void notifyFramework(const Request& request, IAlgoEntrance::ResultStatus status,
                     StreamBufferList releasedBuffers = {});

}  // namespace qim
