// What the entrance's tests take for granted of the host's adapter.
#include <gmock/gmock.h>

#include "tests/support/Requests.h"
#include "tests/support/ScriptedAdapter.h"

extern "C" DAKSubmitFunction DAKAdapterSubmit;

namespace qim::test {
namespace {

using testing::ElementsAre;

DAKFrameBuffer frameOf(const StreamBufferPtr& buffer) {
    const host::HostImagePtr image = host::asHostImage(buffer->getImageBuffer());
    return {.stride = {static_cast<int32_t>(image->getStride(0))},
            .scanline = {static_cast<int32_t>(image->getScanline(0))},
            .fdNum = 1,
            .fd = {image->fd()}};
}

class AdapterTest : public testing::Test {
protected:
    AdapterTest() {
        QIMRequestInterface create{.request = {.commandType = DAK_CMD_CREATE}};
        QIMResultInterface created;
        DAKAdapterSubmit(create, &created);
        context = created.result.clientContext;
    }

    ~AdapterTest() override { submit({.commandType = DAK_CMD_DESTROY}); }

    int submit(DAKRequestParams params) {
        QIMRequestInterface request{.request = std::move(params), .resultCallback = &callable};
        request.request.clientContext = context;
        return DAKAdapterSubmit(request, nullptr);
    }

    int process(const Request& request) {
        return submit({.commandType = DAK_CMD_PROCESS,
                       .inputFrame = {frameOf(request.inputs[0])},
                       .outputFrame = {frameOf(request.outputs[0])},
                       .requestId = request->requestId});
    }

    ScriptedAdapter adapter;
    Recording<uint64_t> answered;
    DAKResultCallback callable = [this](void* result) {
        answered.add(static_cast<QIMResultInterface*>(result)->frames.at(0).requestId);
    };
    void* context = nullptr;
};

TEST_F(AdapterTest, CopiesFromAnImageThatWasFreedWhileItsRequestWasHeld) {
    const Request request = makeRequest(1);
    const Pixels picture = pixelsOf(request.inputs[0]);
    adapter.holdResults();
    process(request);
    request.inputs[0]->setImageBuffer(nullptr);
    process(makeRequest(2));  // Takes over the fd.

    adapter.release(2);
    adapter.release(1);

    EXPECT_THAT(answered.soFar(), ElementsAre(2, 1));
    EXPECT_EQ(pixelsOf(request.outputs[0]), picture);
}

TEST_F(AdapterTest, FinishesItsWorkAtAFlushAndAnswersNoZoomQuery) {
    submit({.commandType = DAK_CMD_PROCESS, .requestType = DAK_REQUEST_TYPE_QUERY, .requestId = 1});
    process(makeRequest(2));

    EXPECT_EQ(submit({.commandType = DAK_CMD_FLUSH}), DAK_STATUS_OK);

    EXPECT_THAT(answered.soFar(), ElementsAre(2));
}

TEST_F(AdapterTest, KnowsNothingOfADestroyedClient) {
    adapter.holdResults();
    process(makeRequest(1));

    submit({.commandType = DAK_CMD_DESTROY});

    EXPECT_FALSE(adapter.sendFinal({1}));
    for (const DAK_COMMAND_TYPE command : {DAK_CMD_PROCESS, DAK_CMD_FLUSH, DAK_CMD_ABORT, DAK_CMD_QUERY}) {
        EXPECT_EQ(submit({.commandType = command}), DAK_STATUS_FAILED) << command;
    }
    context = nullptr;
    EXPECT_EQ(submit({.commandType = DAK_CMD_PROCESS}), DAK_STATUS_FAILED);
    EXPECT_EQ(submit({.commandType = DAK_CMD_INIT}), DAK_STATUS_OK);
    EXPECT_THAT(answered.soFar(), testing::IsEmpty());
}

}  // namespace
}  // namespace qim::test
