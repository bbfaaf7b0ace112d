// The framework's questions, as the adapter gets them.
#include <thread>

#include "config/DebugProperties.h"
#include "config/VendorTags.h"
#include "host/Services.h"
#include "tests/support/EntranceTest.h"
#include "tests/support/TraceCapture.h"

namespace qim::test {
namespace {

using Extras = std::map<std::string, int64_t>;

Extras extrasOf(const QIMRequestInterface& sent) {
    Extras extras;
    for (const auto& [key, extra] : sent.request.extraMap) {
        extras[key] = extra.value;
    }
    return extras;
}

class QueryTest : public EntranceTest {
protected:
    ~QueryTest() override { atraceDetailEnableProp = 0; }

    QIMRequestInterface ask(uint32_t kind) {
        void* const client = manager->getAlgoEntrance(params.nodeId)->getDakClient();
        adapter.forgetCalls();
        params.queryType = QUERY_TYPE{kind};
        EXPECT_TRUE(manager->queryAlgoInfo(params));
        EXPECT_EQ(adapter.requests().size(), 1U);
        QIMRequestInterface sent = adapter.requests().at(0);
        EXPECT_EQ(sent.request.clientContext, client);
        EXPECT_EQ(sent.request.requestId, params.requestNumber);
        EXPECT_EQ(sent.adapterMetadata.Metadata, params.metadata.get());
        return sent;
    }

    int payload = 0;
    QueryParams params{.nodeId = ALGO_QUERY_NODE,
                       .metadata = host::makeMetadata(),
                       .characteristics = host::makeMetadata(),
                       .zoomSizes = {4000, 3000, 1920, 1080},
                       .imageWidth = 640,
                       .imageHeight = 480,
                       .requestNumber = 0x100000002,
                       .payload = &payload};
};

TEST_F(QueryTest, EachKindHasItsCommandNameAndExtras) {
    const auto address = reinterpret_cast<intptr_t>(&payload);
    const struct {
        uint32_t kind;
        uint32_t command;
        uint32_t requestType;
        const char* name;
        Extras extras;
    } kinds[] = {
        {0, 3, 9, "", {}},
        {1,
         13,
         0,
         "captureControlInfo",
         {{"CaptureControlInfo", address}, {"imageWidth", 640}, {"imageHeight", 480}}},
        {2, 13, 0, "QuerySeamlessInfo", {{"payload", address}}},
        {3, 13, 0, "QueryVideoStageInfo", {}},
        {4, 8, 0, "QuerySeamlessConfig", {{"payload", address}}},
        {5, 13, 0, "QueryMcssFps", {}},
        {6, 13, 0, "QueryFallbackInfo", {}},
        {7, 13, 0, "captureReprocess", {{"CaptureControlInfo", address}}},
        {8, 3, 27, "", {}},
        {9, 13, 0, "QueryVideoBokehFocus", {}},
    };
    for (const auto& each : kinds) {
        SCOPED_TRACE(each.kind);
        const QIMRequestInterface sent = ask(each.kind);
        EXPECT_EQ(sent.request.commandType, each.command);
        EXPECT_EQ(sent.request.requestType, each.requestType);
        EXPECT_EQ(sent.request.callbackName, each.name);
        EXPECT_EQ(extrasOf(sent), each.extras);
        EXPECT_EQ(sent.request.inputFrame.size(), each.kind == 0 ? 2U : 0U);
        EXPECT_EQ(sent.request.nodeSceneNames.size(), each.command == 3 ? 2U : 0U);
    }
}

TEST_F(QueryTest, RegistryRefusesUnknownKindsAndNodes) {
    const auto target = manager->getAlgoEntrance(params.nodeId);
    adapter.forgetCalls();
    std::vector<std::string> names;

    params.queryType = QUERY_TYPE{10};
    EXPECT_FALSE(manager->queryAlgoInfo(params));
    QueryParams elsewhere{.nodeId = YUV2JPG_NODE};
    EXPECT_FALSE(manager->queryAlgoInfo(elsewhere));
    EXPECT_FALSE(manager->queryAlgoPreProcess(YUV2JPG_NODE, names, nullptr));
    EXPECT_THAT(adapter.commands(), IsEmpty());

    // The entrance itself takes what it does not know for the capture-control query.
    EXPECT_TRUE(target->queryAlgoInfo(params));
    EXPECT_EQ(adapter.requests().at(0).request.callbackName, "captureControlInfo");
}

TEST_F(QueryTest, CharacteristicsMakeWayForPhysicalMetadata) {
    void* const characteristics = params.characteristics.get();
    const auto expectSent = [this](uint32_t kind, void* own, const std::vector<void*>& list) {
        const AdapterMetadata sent = ask(kind).adapterMetadata;
        EXPECT_EQ(sent.characteristics, own) << "kind " << kind;
        EXPECT_EQ(sent.staticMetadataList, list) << "kind " << kind;
    };
    expectSent(1, nullptr, {characteristics});
    expectSent(4, characteristics, {});

    params.physicalMetadata = {host::makeMetadata(), nullptr, host::makeMetadata()};
    expectSent(1, characteristics, {params.physicalMetadata[0].get(), params.physicalMetadata[2].get()});
    expectSent(0, nullptr, {characteristics});

    params = {.nodeId = REALTIME_NODE};
    expectSent(1, nullptr, {nullptr});
    expectSent(8, nullptr, {nullptr});
}

TEST_F(QueryTest, ZoomQueryCarriesTwoSizesAndIsTraced) {
    atraceDetailEnableProp = 1;
    manager->setQimConfigInfo({.sceneMode = SCENE_SAT});
    params.nodeId = RTYP_NODE;
    const TraceCapture trace;

    const DAKRequestParams sent = ask(0).request;

    EXPECT_THAT(sent.nodeSceneNames, ElementsAre("RtYpNode", "sat"));
    const std::vector<DAKFrameBuffer>& frames = sent.inputFrame;
    EXPECT_THAT(
        std::vector({frames.at(0).width, frames.at(0).height, frames.at(1).width, frames.at(1).height}),
        ElementsAre(4000, 3000, 1920, 1080));
    EXPECT_THAT(trace.events(),
                ElementsAre("[QIM]AtraceGuard_QIM send queryType 9 to Algo | reqNum: 4294967298 ,nodeId: 1",
                            TraceCapture::kEnd));
}

TEST_F(QueryTest, AdapterReadsWhatTheCaptureSimulationWroteAndAnswersInPlace) {
    constexpr uint32_t kQuestion = host::locationOf(TAMO_CONTROL_FRAME_FLAG);
    constexpr uint32_t kAnswer = host::locationOf(TAMO_CONTROL_PORTRAIT_STYLE);
    const host::HookScope simulation =
        host::simulateCaptures([&](const MetadataPtr& metadata) { host::setTag(metadata, kQuestion, 5, 6); });
    adapter.decide([&](const QIMRequestInterface& sent) {
        void* values = nullptr;
        size_t count = 0;
        void* const metadata = sent.adapterMetadata.Metadata;
        if (metadata != nullptr && sent.metaOps.getMeta(metadata, kQuestion, &values, &count)) {
            EXPECT_TRUE(sent.metaOps.updateMeta(metadata, kAnswer, values, count));
        }
        return Fate::PROCESS;
    });

    ask(7);
    EXPECT_THAT(host::getTag<int32_t>(params.metadata, kAnswer), IsEmpty());
    ask(1);
    EXPECT_THAT(host::getTag<int32_t>(params.metadata, kAnswer), ElementsAre(5, 6));
}

TEST_F(QueryTest, PreProcessQueryIsKnownByItsNameAlone) {
    std::vector<std::string> names = {"hdr", "night"};

    EXPECT_TRUE(manager->queryAlgoPreProcess(RAWPROC_NODE, names, params.metadata));

    const QIMRequestInterface sent = adapter.requests().back();
    EXPECT_EQ(sent.request.commandType, 0U);
    EXPECT_EQ(sent.request.callbackName, "ProcessPreRequest");
    EXPECT_EQ(sent.request.algoNames, names);
    EXPECT_EQ(sent.request.clientContext, manager->getAlgoEntrance(RAWPROC_NODE)->getDakClient());
    EXPECT_EQ(sent.adapterMetadata.Metadata, nullptr);
    EXPECT_THAT(sent.adapterMetadata.staticMetadataList, ElementsAre(params.metadata.get()));
}

TEST_F(QueryTest, RefusalIsOnlyLogged) {
    manager->getAlgoEntrance(params.nodeId);
    adapter.decide([](const QIMRequestInterface&) { return Fate::REFUSE; });
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    std::vector<std::string> names;

    ask(5);
    ask(8);
    EXPECT_TRUE(manager->queryAlgoPreProcess(params.nodeId, names, nullptr));

    EXPECT_THAT(log.messages(), ElementsAre("query dak fail QueryMcssFps", "query dak fail",
                                            "prequery dak fail ProcessPreRequest"));
}

TEST_F(QueryTest, QueryDoesNotWaitForARequest) {
    params.nodeId = RTYP_NODE;
    const Barrier submitting;
    adapter.decide([submitting](const QIMRequestInterface& sent) {
        if (adapter::isProcessing(sent)) {
            submitting.arriveAndWait();
        }
        return Fate::PROCESS;
    });
    const std::jthread framework([&] { submit(RTYP_NODE, {1}); });
    ASSERT_TRUE(submitting.waitForArrivals());

    ask(0);
    ask(2);
    submitting.open();
}

}  // namespace
}  // namespace qim::test
