// What the tests of the request roads share. Their rule tables give scenes, modes, formats and stream ids
// as plain numbers: those are what the framework and the adapter rely on, whatever we call them.
#pragma once

#include <map>
#include <sstream>
#include <string>

#include "config/DebugProperties.h"
#include "config/VendorTags.h"
#include "host/ConfigLoader.h"
#include "tests/support/EntranceTest.h"

namespace qim::test {

using Scenes = std::vector<uint32_t>;
using StreamIds = std::vector<uint64_t>;

inline constexpr uint32_t kVideoBuilder = IAlgoEntrance::AlgoRequestData::VIDEO_BUILDER;

class RoadTest : public EntranceTest {
protected:
    ~RoadTest() override {
        ConfigLoader::clear();
        atraceDetailEnableProp = isNeedLockProp = pipelineSkipProp = 0;
    }

    // For the next row of a table: ends all entrances, and makes this one anew.
    void restart(GRAPH_NODE_ID node, uint32_t scene) {
        manager->uninit();
        config.sceneMode = scene;
        configure(node);
    }

    // What the adapter gets for the request, which then stays pending.
    QIMRequestInterface sent(GRAPH_NODE_ID node, const Request& request) {
        adapter.treatRequests(Fate::FORGET);
        EXPECT_TRUE(submit(node, request));
        return adapter.request(request->requestId);
    }

    // A request with the next id, and an image for each of these streams.
    Request nextRequest(const StreamIds& inputs = {REAL_YUV_WIDE_OUT},
                        const StreamIds& outputs = {EXT_PREVIEW_OUT}) {
        ++m_lastId;
        Buffers filled;
        Buffers blank;
        for (const uint64_t id : inputs) {
            filled.push_back(filledBuffer(streamOf(id), ++m_lastSeed));
        }
        for (const uint64_t id : outputs) {
            blank.push_back(blankBuffer(streamOf(id)));
        }
        return makeRequest(m_lastId, std::move(filled), std::move(blank));
    }

private:
    uint32_t m_lastId = 0;
    uint32_t m_lastSeed = 0;
};

inline std::string rowName(GRAPH_NODE_ID node, uint32_t scene) {
    std::ostringstream name;
    name << "node " << node << ", scene 0x" << std::hex << scene;
    return name.str();
}

inline host::HostImagePtr imageIn(const StreamBufferPtr& buffer) {
    return host::asHostImage(buffer->getImageBuffer());
}

inline bool isBlank(const StreamBufferPtr& buffer) {
    const Pixels pixels = pixelsOf(buffer);
    return pixels == Pixels(pixels.size());
}

inline host::HostStreamBufferPtr bufferWithoutMemory(uint64_t streamId) {
    return host::makeStreamBuffer(
        streamOf(streamId), host::makeImageWithoutMemory(kStreamWidth, kStreamHeight, Format_YUV420NV21));
}

// A frame record in a form that compares and prints by field.
inline std::map<std::string, std::vector<int64_t>> fieldsOf(const DAKFrameBuffer& frame) {
    const auto list = [](const auto& values) { return std::vector<int64_t>(values, std::end(values)); };
    const auto address = [](const void* pointer) -> int64_t { return reinterpret_cast<intptr_t>(pointer); };
    std::map<std::string, std::vector<int64_t>> fields = {
        {"format", {frame.format}},
        {"size", {frame.size}},
        {"width", {frame.width}},
        {"height", {frame.height}},
        {"stride", list(frame.stride)},
        {"scanline", list(frame.scanline)},
        {"fdNum", {frame.fdNum}},
        {"fd", list(frame.fd)},
        {"fdSize", list(frame.fdSize)},
        {"planeNum", {frame.planeNum}},
        {"planeSize", list(frame.planeSize)},
        {"nativeHandle", {address(frame.nativeHandle)}},
        {"bufferType", {frame.bufferType}},
    };
    for (const uint8_t* plane : frame.planeData) {
        fields["planeData"].push_back(address(plane));
    }
    return fields;
}

}  // namespace qim::test
