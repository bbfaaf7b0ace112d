// Each road once, from the framework to the adapter and back.
#include "tests/support/EntranceTest.h"

namespace qim::test {
namespace {

using MainPathTest = EntranceTest;

TEST_F(MainPathTest, RealtimeFrameIsLockedWhileTheAdapterFillsIt) {
    config.sceneMode = SCENE_SAT_VIDEO;  // Outside video scenes the result road copies the frame as well.
    // Results are held back so that the locks can be looked at while the adapter still has the
    // frame.
    adapter.holdResults();
    const Request frame = makeRequest(1);

    ASSERT_TRUE(submit(RTYP_NODE, frame));
    EXPECT_THAT(lockedImages(),
                ElementsAre("request 1 input 0: ALG_RT_IN", "request 1 output 0: ALG_RT_OUT"));
    adapter.release(1);

    EXPECT_THAT(waitForAnswer(1), Succeeded(1));
    EXPECT_EQ(pixelsOf(frame.outputs[0]), pixelsOf(frame.inputs[0]));
    EXPECT_EQ(frame.outputs[0]->releaseCount(), 1U);
}

TEST_F(MainPathTest, RawStillGetsItsOutputWhenTheAdapterAsks) {
    // The output starts without an image; one is attached during the run, which attachCount 1
    // confirms.
    const Request still = makeRequest(1, {filledBuffer(streamOf(OFF_R2Y_WIDE_IN, Format_RawPlain16), 1)},
                                      {host::makeStreamBuffer(streamOf(EXT_RAW_OUT, Format_RawPlain16))});

    ASSERT_TRUE(submit(RAWPROC_NODE, still));

    EXPECT_THAT(waitForAnswer(1), Succeeded(1));
    EXPECT_EQ(still.outputs[0]->history().attachCount, 1U);
    EXPECT_EQ(pixelsOf(still.outputs[0]), pixelsOf(still.inputs[0]));
}

TEST_F(MainPathTest, YuvStillsAreAnsweredInTheAdaptersOrder) {
    adapter.holdResults();
    const std::vector<Request> stills = submit(YUVPROC_NODE, {1, 2, 3});

    // Released as 3, 1, 2 after a submit in the order 1, 2, 3. The failure of 1 must not touch
    // request 2, which is stills[1].
    adapter.release(3);
    adapter.release(1, Fate::FAIL);
    adapter.release(2);

    EXPECT_THAT(waitForCompletions(3), ElementsAre(Succeeded(3), Failed(1), Succeeded(2)));
    EXPECT_EQ(pixelsOf(stills[1].outputs[0]), pixelsOf(stills[1].inputs[0]));
}

TEST_F(MainPathTest, InputThatTheAdapterIsDoneWithComesBackEarly) {
    adapter.holdResults();
    const Request still = submit(RAWPROC_NODE, {1}).front();

    // The list holds input indices, so {0} is the first input. It comes back in a completion of
    // its own, which makes two completions for one request.
    adapter.sendPartial(1, DAK_PARTIAL_RESULT_RELEASE_INPUT, {0});
    adapter.release(1);

    EXPECT_THAT(waitForCompletions(2), ElementsAre(Released(1, {still.inputs[0]}), Succeeded(1)));
}

TEST_F(MainPathTest, CompressedFrameSurvivesTheReuseOfItsCameraBuffer) {
    enableCompression();
    adapter.holdResults();
    const Request frame = makeVideoRequest(1);
    const ImagePtr cameraImage = frame.inputs[0]->getImageBuffer();
    // Taken before the submit, because the camera image is overwritten below and can no longer
    // serve for the comparison.
    const Pixels picture = pixelsOf(cameraImage);

    ASSERT_TRUE(submit(RTYP_NODE, frame));
    // The detached image is the sign that the camera may reuse it. Overwriting it earlier could
    // spoil the picture while it is still being read.
    ASSERT_TRUE(eventually([&] { return frame.inputs[0]->getImageBuffer() == nullptr; }));
    fillPixels(cameraImage, 2);
    adapter.release(1);

    EXPECT_THAT(waitForAnswer(1), Succeeded(1));
    EXPECT_EQ(pixelsOf(frame.outputs[0]), picture);
    EXPECT_EQ(host::encodedItemCount(), 0U);
}

}  // namespace
}  // namespace qim::test
