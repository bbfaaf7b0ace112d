#include "tests/stress/Traffic.h"

#include <cstring>

#include "host/HostMetadata.h"

namespace qim::test {
namespace {

// Few enough for captures to share them, and for an abort to hit.
constexpr uint32_t kFrameNumbers = 16;

Request rawRequest(uint32_t id, size_t inputCount, const char* algo, bool outputComesLate = false) {
    Buffers inputs;
    while (inputs.size() < inputCount) {
        inputs.push_back(blankBuffer(streamOf(OFF_R2Y_WIDE_IN, Format_RawPlain16)));
    }
    const StreamInfo output = streamOf(EXT_RAW_OUT, Format_RawPlain16);
    Request request =
        makeRequest(id, inputs, {outputComesLate ? host::makeStreamBuffer(output) : blankBuffer(output)});
    request->rawAlgoNames = {algo};
    return request;
}

Burst rawBurst(Dice& dice, std::atomic<uint32_t>& nextId) {
    Burst burst{.needsPartners = dice.oneIn(3)};
    if (!burst.needsPartners) {
        constexpr const char* kAlgos[] = {"nice", "echo", "sportbokeh", "hdr"};
        burst.requests = {rawRequest(nextId++, 2, dice.pick(kAlgos), dice.oneIn(3))};
        return burst;
    }
    const bool isFusion = dice.oneIn(2);
    while (burst.requests.size() < (isFusion ? 2 : 4)) {
        burst.requests.push_back(rawRequest(nextId++, 2, isFusion ? "fusion" : "supermoonRaw"));
    }
    return burst;
}

// For the document packer, which copies the JPEG when there is nothing to add to it.
Request packRequest(uint32_t id, Dice& dice) {
    constexpr uint32_t kBlobSize = 1024;
    const StreamInfo blob = streamOf(EXT_JPEG_OUT, Format_Jpeg, kBlobSize, 1);
    const host::HostImagePtr jpeg = host::makeImage(kBlobSize, 1, Format_Jpeg);
    const uint32_t claimedSize = dice.oneIn(10) ? 2 * kBlobSize : kBlobSize / 2;
    std::memcpy(jpeg->bytes().last(sizeof(claimedSize)).data(), &claimedSize, sizeof(claimedSize));
    return makeRequest(
        id,
        {host::makeStreamBuffer(blob, jpeg), blankBuffer(streamOf(OFF_Y2J_WIDE_IN, Format_YCBCR_420_888))},
        {host::makeStreamBuffer(blob, host::makeImage(kBlobSize, 1, Format_Jpeg))});
}

Burst soundBurst(GRAPH_NODE_ID node, Dice& dice, std::atomic<uint32_t>& nextId) {
    if (node == RAWPROC_NODE) {
        return rawBurst(dice, nextId);
    }
    if (node == JPGPACK_NODE) {
        return {{packRequest(nextId++, dice)}};
    }
    return {{node == RTYP_NODE && !dice.oneIn(4) ? makeVideoRequest(nextId++) : makeRequest(nextId++)}};
}

}  // namespace

Burst makeBurst(GRAPH_NODE_ID node, Dice& dice, std::atomic<uint32_t>& nextId) {
    Burst burst = soundBurst(node, dice, nextId);
    for (const Request& request : burst.requests) {
        request->frameNumber = 1 + dice.below(kFrameNumbers);
        request->captureFlag = dice.oneIn(2);
        request->aborted = dice.oneIn(100);
        if (dice.oneIn(30)) {
            request->requestKind = IAlgoEntrance::AlgoRequestData::SURVIVES_FLUSH;
        }
        if (dice.oneIn(100)) {
            request.inputs.back()->setImageBuffer(
                host::makeImageWithoutMemory(kStreamWidth, kStreamHeight, Format_Y8));
        }
    }
    return burst;
}

}  // namespace qim::test
