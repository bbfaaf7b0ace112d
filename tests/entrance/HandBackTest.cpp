// Every way in which a request's images come back, for every flow that lends them out. The promise of each
// request fails the test if an image comes back while the adapter or the codec may still use it; here each
// request that was taken is answered once, or dropped with a line that says so.
#include <string>
#include <tuple>

#include "common/OneOf.h"
#include "tests/entrance/RawFrames.h"
#include "tests/support/EntranceTest.h"
#include "tests/support/LogCapture.h"

namespace qim::test {
namespace {

using testing::Contains;
using testing::Each;
using testing::SizeIs;
using testing::UnorderedElementsAreArray;

// The values index the table of names in nameOf, as do those of Ending. A new value or another
// order needs the same change there.
enum class Flow { PLAIN, SUPER_MOON, FUSION, COMPRESSED };
enum class Ending { FINAL_RESULT, EARLY_RELEASE, FLUSH, REFUSED_ORDER, TEARDOWN };

Request withAlgorithm(Request request, const char* algorithm) {
    request->rawAlgoNames = {algorithm};
    return request;
}

class HandBackTest : public EntranceTest, public testing::WithParamInterface<std::tuple<Flow, Ending>> {
protected:
    // The parameters decide who holds on to the images. A compressed flow has two borrowers, the
    // adapter and the codec, so both are held. For a refused order, processing is held while flush
    // and abort are turned down, and other commands go through.
    HandBackTest() {
        if (flow == Flow::COMPRESSED) {
            enableCompression();
            codec.treat(CodecOp::ENCODE, CodecFate::HOLD);
        }
        if (ending == Ending::REFUSED_ORDER) {
            adapter.decide([](const QIMRequestInterface& submitted) {
                if (isOneOf(submitted.request.commandType, {DAK_CMD_FLUSH, DAK_CMD_ABORT})) {
                    return Fate::REFUSE;
                }
                return adapter::isProcessing(submitted) ? Fate::HOLD : Fate::PROCESS;
            });
        } else {
            adapter.holdResults();
        }
    }

    GRAPH_NODE_ID node() const { return flow == Flow::COMPRESSED ? RTYP_NODE : RAWPROC_NODE; }

    // Everything is held: the adapter's jobs, and the codec's encode.
    void submitFlow() {
        switch (flow) {
            case Flow::PLAIN:
                first = makeRequest(1);
                submitAll({first});
                break;
            // The second request stays behind in the entrance while the adapter has the first, and
            // finishWork relies on that. In the fusion flow, by contrast, the second submission
            // sends both.
            case Flow::SUPER_MOON:
                first = withAlgorithm(makeRequest(1, rawInputs(2), {blankBuffer(streamOf(EXT_PREVIEW_OUT))}),
                                      "supermoonRaw");
                submitAll({first, withAlgorithm(
                                      makeRequest(2, rawInputs(2), {blankBuffer(streamOf(EXT_PREVIEW_OUT))}),
                                      "supermoonRaw")});
                break;
            case Flow::FUSION: {
                const auto fusion = [](uint32_t id) {
                    return withAlgorithm(makeRequest(id, rawInputs(2),
                                                     {blankBuffer(streamOf(EXT_RAW_OUT, Format_RawPlain16))}),
                                         "fusion");
                };
                first = fusion(1);
                submitAll({first, fusion(2)});
                break;
            }
            case Flow::COMPRESSED:
                first = makeVideoRequest(1);
                submitAll({first});
                break;
        }
    }

    void submitAll(const std::vector<Request>& requests) {
        for (const Request& request : requests) {
            ASSERT_TRUE(submit(node(), request));
            // Reached only for a request that was taken. The ids stay in order of submission,
            // which the expected answers below depend on.
            ids.push_back(request->requestId);
        }
    }

    // The first job lets go of its request's first input, which another borrower may still have.
    void releaseFirstInput() {
        adapter.sendPartial(1, DAK_PARTIAL_RESULT_RELEASE_INPUT, {0});
        // In a fusion the second job reads the same input, and in a compressed flow the encoder
        // does. The partial result is then answered with an empty list, and otherwise with the
        // input itself.
        const bool isStillLent = flow == Flow::FUSION || flow == Flow::COMPRESSED;
        EXPECT_THAT(waitForCompletions(1),
                    ElementsAre(isStillLent ? Released(1, {}) : Released(1, {first.inputs[0]})));
    }

    // The codec and the adapter finish whatever they still have, in id order.
    void finishWork() {
        if (flow == Flow::COMPRESSED && !isFlushed()) {
            codec.release(CodecOp::ENCODE, 1);
        }
        for (const uint32_t id : ids) {
            // After a flush the second request of a super moon flow is no longer sent, so the
            // adapter has no job 2 to release. Of the ids 1 and 2 just 1 is released then, yet
            // both are expected to fail.
            const bool isSubmitted = flow != Flow::SUPER_MOON || id == 1 || !isFlushed();
            if (isSubmitted) {
                adapter.release(id);
            }
        }
    }

    // A refused order counts as well, because that ending also calls flush; only the adapter's
    // reply differs.
    bool isFlushed() const { return ending == Ending::FLUSH || ending == Ending::REFUSED_ORDER; }

    // Turns the ids into one matcher each, in order of submission: with ids 1 and 2 and Failed,
    // the result is Failed(1), Failed(2).
    std::vector<testing::Matcher<const Completion&>> each(
        testing::Matcher<const Completion&> (*answer)(uint64_t)) {
        std::vector<testing::Matcher<const Completion&>> answers;
        for (const uint32_t id : ids) {
            answers.push_back(answer(id));
        }
        return answers;
    }

    // Both are set by their initializers before the constructor's body runs, which already reads
    // them.
    const Flow flow = std::get<0>(GetParam());
    const Ending ending = std::get<1>(GetParam());
    Request first;
    std::vector<uint32_t> ids;
    LogCapture log;
};

TEST_P(HandBackTest, NoImageComesBackWhileItIsLentAndEveryRequestIsAnsweredOnce) {
    ASSERT_NO_FATAL_FAILURE(submitFlow());

    switch (ending) {
        case Ending::FINAL_RESULT:
            finishWork();
            // In the order in which the results came.
            EXPECT_THAT(waitForCompletions(ids.size()), testing::ElementsAreArray(each(Succeeded)));
            break;
        case Ending::EARLY_RELEASE:
            releaseFirstInput();
            finishWork();
            // One answer more than there are requests, since the early release is reported as a
            // completion of its own.
            EXPECT_THAT(waitForCompletions(ids.size() + 1), Contains(Succeeded(ids.back())));
            break;
        case Ending::FLUSH:
            EXPECT_TRUE(entrance(node())->flush(-1));
            // Read without waiting: the adapter accepted the order, so the answers must be there
            // by the time flush returns.
            EXPECT_THAT(completions(), testing::ElementsAreArray(each(Failed)));
            break;
        case Ending::REFUSED_ORDER:
            EXPECT_TRUE(entrance(node())->flush(-1));
            // The compressed flow runs on RTYP_NODE, which is stopped with a flush order. The
            // others run on RAWPROC_NODE, which is stopped with an abort.
            EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_ERROR,
                                     flow == Flow::COMPRESSED ? "flush dak fail" : "abort dak fail"));
            // The failures come only now, as the adapter lets go of its jobs. Their order is left
            // open.
            finishWork();
            EXPECT_THAT(waitForCompletions(ids.size()), UnorderedElementsAreArray(each(Failed)));
            break;
        case Ending::TEARDOWN:
            manager->uninit();
            // Teardown calls no callback. Each request must instead be named in a warning, such as
            // "[req:1]".
            EXPECT_THAT(completions(), IsEmpty());
            for (const uint32_t id : ids) {
                EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_WARN, "[req:" + std::to_string(id) + "]")) << log;
            }
            break;
    }
    // Holds for all endings: whichever way the request ended, no image may stay locked.
    EXPECT_THAT(lockedImages(), IsEmpty());
}

// Joins the two names, so FUSION with FLUSH gives "FusionFlush". The tables are indexed by the
// enum values and have to list them in the same order.
std::string nameOf(const testing::TestParamInfo<std::tuple<Flow, Ending>>& info) {
    constexpr const char* kFlows[] = {"Plain", "SuperMoon", "Fusion", "Compressed"};
    constexpr const char* kEndings[] = {"FinalResult", "EarlyRelease", "Flush", "RefusedOrder", "Teardown"};
    return std::string(kFlows[static_cast<int>(std::get<0>(info.param))]) +
           kEndings[static_cast<int>(std::get<1>(info.param))];
}

// Four flows with five endings make 20 tests.
INSTANTIATE_TEST_SUITE_P(
    EveryFlowAndEnding, HandBackTest,
    testing::Combine(testing::Values(Flow::PLAIN, Flow::SUPER_MOON, Flow::FUSION, Flow::COMPRESSED),
                     testing::Values(Ending::FINAL_RESULT, Ending::EARLY_RELEASE, Ending::FLUSH,
                                     Ending::REFUSED_ORDER, Ending::TEARDOWN)),
    nameOf);

}  // namespace
}  // namespace qim::test
