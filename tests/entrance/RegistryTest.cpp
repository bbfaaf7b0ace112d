// Which entrances AlgoManager makes, shares, keeps and lets go.
#include <future>
#include <thread>

#include "config/DebugProperties.h"
#include "host/ConfigLoader.h"
#include "host/Services.h"
#include "tests/support/EntranceTest.h"

namespace qim::test {
namespace {

using testing::Pair;
using WeakEntrance = std::weak_ptr<IAlgoEntrance>;

class RegistryTest : public EntranceTest {
protected:
    // The loader's settings and the property are shared by the whole process, so they would leak
    // into the next test. A destructor puts them back even when an assertion ends the test early.
    ~RegistryTest() override {
        ConfigLoader::clear();
        forceTestModeProp = 0;
    }

    // For the switches that a registry reads when it is made.
    void renewManager() { manager = std::make_shared<AlgoUtils::AlgoManager>(); }
};

TEST_F(RegistryTest, HasOneEntranceForEachOfTwelveNodes) {
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    std::vector<uint32_t> served;

    // The range has 33 ids. Twelve are served and the other 21 each log one failed creation, which
    // is where the count below comes from. Asking again for a served id must give the same object.
    for (uint32_t id = 0; id <= 32; ++id) {
        if (const auto found = manager->getAlgoEntrance(GRAPH_NODE_ID{id})) {
            served.push_back(id);
            EXPECT_EQ(manager->getAlgoEntrance(GRAPH_NODE_ID{id}), found);
        }
    }

    EXPECT_THAT(served, testing::ElementsAreArray({0, 1, 5, 8, 9, 11, 13, 14, 16, 18, 19, 20}));
    EXPECT_TRUE(log.contains("unsupported graph node id[17]")) << log;
    EXPECT_EQ(log.count("create null AlgoEntrance"), 21U);
    EXPECT_EQ(manager->getAlgoEntrance(RTYP2_NODE)->getAlgoName(), "RTYP2_NODE");
}

TEST_F(RegistryTest, RecreationFlushesTheOldEntranceAndEndsItOnceTheNewOneStands) {
    // The held result keeps request 1 open, so the recreation has something to flush.
    adapter.holdResults();
    submit(RTYP_NODE, {1});
    // A weak pointer shows when the old entrance ends without keeping it alive.
    const WeakEntrance old = entrance(RTYP_NODE);
    adapter.forgetCalls();

    const auto renewed = manager->getAlgoEntrance(RTYP_NODE, true);

    EXPECT_THAT(completions(), ElementsAre(Failed(1)));
    // The flush goes to the old client, the next three commands build the new one, and the last
    // two end the old one. For a while both clients exist, and the old one goes only after the new
    // one has been initialised.
    EXPECT_THAT(adapter.commands(), ElementsAre(DAK_CMD_FLUSH, DAK_CMD_CREATE, DAK_CMD_SETUP_TAG_SECTIONS,
                                                DAK_CMD_INIT, DAK_CMD_UNINIT, DAK_CMD_DESTROY));
    EXPECT_TRUE(old.expired());
    EXPECT_EQ(manager->getAlgoEntrance(RTYP_NODE), renewed);
}

// Neither configured nor flushed since, an entrance is idle, and still takes requests.
TEST_F(RegistryTest, RecreationAndCleanAnswerWhatIdleEntrancesTook) {
    adapter.holdResults();
    // Each request is still open when its turn comes. Recreation answers request 1, the first
    // clean answers request 2, and the second clean answers 3 and 4, which two different nodes
    // hold. The raw entrance goes on taking requests after it has been cleaned.
    submit(*manager->getAlgoEntrance(RTYP_NODE), makeRequest(1));
    manager->getAlgoEntrance(RTYP_NODE, true);
    const auto raw = manager->getAlgoEntrance(RAWPROC_NODE);
    submit(*raw, makeRequest(2));
    manager->cleanCaptureRequest(1, 0);
    submit(*raw, makeRequest(3));
    submit(*manager->getAlgoEntrance(YUVPROC_NODE), makeRequest(4));

    manager->cleanCaptureRequest(1, 0);

    EXPECT_THAT(completions(), ElementsAre(Failed(1), Failed(2), Failed(3), Failed(4)));
    // Answering a request as failed must also give back the locks on its images.
    EXPECT_THAT(lockedImages(), IsEmpty());
}

// A hit that stored what it found could undo an uninit. Storing would have to wait for the creation here.
TEST_F(RegistryTest, LookupOnlyReads) {
    // Made before the barrier is set, or this creation would be the one to block.
    const auto known = manager->getAlgoEntrance(RTYP_NODE);
    const Barrier creating = adapter.blockIn(DAK_CMD_CREATE);
    const std::jthread creator([&] { manager->getAlgoEntrance(RAWPROC_NODE); });
    ASSERT_TRUE(creating.waitForArrivals());

    // A lookup that waited for the blocked creation would hang here, since open() comes later.
    // EXPECT rather than ASSERT lets a failure go on to open(), without which joining the creator
    // would not end.
    EXPECT_EQ(manager->getAlgoEntrance(RTYP_NODE), known);
    creating.open();
}

TEST_F(RegistryTest, TwoThreadsThatCreateOneNodeLeaveOneEntrance) {
    const Barrier creating = adapter.blockIn(DAK_CMD_CREATE);
    // Only a bool is returned, so neither future keeps an entrance, and with it a client, alive
    // while the clients are counted.
    const auto ask = [&] { return manager->getAlgoEntrance(YUVPROC_NODE) != nullptr; };
    auto first = std::async(std::launch::async, ask);
    auto second = std::async(std::launch::async, ask);
    // Both threads have to be inside the creation at once, which shows that neither waits for the
    // other. Two clients come into being, and the one that is not kept must be gone by the end.
    EXPECT_TRUE(creating.waitForArrivals(2));

    creating.open();

    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_EQ(adapter::clientCount(), 1U);
}

TEST_F(RegistryTest, QueryNodeSharesTheRawClientIfThereIsOne) {
    EXPECT_FALSE(manager->getAlgoEntrance(ALGO_QUERY_NODE)->isSharedClient());
    const auto raw = manager->getAlgoEntrance(RAWPROC_NODE);

    // The existing query entrance keeps its own client when a raw one appears. Only the forced
    // recreation makes it look for a client to share.
    const auto query = manager->getAlgoEntrance(ALGO_QUERY_NODE, true);

    EXPECT_TRUE(query->isSharedClient());
    EXPECT_EQ(query->getDakClient(), raw->getDakClient());
}

TEST_F(RegistryTest, SharingEntranceReplacesOneWithItsOwnClient) {
    const auto raw = manager->getAlgoEntrance(RAWPROC_NODE);
    const WeakEntrance own = manager->getAlgoEntrance(YUVPROC_NODE);

    // Asking for sharing replaces an entrance that does not share, but a second call finds the
    // sharing one and returns it. A plain lookup finds that same entrance from then on.
    const auto sharing = manager->getShareAlgoEntrance(YUVPROC_NODE);

    EXPECT_TRUE(own.expired());
    EXPECT_TRUE(sharing->isSharedClient());
    EXPECT_EQ(sharing->getDakClient(), raw->getDakClient());
    EXPECT_EQ(manager->getShareAlgoEntrance(YUVPROC_NODE), sharing);
    EXPECT_EQ(manager->getAlgoEntrance(YUVPROC_NODE), sharing);
}

TEST_F(RegistryTest, SharingWithoutARawEntranceLeavesTheNodeWithNone) {
    const WeakEntrance own = manager->getAlgoEntrance(YUVPROC_NODE);

    // The call is not free of effects when it fails: the old entrance has already been removed, so
    // the node must be asked for again before it can be used.
    EXPECT_EQ(manager->getShareAlgoEntrance(YUVPROC_NODE), nullptr);
    EXPECT_TRUE(own.expired());
}

TEST_F(RegistryTest, SharingRefusesANodeThatCanHaveNoEntrance) {
    // With a raw entrance in place, a null result can only be due to the node id. The empty
    // command list at the end shows that the refusal comes before anything is created.
    manager->getAlgoEntrance(RAWPROC_NODE);
    adapter.forgetCalls();
    const LogCapture log(QIM_LOG_LEVEL_ERROR);

    for (const uint32_t id : {21U, uint32_t{NODE_MAX_NUM}, 999U}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(manager->getShareAlgoEntrance(GRAPH_NODE_ID{id}), nullptr);
        EXPECT_EQ(manager->getAlgoEntrance(GRAPH_NODE_ID{id}), nullptr);
        EXPECT_TRUE(log.contains("unsupported graph node id[" + std::to_string(id) + "]")) << log;
    }
    EXPECT_THAT(adapter.commands(), IsEmpty());
}

TEST_F(RegistryTest, NothingIsSharedInTestMode) {
    // The property is read when the registry is made, so it has to be set before the renewal.
    // Sharing then falls back to an entrance with its own client instead of null.
    forceTestModeProp = 1;
    renewManager();
    manager->getAlgoEntrance(RAWPROC_NODE);

    EXPECT_FALSE(manager->getShareAlgoEntrance(YUVPROC_NODE)->isSharedClient());
}

TEST_F(RegistryTest, InitAndUninitEndEveryEntranceAndKeepTheSettings) {
    config.sceneMode = SCENE_SAT;
    const WeakEntrance first = entrance(RTYP_NODE);
    EXPECT_TRUE(manager->uninit());
    EXPECT_TRUE(first.expired());

    const WeakEntrance second = manager->getAlgoEntrance(RTYP_NODE);
    EXPECT_TRUE(manager->init(1));
    EXPECT_TRUE(second.expired());

    // Nothing configures the registry after init(), so whatever this creation sends must come from
    // settings kept through both calls. Earlier creations sent INIT too, which is why only the
    // last one is examined.
    manager->getAlgoEntrance(RTYP_NODE);
    const QIMRequestInterface init = adapter.requests(DAK_CMD_INIT).back();
    EXPECT_THAT(init.request.nodeSceneNames, ElementsAre("RtYpNode", "sat"));
    EXPECT_EQ(init.adapterMetadata.Metadata, appSettings.get());
    EXPECT_THAT(init.adapterMetadata.staticMetadataList, ElementsAre(host::addCamera(1).get()));
    EXPECT_EQ(manager->getAppConfigSetting(), appSettings);
}

TEST_F(RegistryTest, SlowShutterEndsTheClientsOwnerBeforeItsSharer) {
    for (const GRAPH_NODE_ID other : {REALTIME_NODE, JPGPACK_NODE}) {  // They change the map's own order.
        config.sceneMode = 0x1000;
        manager->setQimConfigInfo(config);
        manager->getAlgoEntrance(RAWPROC_NODE);
        manager->getAlgoEntrance(other);
        const WeakEntrance sharer = manager->getShareAlgoEntrance(RTRP_NODE);
        // The check runs on each command during uninit(). A DESTROY that found the sharer already
        // gone would mean that the sharer ended before the client it was borrowing.
        adapter.decide([sharer](const QIMRequestInterface& sent) {
            EXPECT_FALSE(sent.request.commandType == DAK_CMD_DESTROY && sharer.expired());
            return Fate::PROCESS;
        });

        manager->uninit();

        // The rule is lifted before the next round, in which a new sharer takes the place of the
        // one that the lambda watches.
        adapter.behaveNormally();
        EXPECT_TRUE(sharer.expired());
        EXPECT_EQ(adapter::clientCount(), 0U);
    }
}

TEST_F(RegistryTest, ClearRealTimeSparesOfflineNodesAndASharingRawPreview) {
    std::map<uint32_t, WeakEntrance> made;
    for (const uint32_t node : {0, 1, 5, 8, 9, 11, 13, 14, 20}) {
        made[node] = manager->getAlgoEntrance(GRAPH_NODE_ID{node});
    }
    EXPECT_TRUE(manager->clearRealTime());
    for (const auto& [node, weak] : made) {
        // Of the nodes made, 0, 1, 5, 8, 9 and 11 end, while 13, 14 and 20 stay.
        EXPECT_EQ(weak.expired(), node < 13) << "node " << node;
    }

    // RTRP_NODE is 9 and ended above, when it had its own client; borrowing the raw one spares it.
    // The same does not hold for RTYP_NODE. The raw entrance has survived the first call, so there
    // is a client to share.
    const WeakEntrance sharingRaw = manager->getShareAlgoEntrance(RTRP_NODE);
    const WeakEntrance sharingYuv = manager->getShareAlgoEntrance(RTYP_NODE);
    manager->clearRealTime();
    EXPECT_FALSE(sharingRaw.expired());
    EXPECT_TRUE(sharingYuv.expired());
}

TEST_F(RegistryTest, ResetRealTimeInitialisesAndUninitialisesInNodeOrder) {
    // The entrances are made in the opposite order of their node numbers, 8 before 1, so the order
    // of creation cannot pass for the order of nodes.
    void* const video = manager->getAlgoEntrance(RTYP3_NODE)->getDakClient();
    void* const preview = manager->getAlgoEntrance(RTYP_NODE)->getDakClient();
    manager->getAlgoEntrance(RAWPROC_NODE);
    const MetadataPtr metadata = host::makeMetadata();
    adapter.forgetCalls();

    EXPECT_TRUE(manager->resetRealTime(metadata));

    std::vector<std::pair<DAK_COMMAND_TYPE, void*>> sent;
    for (const QIMRequestInterface& each : adapter.requests()) {
        sent.emplace_back(each.request.commandType, each.request.clientContext);
        EXPECT_EQ(each.request.requestType, 1U);
    }
    // Each client is initialised and uninitialised before the next one begins, and the raw
    // entrance gets no command at all.
    ASSERT_THAT(sent, ElementsAre(Pair(DAK_CMD_INIT, preview), Pair(DAK_CMD_UNINIT, preview),
                                  Pair(DAK_CMD_INIT, video), Pair(DAK_CMD_UNINIT, video)));
    EXPECT_EQ(adapter.requests().front().adapterMetadata.Metadata, metadata.get());
}

TEST_F(RegistryTest, ThirdPartyBypassSetsTheTagsUpUnasked) {
    const struct {
        int32_t setting;
        uint32_t scene;
        int32_t uiMode;
        size_t setups;
    } cases[] = {
        {1, 0xf00, -1, 1}, {1, 0xf01, -1, 1}, {1, 0x704, -1, 1},
        {0, 0xf00, -1, 0}, {1, 0x703, -1, 0}, {1, 0xf00, 0, 0},
    };
    for (const auto& each : cases) {
        // The setting is read when the registry is made, so the order of these two steps matters.
        // No entrance is created in this test, so a setup command can only come from the
        // configuration itself.
        ConfigLoader::setInt("ENABLE_3RD_BYPASS_FD_TAG_SETUP", each.setting);
        renewManager();
        adapter.forgetCalls();

        manager->setQimConfigInfo({.sceneMode = each.scene, .uiMode = each.uiMode});
        // The second identical call must add nothing: the tags are set up once, not once for each
        // configuration. The cases without a setup each change one condition: the setting, the
        // scene or the ui mode.
        manager->setQimConfigInfo({.sceneMode = each.scene, .uiMode = each.uiMode});

        EXPECT_EQ(adapter.requests(DAK_CMD_SETUP_TAG_SECTIONS).size(), each.setups)
            << "case " << &each - cases;
    }
}

TEST_F(RegistryTest, PlatformMayQueryUnderSatProForAsLongAsTheRegistryLives) {
    platform::IPhysicalPipeline::PlatformQueryParams question{RTYP_NODE, host::makeMetadata(), 8, 77};
    manager->init(1);
    manager->setQimConfigInfo({.satProEnable = 1});
    AlgoUtils::AlgoManager().setQimConfigInfo({});  // Without SAT-Pro it must not take the first one's place.
    // Taken after the temporary registry has ended, so the first one's callback must have survived
    // that too.
    const auto ask = host::platformQueryCallback();

    EXPECT_TRUE(ask(question));
    const QIMRequestInterface sent = adapter.requests().back();
    EXPECT_EQ(sent.request.requestType, 27U);
    EXPECT_EQ(sent.request.requestId, 77U);
    EXPECT_THAT(sent.request.nodeSceneNames, ElementsAre("RtYpNode", "normal"));
    EXPECT_EQ(sent.adapterMetadata.Metadata, question.metadata.get());
    EXPECT_THAT(sent.adapterMetadata.staticMetadataList, ElementsAre(host::addCamera(1).get()));

    // The callback outlives the registry and must then answer false without sending anything. The
    // calls are forgotten after this step, because ending the registry sends commands of its own.
    manager = nullptr;
    adapter.forgetCalls();
    EXPECT_FALSE(ask(question));
    EXPECT_THAT(adapter.commands(), IsEmpty());
}

}  // namespace
}  // namespace qim::test
