// The two copy nodes, which answer without the adapter.
#include "tests/entrance/RoadTest.h"

namespace qim::test {
namespace {

using CopyRoadTest = RoadTest;

// It has memory, which cannot be mapped.
class UnmappableImage final : public ImageBuffer {
public:
    uint32_t getHeight() const override { return m_real->getHeight(); }
    uint32_t getWidth() const override { return m_real->getWidth(); }
    uint32_t getFormat() const override { return m_real->getFormat(); }
    std::shared_ptr<BufferDesc> getBufferDesc() const override { return nullptr; }
    void setBufferDesc(const std::shared_ptr<BufferDesc>&) override {}
    int32_t getFdIndex() const override { return m_real->getFdIndex(); }
    const NativeHandle* getNativeHandle() const override { return m_real->getNativeHandle(); }
    bool loadFromFile(const char*) override { return false; }
    void notifyNoLock() override {}
    void lock(const char*, bool) override {}
    void unlock(const char*, bool) override {}
    // This is what makes a copy fail: the handle and the sizes come from a real image, but no
    // plane has an address to write to.
    uint8_t* getPlaneAddr(uint32_t) const override { return nullptr; }
    uint32_t getStride(uint32_t plane) const override { return m_real->getStride(plane); }
    uint32_t getScanline(uint32_t plane) const override { return m_real->getScanline(plane); }
    void setIntParam(int32_t) override {}
    void transferTo(const ImagePtr&, int) override {}

private:
    // Supplies believable sizes, strides and a handle, and owns the memory behind them for as long
    // as this object lives.
    const ImagePtr m_real = host::makeImage(kStreamWidth, kStreamHeight, Format_YUV420NV21);
};

// There are two inputs for three outputs. Outputs 0 and 1 take the input at their own index, and
// output 2, which has no counterpart, falls back to input 0.
TEST_F(CopyRoadTest, EachOutputGetsItsOwnInputOrElseTheFirst) {
    for (const GRAPH_NODE_ID node : {RTCPY_NODE, COPY_NODE}) {
        const Request request = nextRequest({REAL_YUV_WIDE_OUT, REAL_YUV_WIDE_OUT}, {1, 5, 6});

        EXPECT_TRUE(submit(node, request));

        EXPECT_THAT(waitForAnswer(request->requestId), Succeeded(request->requestId));
        EXPECT_EQ(pixelsOf(request.outputs[0]), pixelsOf(request.inputs[0]));
        EXPECT_EQ(pixelsOf(request.outputs[1]), pixelsOf(request.inputs[1]));
        EXPECT_EQ(pixelsOf(request.outputs[2]), pixelsOf(request.inputs[0]));
    }
    EXPECT_THAT(adapter.submittedIds(), IsEmpty());
}

// With the switch on and scene 0x600, an output that differs from the 64 by 48 input in width or
// height is left blank, and the request succeeds all the same. With scene 0x601 or with the switch
// off, a 96 by 48 output is filled.
TEST_F(CopyRoadTest, SeamlessProfessionalModeLeavesOutFramesOfAnotherSize) {
    uint32_t id = 0;
    const auto isCopied = [&](int32_t seamless, uint32_t scene, uint32_t width, uint32_t height) {
        // The switch is set before the restart, so the node starts up under the new value.
        ConfigLoader::setInt("ENABLE_PROFESSION_SEAMLESS", seamless);
        restart(RTCPY_NODE, scene);
        const Request request = makeRequest(++id, {filledBuffer(streamOf(REAL_YUV_WIDE_OUT), 1)},
                                            {blankBuffer(streamOf(1, Format_YUV420NV21, width, height))});
        EXPECT_TRUE(submit(RTCPY_NODE, request));
        EXPECT_THAT(waitForAnswer(id), Succeeded(id));
        // Success is reported in both cases, so only the pixels can tell whether the frame was
        // copied.
        return !isBlank(request.outputs[0]);
    };

    EXPECT_TRUE(isCopied(1, 0x600, 64, 48));
    EXPECT_FALSE(isCopied(1, 0x600, 96, 48));
    EXPECT_FALSE(isCopied(1, 0x600, 64, 32));
    EXPECT_TRUE(isCopied(1, 0x601, 96, 48));
    EXPECT_TRUE(isCopied(0, 0x600, 96, 48));
}

// The first output is fine and only the second cannot be written. One failed copy is enough to
// fail the whole request.
TEST_F(CopyRoadTest, CopyThatFailsIsNoSuccess) {
    const Request request = nextRequest({REAL_YUV_WIDE_OUT}, {1, 5});
    request.outputs[1]->setImageBuffer(std::make_shared<UnmappableImage>());

    submit(COPY_NODE, request);

    EXPECT_THAT(waitForAnswer(1), Failed(1));
}

// The four requests lack, in turn, any input, the image of the second input, the image of the
// output, and the memory behind the output's image. Each is refused by submit, still gets its
// failure, and logs the reason once, which makes 4 lines.
TEST_F(CopyRoadTest, MissingImageFailsTheRequest) {
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    // Lambdas, so that every use gets a new buffer and the requests share none.
    const auto good = [] { return filledBuffer(streamOf(REAL_YUV_WIDE_OUT), 1); };
    const auto empty = [] { return host::makeStreamBuffer(streamOf(REAL_YUV_WIDE_OUT)); };
    const Request requests[] = {
        makeRequest(1, {}, {good()}),
        makeRequest(2, {good(), empty()}, {good(), good()}),
        makeRequest(3, {good()}, {empty()}),
        makeRequest(4, {good()}, {bufferWithoutMemory(1)}),
    };

    for (const Request& request : requests) {
        EXPECT_FALSE(submit(COPY_NODE, request));
        EXPECT_THAT(waitForAnswer(request->requestId), Failed(request->requestId));
    }
    EXPECT_EQ(log.count("Buffer invalid"), 4U) << log;
}

// With nothing to fill, the inputs are not held against the request: even one without an image
// passes here, while it fails a request that has outputs. Two nodes and three kinds of input make
// six requests, none of which may log an error.
TEST_F(CopyRoadTest, RequestWithoutOutputsSucceedsWhateverItsInputs) {
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    const Buffers withoutImage = {host::makeStreamBuffer(streamOf(REAL_YUV_WIDE_OUT))};
    const Buffers filled = {filledBuffer(streamOf(REAL_YUV_WIDE_OUT), 1)};

    uint32_t id = 0;
    for (const GRAPH_NODE_ID node : {RTCPY_NODE, COPY_NODE}) {
        for (const Buffers& inputs : {Buffers{}, withoutImage, filled}) {
            ++id;
            EXPECT_TRUE(submit(node, makeRequest(id, inputs, {})));
            EXPECT_THAT(waitForAnswer(id), Succeeded(id));
        }
    }
    EXPECT_THAT(log.messages(), IsEmpty()) << log;
}

}  // namespace
}  // namespace qim::test
