// The adapter's synchronous call for the images of outputs that came without.
#include <future>

#include "tests/entrance/RoadTest.h"

namespace qim::test {
namespace {

constexpr int32_t kUnserved = 777;  // The fd in a record that the entrance has not touched.

class BufferCallTest : public RoadTest {
protected:
    // Keeps submitted requests pending until a test sends their final result, since a call can
    // only be served while its request waits.
    BufferCallTest() { adapter.treatRequests(Fate::FORGET); }

    Request submitStill(size_t outputCount,
                        const StreamInfo& stream = streamOf(EXT_RAW_OUT, Format_RawPlain16)) {
        // No outputs come from nextRequest, so the loop below starts at index 0 and one index
        // means the same output in both lists: outputs for the test to look into, outputBuffers
        // for the entrance.
        Request still = nextRequest({OFF_R2Y_WIDE_IN}, {});
        for (size_t i = 0; i < outputCount; ++i) {
            still->outputBuffers.push_back(still.outputs.emplace_back(host::makeStreamBuffer(stream)));
        }
        EXPECT_TRUE(submit(RAWPROC_NODE, still));
        return still;
    }

    static QIMResultInterface callFor(int64_t requestId, const std::vector<std::optional<int64_t>>& indices) {
        // The result's own requestId is 55, which no test submits. The request that needs images
        // is named in extraMap, and a lookup by the wrong field would find nothing.
        QIMResultInterface call{.result = {.commandType = DAK_CMD_CALLBACK_SYNC,
                                           .requestId = 55,
                                           .callbackName = "acquireBufferFromQim"}};
        call.result.extraMap["requestId"].value = requestId;
        for (const std::optional<int64_t>& index : indices) {
            DAKFrameBuffer& record = call.result.outputFrame.emplace_back(DAKFrameBuffer{.fd = {kUnserved}});
            if (index) {
                record.extraMap["outBufferIndex"].value = *index;
            }
        }
        return call;
    }

    // The fd of each record after the call, which goes through the callable of request 1.
    std::vector<int32_t> fdsAfter(const QIMResultInterface& call) const {
        std::vector<int32_t> fds;
        for (const DAKFrameBuffer& record : adapter.askForBuffers(1, call)) {
            fds.push_back(record.fd[0]);
        }
        return fds;
    }
};

TEST_F(BufferCallTest, RecordDescribesTheImageThatTheOutputWasGiven) {
    constexpr int32_t kStride = 160;
    constexpr int32_t kScanline = 56;
    // 160 * 56 = 8960 bytes. NV21 takes half as much again for chroma, 13440. In the row of the
    // raw gain map the reported stride is halved to 80, but both sizes stay at 8960.
    constexpr int32_t kPlane = kStride * kScanline;
    const struct {
        uint64_t streamId;
        uint32_t format;
        int32_t stride;
        int32_t fdSize;
        const char* label;
    } cases[] = {
        {0x2908020, Format_YUV420NV21, kStride, kPlane * 3 / 2, "YuvOutImage"},
        {0x2908020, 32, kStride, kPlane, "RawOutImage"},
        {0x200002908020, 32, kStride / 2, kPlane, "RawOutImage"},  // A raw gain map.
        {0x20000e908020, 32, kStride, kPlane, "RawOutImage"},      // In RGB.
        {0x200002a0c020, 32, kStride, kPlane, "RawOutImage"},      // Of another node.
        {0x200002908020, Format_YUV420NV21, kStride, kPlane * 3 / 2, "YuvOutImage"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "format " << row.format << ", " << StreamIdToString(row.streamId));
        const LogCapture log;
        const Request still = submitStill(2, streamOf(row.streamId, row.format));
        const auto image = host::makeImage(kStreamWidth, kStreamHeight, row.format, kStride, kScanline);
        still.outputs[1]->setAllocator([image] { return image; });
        QIMResultInterface call = callFor(still->requestId, {1});
        // A field that the caller has filled in: it has to come back as 33 and not be overwritten
        // from the image.
        call.result.outputFrame[0].width = 33;

        const DAKFrameBuffer record = adapter.askForBuffers(still->requestId, call).at(0);

        EXPECT_EQ(fieldsOf(record),
                  fieldsOf({.format = ImageBufferUtils::convertToAlgoImageFormat(row.format, nullptr),
                            .width = 33,
                            .stride = {row.stride},
                            .scanline = {kScanline},
                            .fdNum = 1,
                            .fd = {image->fd()},
                            .fdSize = {row.fdSize},
                            .planeSize = {kPlane}}));
        EXPECT_EQ(imageIn(still.outputs[0]), nullptr);
        EXPECT_EQ(imageIn(still.outputs[1]), image);
        EXPECT_THAT(image->lockHolders(), IsEmpty());
        EXPECT_TRUE(log.contains(row.label)) << log;
    }
}

TEST_F(BufferCallTest, RecordThatCannotBeServedDoesNotStopTheNext) {
    const Request still = submitStill(2);
    still.outputs[0]->setAllocator([] { return nullptr; });
    const LogCapture log(QIM_LOG_LEVEL_WARN);

    // In turn: no index, one below the range, one past the two outputs, an allocator that returns
    // null, and a good one. Four are refused with -1, and the last is still served.
    const std::vector<int32_t> fds = fdsAfter(callFor(1, {std::nullopt, -1, 2, 0, 1}));

    ASSERT_NE(imageIn(still.outputs[1]), nullptr);
    EXPECT_THAT(fds, ElementsAre(-1, -1, -1, -1, imageIn(still.outputs[1])->fd()));
    EXPECT_EQ(still.outputs[0]->history().attachCount, 0U);
    // A bad index is reported twice, as an error and as a warning. The record without an index and
    // the failed allocation only warn, so there are four warnings to two errors.
    EXPECT_THAT(log.messages(QIM_LOG_LEVEL_ERROR),
                ElementsAre("Cannot find index -1 for req:1", "Cannot find index 2 for req:1"));
    EXPECT_THAT(log.messages(QIM_LOG_LEVEL_WARN),
                ElementsAre("Failed to find outBufferIndex for reqId 1, outputFrame 0",
                            "Cannot find StreamBuffer for reqId 1, outBufferIndex -1",
                            "Cannot find StreamBuffer for reqId 1, outBufferIndex 2",
                            "onReqBuffer failed! reqId 1, outBufferIndex 0"));
}

TEST_F(BufferCallTest, CallThatNamesNoPendingRequestOrHasAnotherNameGetsNoImage) {
    const Request still = submitStill(1);
    const LogCapture log;
    QIMResultInterface withoutId = callFor(1, {0});
    withoutId.result.extraMap.clear();
    QIMResultInterface misnamed = callFor(1, {0});
    misnamed.result.callbackName = "acquireBufferFromQim2";
    // With a frame for request 1 inside, the call could answer that request if it were handled as
    // a result.
    misnamed.frames.push_back({.requestId = 1});

    // -1 marks a record that was looked at and refused. An fd still at 777 means that the call was
    // turned away before its records were touched.
    EXPECT_THAT(fdsAfter(callFor(9, {0})), ElementsAre(-1));
    EXPECT_THAT(fdsAfter(withoutId), ElementsAre(kUnserved));
    EXPECT_THAT(fdsAfter(misnamed), ElementsAre(kUnserved));
    // Request 1 must still be pending here, so that this error is its first answer.
    adapter.sendFinal({1}, DAK_RESULT_TYPE_ERROR);

    EXPECT_THAT(waitForAnswer(1), Failed(1)) << "a call was taken for a result";
    EXPECT_EQ(still.outputs[0]->history().requestCount, 0U);
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_WARN, "Cannot find requestId 9 in RequestDataQueue"));
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_ERROR, "Failed to find mainReqId for curReqId 55"));
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_DEBUG, "Unsupport callback command: acquireBufferFromQim2"));
}

TEST_F(BufferCallTest, FlushRefusesEveryRecord) {
    const Request still = submitStill(2);
    still->captureFlag = true;
    const LogCapture log(QIM_LOG_LEVEL_WARN);
    const Barrier inAbort = adapter.blockIn(DAK_CMD_ABORT);
    // flush stays blocked inside the abort, so it needs a thread of its own while this one makes
    // the call.
    const auto flush = std::async(std::launch::async, [&] { entrance(RAWPROC_NODE)->flush(-1); });
    ASSERT_TRUE(inAbort.waitForArrivals());

    EXPECT_THAT(fdsAfter(callFor(1, {0, 1})), ElementsAre(-1, -1));

    // Has to come before the test ends: the future from std::async waits for flush in its
    // destructor.
    inAbort.open();
    EXPECT_EQ(still.outputs[0]->history().requestCount, 0U);
    EXPECT_EQ(log.count("Refuse to allocate buffer during FLUSHING! reqId:1"), 2U);
}

TEST_F(BufferCallTest, ImageThatComesAfterTheAnswerIsNotAttached) {
    for (const bool isIdReused : {false, true}) {
        SCOPED_TRACE(isIdReused ? "another request has its id by then" : "no request has its id");
        const Request still = submitStill(1);
        const uint32_t id = still->requestId;
        const Barrier inAllocator;
        // The barrier is captured by copy, and the copies share their state: the open further down
        // releases the allocator here.
        still.outputs[0]->setAllocator([inAllocator] {
            inAllocator.arriveAndWait();
            return host::makeImage(kStreamWidth, kStreamHeight, Format_RawPlain16);
        });
        auto call = std::async(std::launch::async, [&] { return fdsAfter(callFor(id, {0})); });
        ASSERT_TRUE(inAllocator.waitForArrivals());

        // The request is answered while its allocator still runs, so the image arrives for an
        // output that no longer waits for it.
        adapter.sendFinal({id}, DAK_RESULT_TYPE_ERROR);
        waitForAnswer(id);
        if (isIdReused) {
            // Now a lookup by id succeeds again but finds another request, so the id alone does
            // not show that the output is still waiting.
            submit(RAWPROC_NODE, {id});
        }
        inAllocator.open();

        EXPECT_THAT(call.get(), ElementsAre(-1));
        EXPECT_EQ(imageIn(still.outputs[0]), nullptr);
    }
}

TEST_F(BufferCallTest, ImageThatIsReplacedIsUnlocked) {
    const Request frame = submit(RTYP2_NODE, {1}).front();
    const host::HostImagePtr replaced = imageIn(frame.outputs[0]);
    // Checked first, because an empty list of holders at the end proves nothing unless the lock
    // was there before.
    ASSERT_THAT(replaced->lockHolders(), ElementsAre("ALG_RT_OUT"));

    const std::vector<int32_t> fds = fdsAfter(callFor(1, {0}));

    EXPECT_NE(imageIn(frame.outputs[0]), replaced);
    EXPECT_THAT(fds, ElementsAre(imageIn(frame.outputs[0])->fd()));
    EXPECT_THAT(replaced->lockHolders(), IsEmpty());
}

}  // namespace
}  // namespace qim::test
