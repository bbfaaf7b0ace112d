// What the tests of the raw capture flows share.
#pragma once

#include <tuple>
#include <vector>

#include "algo/dak/DakInterface.h"
#include "tests/support/Requests.h"

namespace qim::test {

inline Buffers rawInputs(size_t count, uint64_t streamId = OFF_R2Y_WIDE_IN) {
    Buffers inputs;
    while (inputs.size() < count) {
        inputs.push_back(filledBuffer(streamOf(streamId, Format_RawPlain16), 1));
    }
    return inputs;
}

// One of a fused pair, which goes to the adapter with the inputs of both.
inline Request fusionRequest(uint32_t id) {
    Request request = makeRequest(id, rawInputs(2), {blankBuffer(streamOf(EXT_RAW_OUT, Format_RawPlain16))});
    request->rawAlgoNames = {"fusion"};
    return request;
}

// Images are told apart by their fds.
inline std::vector<int32_t> fds(const Buffers& buffers) {
    std::vector<int32_t> found;
    for (const host::HostStreamBufferPtr& buffer : buffers) {
        found.push_back(host::asHostImage(buffer->getImageBuffer())->fd());
    }
    return found;
}

inline std::vector<int32_t> fds(const std::vector<DAKFrameBuffer>& frames) {
    std::vector<int32_t> found;
    for (const DAKFrameBuffer& frame : frames) {
        found.push_back(frame.fd[0]);
    }
    return found;
}

inline std::vector<uint32_t> bufferTypes(const std::vector<DAKFrameBuffer>& frames) {
    std::vector<uint32_t> found;
    for (const DAKFrameBuffer& frame : frames) {
        found.push_back(frame.bufferType);
    }
    return found;
}

inline auto formatSizeStrideScanlineAndBytes(const DAKFrameBuffer& frame) {
    return std::tuple(frame.format, frame.size, frame.stride[0], frame.scanline[0], frame.fdSize[0],
                      frame.planeSize[0]);
}

}  // namespace qim::test
