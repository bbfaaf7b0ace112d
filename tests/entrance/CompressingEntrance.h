#pragma once

#include "tests/support/EntranceTest.h"

namespace qim::test {

// RTYP_NODE with buffer compression on.
class CompressingEntrance : public EntranceTest {
protected:
    CompressingEntrance() { enableCompression(); }

    Request submitVideo(uint32_t id) {
        Request frame = makeVideoRequest(id);
        EXPECT_TRUE(submit(RTYP_NODE, frame)) << "request " << id;
        return frame;
    }

    // The camera image that a video request came with is gone once it has been encoded.
    static bool hasItsPicture(const Request& frame) {
        return pixelsOf(frame.outputs[0]) == pixelsOf(makeVideoRequest(frame->requestId).inputs[0]);
    }

    void expectDecoded(const Request& frame) const {
        EXPECT_THAT(waitForAnswer(frame->requestId), Succeeded(frame->requestId));
        EXPECT_TRUE(hasItsPicture(frame)) << "request " << frame->requestId;
    }

    // Ends the scripts, and sends one more frame all the way.
    void expectCompressionWorks(uint32_t id) {
        adapter.behaveNormally();
        codec.behaveNormally();
        expectDecoded(submitVideo(id));
    }

    [[nodiscard]] bool waitForEncoded(uint32_t id) const {
        return log.waitFor("onEncodeWorkDone() callback received for reqId: " + std::to_string(id));
    }

    // Returns when the entrance has been torn down, on whichever thread held it last.
    void waitForTeardown() const { EXPECT_TRUE(log.waitFor("~AlgoEntrance[RTYP_NODE] -")); }

    LogCapture log;
};

}  // namespace qim::test
