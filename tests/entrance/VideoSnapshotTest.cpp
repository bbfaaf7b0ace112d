// A still that is taken during a video is a copy of the frame, made before the algorithm sees it.
#include "tests/entrance/RawFrames.h"
#include "tests/support/EntranceTest.h"

namespace qim::test {
namespace {

Request requestWithOutputs(uint32_t id, const std::vector<uint64_t>& streamIds, size_t inputCount = 1) {
    Buffers inputs;
    while (inputs.size() < inputCount) {
        inputs.push_back(filledBuffer(streamOf(REAL_YUV_WIDE_OUT), inputs.size()));
    }
    Buffers outputs;
    for (const uint64_t streamId : streamIds) {
        outputs.push_back(blankBuffer(streamOf(streamId)));
    }
    return makeRequest(id, inputs, outputs);
}

std::vector<size_t> copiedOutputs(const Request& request) {
    std::vector<size_t> indices;
    for (size_t i = 0; i < request.outputs.size(); ++i) {
        if (pixelsOf(request.outputs[i]) == pixelsOf(request.inputs[0])) {
            indices.push_back(i);
        }
    }
    return indices;
}

class VideoSnapshotTest : public EntranceTest {
protected:
    VideoSnapshotTest() {
        config.sceneMode = SCENE_EIS_SINGLE_VIDEO_SW_BEAUTY;
        config.vssCopyMode = 1;
        adapter.holdResults();
    }
};

TEST_F(VideoSnapshotTest, FirstInputIsCopiedIntoTheFurtherSnapshotOutputs) {
    const struct {
        size_t inputCount;
        std::vector<uint64_t> outputs;
        std::vector<size_t> copied;
    } kCases[] = {
        {1, {3, 9, 9}, {1, 2}},
        {1, {9, 5, 9}, {2}},
        {2, {3, 9}, {}},
        {2, {3, 9, 5}, {1}},
    };
    uint32_t id = 0;
    for (const auto& [inputCount, outputs, copied] : kCases) {
        const Request frame = requestWithOutputs(++id, outputs, inputCount);

        ASSERT_TRUE(submit(RTYP_NODE, frame));

        EXPECT_EQ(copiedOutputs(frame), copied) << "request " << id;
    }
}

TEST_F(VideoSnapshotTest, SnapshotIsMarkedForTheAlgorithmOnlyWhereSoftwareBeautifiesIt) {
    const struct {
        uint32_t scene;
        uint32_t vssCopyMode;
        bool isCopied;
        uint32_t bufferType;
    } kCases[] = {
        {2053, 1, true, 21}, {2056, 1, true, 21}, {2058, 1, true, 21},
        {2077, 1, true, 21}, {2079, 1, true, 21}, {2058, 0, true, 0},
        {2058, 2, true, 0},  {2057, 1, true, 0},  {0x813, 1, false, 0},
    };
    adapter.treatRequests(Fate::FORGET);
    uint32_t id = 0;
    for (const auto& [scene, vssCopyMode, isCopied, bufferType] : kCases) {
        SCOPED_TRACE(testing::Message() << "scene " << scene << ", mode " << vssCopyMode);
        config.sceneMode = scene;
        config.vssCopyMode = vssCopyMode;
        const Request frame = requestWithOutputs(++id, {3, 9});

        ASSERT_TRUE(submit(*configure(RTYP_NODE), frame));

        EXPECT_EQ(copiedOutputs(frame).size(), isCopied ? 1U : 0U);
        EXPECT_THAT(bufferTypes(adapter.request(id).request.outputFrame), ElementsAre(0, bufferType));
        entrance(RTYP_NODE)->flush(-1);
    }
}

TEST_F(VideoSnapshotTest, OutputWithoutAnImageIsSkippedAndThenNoneIsMarked) {
    const Request frame = requestWithOutputs(1, {3, 9, 9});
    frame.outputs[1]->setImageBuffer(nullptr);
    const LogCapture log(QIM_LOG_LEVEL_DEBUG);

    ASSERT_TRUE(submit(RTYP_NODE, frame));

    EXPECT_THAT(copiedOutputs(frame), ElementsAre(2));
    EXPECT_EQ(log.count("copyBuffer from stream"), 2U) << log;
    EXPECT_THAT(bufferTypes(adapter.request(1).request.outputFrame), ElementsAre(0, 0));
    adapter.release(1);
    EXPECT_THAT(waitForAnswer(1), Succeeded(1));
}

}  // namespace
}  // namespace qim::test
