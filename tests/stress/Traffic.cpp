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

void loseImage(const Request& request) {
    request.inputs.back()->setImageBuffer(
        host::makeImageWithoutMemory(kStreamWidth, kStreamHeight, Format_Y8));
}

// A night request, for a multi-capture two more, and the final request. A single capture's night step is
// now and then repeated by a request with one input. A later request may lack an image, which fails the
// capture midway, perhaps while its night request is with the adapter.
Burst superMoonBurst(Dice& dice, std::atomic<uint32_t>& nextId, bool isSingleCapture) {
    constexpr size_t kSingleCapture = 2;
    constexpr size_t kMultiCapture = 4;
    const bool repeatsNight = isSingleCapture && dice.oneIn(3);
    const size_t count = (isSingleCapture ? kSingleCapture : kMultiCapture) + (repeatsNight ? 1 : 0);
    Burst burst{.needsPartners = true};
    burst.requests.push_back(rawRequest(nextId++, 2, "supermoonRaw"));
    if (repeatsNight) {
        burst.requests.push_back(rawRequest(nextId++, 1, "supermoonRaw"));
    }
    while (burst.requests.size() < count) {
        burst.requests.push_back(rawRequest(nextId++, 2, "supermoonRaw"));
    }
    if (dice.oneIn(4)) {
        loseImage(burst.requests[1 + dice.below(burst.requests.size() - 1)]);
    }
    return burst;
}

Burst rawBurst(Dice& dice, std::atomic<uint32_t>& nextId, bool takesSingleCaptures) {
    if (!dice.oneIn(3)) {
        constexpr const char* kAlgos[] = {"nice", "echo", "sportbokeh", "hdr"};
        return {{rawRequest(nextId++, 2, dice.pick(kAlgos), dice.oneIn(3))}};
    }
    if (!dice.oneIn(2)) {
        return superMoonBurst(dice, nextId, takesSingleCaptures);
    }
    Burst burst{.needsPartners = true};
    while (burst.requests.size() < 2) {
        burst.requests.push_back(rawRequest(nextId++, 2, "fusion"));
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

Burst soundBurst(GRAPH_NODE_ID node, Dice& dice, std::atomic<uint32_t>& nextId, bool takesSingleCaptures) {
    if (node == RAWPROC_NODE) {
        return rawBurst(dice, nextId, takesSingleCaptures);
    }
    if (node == JPGPACK_NODE) {
        return {{packRequest(nextId++, dice)}};
    }
    return {{node == RTYP_NODE && !dice.oneIn(4) ? makeVideoRequest(nextId++) : makeRequest(nextId++)}};
}

}  // namespace

Burst makeBurst(GRAPH_NODE_ID node, Dice& dice, std::atomic<uint32_t>& nextId, bool takesSingleCaptures) {
    Burst burst = soundBurst(node, dice, nextId, takesSingleCaptures);
    for (const Request& request : burst.requests) {
        request->frameNumber = 1 + dice.below(kFrameNumbers);
        request->captureFlag = dice.oneIn(2);
        request->aborted = dice.oneIn(100);
        if (dice.oneIn(30)) {
            request->requestKind = IAlgoEntrance::AlgoRequestData::SURVIVES_FLUSH;
        }
        if (dice.oneIn(100)) {
            loseImage(request);
        }
    }
    return burst;
}

}  // namespace qim::test
