// The state word, configure and endConfigure.
#include "algo/AlgoEntrance.h"
#include "config/DebugProperties.h"
#include "host/ConfigLoader.h"
#include "tests/support/EntranceTest.h"
#include "tests/support/TraceCapture.h"

namespace qim::test {
namespace {

class ConfigurationTest : public EntranceTest {
protected:
    // Both settings outlive the fixture, one being static and the other a global variable. Without
    // the reset, the scenes and switches of one test would leak into the next.
    ~ConfigurationTest() override {
        ConfigLoader::clear();
        atraceDetailEnableProp = 0;
    }

    // Fetches the entrance without configuring it, so a test decides itself when the first
    // configure happens. The cast to a reference throws std::bad_cast if the node's entrance is of
    // another type.
    AlgoEntrance& unconfigured(GRAPH_NODE_ID node) {
        return dynamic_cast<AlgoEntrance&>(*manager->getAlgoEntrance(node));
    }
};

// Tries 5 origins against 6 targets, 30 pairs in all. Nine are allowed, 2 into state 1, 3 into
// state 2 and 4 into state 4, and the other 21 must each log one refusal.
TEST_F(ConfigurationTest, StateRuleAllowsNineTransitions) {
    AlgoEntrance& machine = unconfigured(COPY_NODE);
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    std::map<uint32_t, std::vector<uint32_t>> originsOf;

    for (uint32_t from = 0; from <= 4; ++from) {
        // Sets the origin directly, so even state 3 can be tried, which no allowed transition
        // leads to.
        machine.setState(ALGO_ENTRANCE_STATES{from});
        for (uint32_t to = 0; to <= 5; ++to) {
            if (machine.ruleOfCheckFSM(ALGO_ENTRANCE_STATES{to})) {
                originsOf[to].push_back(from);
            }
        }
    }

    // A key exists only where some transition was allowed, so the absence of 0, 3 and 5 means that
    // nothing may move there.
    EXPECT_EQ(originsOf, decltype(originsOf)({{1, {0, 4}}, {2, {1, 2, 4}}, {4, {0, 1, 2, 4}}}));
    EXPECT_EQ(log.count("FSM: "), 21U);
    EXPECT_TRUE(log.contains("FSM: as-is:(3), to-be(2)")) << log;
}

// endConfigure and a request leave the state at 4, and another request leaves it at 1 after
// configure. Flush takes it back to 4, from where configure works again.
TEST_F(ConfigurationTest, OnlyConfigureAndFlushMoveTheState) {
    AlgoEntrance& target = unconfigured(YUVPROC_NODE);
    EndConfigParam end;
    target.endConfigure(end);
    EXPECT_TRUE(submit(target, makeRequest(1)));
    EXPECT_THAT(waitForAnswer(1), Succeeded(1));
    EXPECT_EQ(target.getState(), 4U);

    target.configure({});
    EXPECT_TRUE(submit(target, makeRequest(2)));
    EXPECT_THAT(waitForAnswer(2), Succeeded(2));
    EXPECT_EQ(target.getState(), 1U);

    target.flush(-1);
    EXPECT_EQ(target.getState(), 4U);
    target.configure({});
    EXPECT_EQ(target.getState(), 1U);
}

// The adapter refuses the configuration, which is logged, yet endConfigure returns true and keeps
// what it was given.
TEST_F(ConfigurationTest, EndConfigureSendsTheSizesWithoutAClientAndHoldsThoughRefused) {
    atraceDetailEnableProp = 1;
    AlgoEntrance& target = unconfigured(RTYP_NODE);
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    const TraceCapture trace;
    adapter.refuse(DAK_CMD_CONFIG);
    EndConfigParam end{4000, 3000, {}, {.sceneMode = SCENE_SAT}, appSettings};

    EXPECT_TRUE(target.endConfigure(end));

    const QIMRequestInterface sent = adapter.requests().back();
    EXPECT_EQ(sent.request.commandType, 8U);
    EXPECT_EQ(sent.request.clientContext, nullptr);
    EXPECT_EQ(sent.request.extraMap.at("imageWidth").value, 4000);
    EXPECT_EQ(sent.request.extraMap.at("imageHeight").value, 3000);
    EXPECT_EQ(sent.adapterMetadata.Metadata, appSettings.get());
    EXPECT_THAT(log.messages(), ElementsAre("config dak fail"));
    EXPECT_THAT(trace.events(),
                ElementsAre("[QIM]AtraceGuard_QIM do algo config ,nodeId: 1", TraceCapture::kEnd));
    EXPECT_EQ(host::liveCodecClients(), 0U);

    // The scene name "sat" in this later request can only stem from the endConfigure above, which
    // shows that its scene was kept despite the refusal.
    target.init(nullptr);
    EXPECT_THAT(adapter.requests().back().request.nodeSceneNames, ElementsAre("RtYpNode", "sat"));
}

// Modes 3 and 7 are listed for one scene. Each refused case spoils a single condition of an
// accepted one: application type 2, mode 0 or another scene.
TEST_F(ConfigurationTest, LivePhotoNeedsAListedSceneAndModeAndAnyAppTypeButTwo) {
    ConfigLoader::addSportLivePhotoScene(SCENE_SAT, 3);
    ConfigLoader::addSportLivePhotoScene(SCENE_SAT, 7);
    const auto isLivePhoto = [this](uint32_t scene, int32_t uiMode, int32_t appType) {
        // A fresh capture for each call, so that a line from an earlier configuration cannot
        // answer for this one.
        const LogCapture log;
        config = {.sceneMode = scene, .uiMode = uiMode, .appType = appType};
        configure(RTYP_NODE);
        return log.contains(QIM_LOG_LEVEL_INFO, "m_enableBufCompress 0 m_isSupportLivePhotoScene 1");
    };

    EXPECT_TRUE(isLivePhoto(SCENE_SAT, 7, -1));
    EXPECT_TRUE(isLivePhoto(SCENE_SAT, 3, 1));
    EXPECT_FALSE(isLivePhoto(SCENE_SAT, 7, 2));
    EXPECT_FALSE(isLivePhoto(SCENE_SAT, 0, -1));
    EXPECT_FALSE(isLivePhoto(SCENE_NORMAL, 7, -1));
}

class SatProTest : public ConfigurationTest {
protected:
    // Sets up every condition the provider asks for, so each test can take away one at a time. The
    // base fixture's destructor clears these settings again.
    SatProTest() {
        ConfigLoader::setInt("ENABLE_SATPRO_FEATURE", 1);
        ConfigLoader::addSatProScene(SCENE_SAT, 7);
        config = {.sceneMode = SCENE_SAT, .uiMode = 7};
    }

    // The adapter learns of SAT-Pro from the type of an input.
    bool isOnAfterConfigure() {
        configure(RTYP2_NODE);
        // Ids are never reused within a test, so the adapter's record looked up below belongs to
        // this very request.
        const uint32_t id = ++m_lastId;
        submit(RTYP2_NODE, makeRequest(id, {filledBuffer(streamOf(EXT_REALTIME_YUV_OUT), id)},
                                       {blankBuffer(streamOf(EXT_PREVIEW_OUT))}));
        waitForAnswer(id);
        return adapter.request(id).request.inputFrame.at(0).bufferType == 17;
    }

    // After uninit the next configure counts as a first one again, which is what makes the
    // provider be asked anew.
    bool isOnAfterFirstConfigure() {
        manager->uninit();
        return isOnAfterConfigure();
    }

private:
    uint32_t m_lastId = 0;
};

// The framework says yes all the way through. Still, a different application type, mode or scene,
// the provider's disabling or the switched-off feature is each enough for a no.
TEST_F(SatProTest, FirstConfigureAsksTheProviderWhateverTheFrameworkSays) {
    config.satProEnable = 1;
    const QimConfigInfo supported = config;
    EXPECT_TRUE(isOnAfterFirstConfigure());

    config.appType = 0;
    EXPECT_FALSE(isOnAfterFirstConfigure());
    config = supported;
    config.uiMode = 8;
    EXPECT_FALSE(isOnAfterFirstConfigure());
    config = supported;
    config.sceneMode = SCENE_NORMAL;
    EXPECT_FALSE(isOnAfterFirstConfigure());

    config = supported;
    ConfigLoader::setSatProDisabled(true);
    EXPECT_FALSE(isOnAfterFirstConfigure());
    ConfigLoader::setSatProDisabled(false);
    ConfigLoader::setInt("ENABLE_SATPRO_FEATURE", 0);
    EXPECT_FALSE(isOnAfterFirstConfigure());
}

// The first configure gets a yes from the provider, and the second follows the configuration,
// where satProEnable has not been set. With the two answers swapped the framework still wins,
// until a flush makes the provider, now disabled, decide again.
TEST_F(SatProTest, RepeatedConfigureTakesTheFrameworksWordUntilAFlush) {
    EXPECT_TRUE(isOnAfterConfigure());
    EXPECT_FALSE(isOnAfterConfigure());

    ConfigLoader::setSatProDisabled(true);
    config.satProEnable = 1;
    EXPECT_TRUE(isOnAfterConfigure());

    entrance(RTYP2_NODE)->flush(-1);
    EXPECT_FALSE(isOnAfterConfigure());
}

}  // namespace
}  // namespace qim::test
