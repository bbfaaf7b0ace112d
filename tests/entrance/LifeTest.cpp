// What the adapter hears when an entrance begins and ends.
#include <bit>
#include <functional>
#include <future>
#include <string>
#include <utility>

#include "config/VendorTags.h"
#include "host/ConfigLoader.h"
#include "host/Services.h"
#include "tests/support/EntranceTest.h"

namespace qim::test {
namespace {

using Step = std::pair<uint32_t, uint32_t>;  // A command and its request type.
using Steps = std::vector<Step>;

// Steps are built from plain numbers, while other tests here use the DAK_CMD names. If the value
// of a command changed, the comparisons with these steps would fail.
constexpr Step create(uint32_t type) {
    return {1, type};
}
constexpr Step init(uint32_t type) {
    return {2, type};
}
constexpr Step uninit(uint32_t type) {
    return {4, type};
}
constexpr Step kDestroy{5, 0};
constexpr Step kTagSetup{17, 0};

class LifeTest : public EntranceTest {
protected:
    // Both calls undo state that is shared by the whole process. Being in the destructor, they
    // also run when a failed assertion leaves a test early.
    ~LifeTest() override {
        ConfigLoader::clear();
        host::hideTag(QIM_PARAMETER_SAT_STREAM_SIZE_INFO, false);
    }

    // A new entrance, the only one, that is not configured.
    std::shared_ptr<IAlgoEntrance> begin(uint32_t node) {
        manager->uninit();
        // Comes after uninit, so the commands that ended the previous entrance are forgotten too
        // and the record starts with the new one.
        adapter.forgetCalls();
        manager->setQimConfigInfo(config);
        manager->setAppConfigSetting(appSettings);
        return manager->getAlgoEntrance(GRAPH_NODE_ID{node});
    }

    // What has been sent since the last call.
    Steps takeSteps() {
        Steps steps;
        for (const QIMRequestInterface& sent : adapter.requests()) {
            steps.emplace_back(sent.request.commandType, sent.request.requestType);
        }
        adapter.forgetCalls();
        return steps;
    }
};

TEST_F(LifeTest, EachNodeHasItsOwnBeginningAndEnd) {
    // A node that sends no create uses no destroy either, as with 0, 13 and 20. The other steps do
    // not always pair up: node 5 is uninitialised without an init, node 11 gets neither, and node
    // 8 is initialised with type 5 but uninitialised with type 1.
    const struct {
        uint32_t node;
        Steps beginning;
        Steps end;
        size_t endNotices = 0;
    } lives[] = {
        {0, {kTagSetup, init(1)}, {uninit(1)}},
        {1, {create(1), kTagSetup, init(1)}, {uninit(1), kDestroy}},
        {5, {create(1)}, {uninit(1), kDestroy}, 1},
        {8, {create(1), init(5)}, {uninit(1), kDestroy}, 1},
        {9, {create(2), init(2)}, {uninit(1), kDestroy}},
        {11, {create(2)}, {kDestroy}},
        {13, {}, {}},
        {14, {create(2), init(2)}, {kDestroy}},
        {16, {create(2), init(2)}, {kDestroy}},
        {18, {create(2), kTagSetup, init(9)}, {uninit(9), kDestroy}},
        {19, {create(2), init(2)}, {kDestroy}},
        {20, {}, {}},
    };
    for (const auto& life : lives) {
        SCOPED_TRACE(life.node);
        // The count runs on through all rows, so only the difference belongs to this node.
        const size_t earlierNotices = host::nodeEndCount();
        void* const client = begin(life.node)->getDakClient();
        // At the beginning only the init names the client; create and tag setup go out with a null
        // context. At the end every command names it. Both loops have to run before takeSteps,
        // which clears the record they read.
        for (const QIMRequestInterface& sent : adapter.requests()) {
            EXPECT_EQ(sent.request.clientContext,
                      sent.request.commandType == DAK_CMD_INIT ? client : nullptr);
        }
        EXPECT_EQ(takeSteps(), life.beginning);

        manager->uninit();
        for (const QIMRequestInterface& sent : adapter.requests()) {
            EXPECT_EQ(sent.request.clientContext, client);
        }
        EXPECT_EQ(takeSteps(), life.end);
        EXPECT_EQ(host::nodeEndCount() - earlierNotices, life.endNotices);
    }
}

TEST_F(LifeTest, SharersOnlySetUpTheTags) {
    // Holding the owner here keeps it alive past the manager's uninit. Its own uninit and destroy
    // therefore come after the check, and the steps seen are the sharers' alone: two tag setups
    // from four sharers, with no create, init, uninit or destroy.
    const auto owner = begin(RAWPROC_NODE);
    adapter.forgetCalls();

    for (const GRAPH_NODE_ID node : {RTYP_NODE, RTRP_NODE, YUVPROC_NODE, ALGO_QUERY_NODE}) {
        manager->getShareAlgoEntrance(node);
    }
    manager->uninit();

    EXPECT_THAT(takeSteps(), ElementsAre(kTagSetup, kTagSetup));
}

TEST_F(LifeTest, RawPreviewIsCreatedForPreviewInLogAndAutoCompositionScenes) {
    std::vector<uint32_t> previewScenes;
    // Each range starts and ends one scene outside the expected ones, so the limits are tested as
    // well. Within them, 0x819 and 0x130d are gaps.
    for (const auto& [first, last] : {std::pair(0x812U, 0x81dU), {0xc07, 0xc0b}, {0x1309, 0x130f}}) {
        // The loop counts in the configuration itself, because begin hands that to the manager for
        // each new entrance.
        for (config.sceneMode = first; config.sceneMode <= last; ++config.sceneMode) {
            begin(RTRP_NODE);
            // The type of the create command, always the first step here, tells the two kinds
            // apart. If nothing had been sent, at() would throw and fail the test.
            if (takeSteps().at(0) == create(1)) {
                previewScenes.push_back(config.sceneMode);
            }
        }
    }
    EXPECT_THAT(previewScenes,
                testing::ElementsAreArray({0x813, 0x814, 0x815, 0x816, 0x817, 0x818, 0x81a, 0x81b, 0x81c,
                                           0xc08, 0xc09, 0xc0a, 0x130a, 0x130b, 0x130c, 0x130e}));
}

TEST_F(LifeTest, SecondYuvNodeIsInitialisedOnlyForTheThirdMoviePortrait) {
    host::setTag(appSettings, TAMO_CONTROL_MOVIE_PORTRAIT_VERSION, 3);
    begin(RTYP2_NODE);
    EXPECT_THAT(takeSteps(), ElementsAre(create(1), init(21)));

    // The tag now holds two values, 2 and 3. The 3 in second place does not count, so there is no
    // init.
    host::setTag(appSettings, TAMO_CONTROL_MOVIE_PORTRAIT_VERSION, 2, 3);
    begin(RTYP2_NODE);
    EXPECT_THAT(takeSteps(), ElementsAre(create(1)));

    appSettings = nullptr;
    begin(RTYP2_NODE);
    EXPECT_THAT(takeSteps(), ElementsAre(create(1)));
}

// The name depends on scene and node together: scene 0x804 is "sat" for node 1, "normal" for node
// 5 and "previewEis" for node 8.
TEST_F(LifeTest, SceneIsNamedForTheNode) {
    const struct {
        uint32_t scene;
        uint32_t node;
        const char* name;
    } cases[] = {
        {0x000, 1, "normal"},      {0x301, 1, "normal"},     {0x200, 1, "sat"},
        {0x200, 5, "normal"},      {0x804, 1, "sat"},        {0x804, 5, "normal"},
        {0x804, 8, "previewEis"},  {0x809, 1, "previewEis"}, {0x809, 5, "previewEis"},
        {0xc03, 5, "previewEis"},  {0xc04, 5, "previewEis"}, {0xc05, 5, "previewEis"},
        {0x1800, 5, "previewEis"}, {0x502, 5, "previewEis"}, {0x704, 14, "algoOisCalibration"},
    };
    for (const auto& each : cases) {
        config.sceneMode = each.scene;
        begin(each.node);
        // The first request on each of these nodes is the create command, so the names must be
        // there from the start. The pointer difference in the message is the row's index; it needs
        // each to be a reference into the table, not a copy.
        EXPECT_THAT(adapter.requests().at(0).request.nodeSceneNames,
                    ElementsAre(getGraphNodeString(GRAPH_NODE_ID{each.node}), each.name))
            << "case " << &each - cases;
    }
}

TEST_F(LifeTest, InitCarriesMetadataOnFourNodesOnly) {
    // Node 5 is initialised only with this version. Without it no init would be recorded for that
    // node and at(0) would throw.
    host::setTag(appSettings, TAMO_CONTROL_MOVIE_PORTRAIT_VERSION, 3);
    for (const uint32_t node : {0, 1, 5, 9}) {
        SCOPED_TRACE(node);
        begin(node);
        const AdapterMetadata sent = adapter.requests(DAK_CMD_INIT).at(0).adapterMetadata;
        // The adapter gets the very objects, not copies, so the pointers are compared. The list
        // holds the configured camera's metadata alone, while the map finds metadata by camera id
        // and has camera 1 in it as well.
        EXPECT_EQ(sent.Metadata, appSettings.get());
        EXPECT_THAT(sent.staticMetadataList, ElementsAre(host::addCamera(kCameraId).get()));
        EXPECT_THAT(sent.staticMetadataMap, testing::Contains(testing::Pair(1, host::addCamera(1).get())));
    }
    for (const uint32_t node : {8, 14, 16, 18, 19}) {
        begin(node);
        const AdapterMetadata sent = adapter.requests(DAK_CMD_INIT).at(0).adapterMetadata;
        EXPECT_TRUE(!sent.Metadata && sent.staticMetadataList.empty() && sent.staticMetadataMap.empty())
            << node;
    }
}

TEST_F(LifeTest, TagSetupLendsTheFrameworksSections) {
    size_t sectionCount = 0;
    adapter.decide([&](const QIMRequestInterface& sent) {
        if (sent.request.commandType == DAK_CMD_SETUP_TAG_SECTIONS) {
            // The message carries the address of the vector as an integer and does not own it. It
            // is therefore read while the command is being handled, as nothing here promises that
            // the vector lives longer. The cast needs a pointer as wide as int64_t.
            const int64_t address = sent.request.extraMap.at("setupAdapterTagSections").value;
            sectionCount = std::bit_cast<const std::vector<platform::AppVendorTagSection>*>(address)->size();
        }
        return Fate::PROCESS;
    });

    begin(REALTIME_NODE);

    // Without this, two empty lists would pass the comparison below.
    EXPECT_GT(sectionCount, 0U);
    EXPECT_EQ(sectionCount, VendorTagUtils::VendorTagMgr::getInstance().getAllVendorTags().size());
}

TEST_F(LifeTest, RefusalsAreLoggedAndStopNothing) {
    const struct {
        DAK_COMMAND_TYPE command;
        const char* error;
    } cases[] = {
        {DAK_CMD_SETUP_TAG_SECTIONS, "setup dak vendor tag fail"},
        {DAK_CMD_INIT, "init dak fail"},
        {DAK_CMD_UNINIT, "uninit dak fail"},
        {DAK_CMD_DESTROY, "destroy dak client fail"},
    };
    for (const auto& each : cases) {
        // A new capture for each row, so the exact match shows that one refusal gives one error
        // and causes no others.
        const LogCapture log(QIM_LOG_LEVEL_ERROR);
        adapter.refuse(each.command);
        begin(RTYP_NODE);
        manager->uninit();

        EXPECT_THAT(log.messages(), ElementsAre(each.error));
        // The same five steps for every row: whichever command is refused, the ones after it are
        // still sent.
        EXPECT_THAT(takeSteps(), ElementsAre(create(1), kTagSetup, init(1), uninit(1), kDestroy));
    }
}

TEST_F(LifeTest, EntranceWithoutAClientFailsItsRequestsAndDestroysNothing) {
    const LogCapture log(QIM_LOG_LEVEL_ERROR);
    adapter.refuse(DAK_CMD_CREATE);
    EXPECT_EQ(begin(RTYP3_NODE)->getDakClient(), nullptr);
    EXPECT_THAT(log.messages(), ElementsAre("create dak client fail", "vacContext is null"));

    // The entrance takes the request although it has no client, and answers it as failed. The
    // caller thus gets a callback and not a refusal.
    submit(RTYP3_NODE, {1});
    EXPECT_THAT(waitForAnswer(1), Failed(1));

    adapter.forgetCalls();
    manager->uninit();
    // The uninit goes out even without a client, but there is nothing to destroy.
    EXPECT_THAT(takeSteps(), ElementsAre(uninit(1)));
}

TEST_F(LifeTest, CharacteristicsAreFetchedOnce) {
    const LogCapture log;

    // Two requests for the same camera, but only the first has to fetch its characteristics and
    // log the miss.
    submit(RAWPROC_NODE, {1, 2});

    EXPECT_EQ(log.count("cameraId: 0 not in cache, get and insert."), 1U);
}

TEST_F(LifeTest, OnlyThePackNodeOpensALibraryEarly) {
    EXPECT_NE(begin(JPGPACK_NODE)->earlyOpen(), nullptr);
    EXPECT_EQ(begin(YUVPROC_NODE)->earlyOpen(), nullptr);
}

TEST_F(LifeTest, PendingRequestIsTheAdaptersUntilItsClientIsDestroyed) {
    config.sceneMode = SCENE_SAT_VIDEO;
    adapter.holdResults();
    // Only a weak pointer is kept. The requests that submit returns are gone at the end of this
    // statement, so from then on the metadata lives just as long as the entrance or the adapter's
    // side holds it.
    const std::weak_ptr<Metadata> halMeta = submit(RTYP_NODE, {1}).front()->halMeta;
    // Replaces the holding behaviour and runs for each command of the teardown. The metadata and
    // both images must still be there each time, the destroy included, because the adapter may use
    // them until then. The late result sent from here must not reach the framework either.
    adapter.decide([&](const QIMRequestInterface&) {
        EXPECT_FALSE(halMeta.expired());
        EXPECT_EQ(lockedImages().size(), 2U);
        adapter.sendFinal({1});
        return Fate::PROCESS;
    });

    manager->uninit();

    EXPECT_EQ(takeSteps().back(), kDestroy);
    EXPECT_TRUE(halMeta.expired());
    EXPECT_THAT(lockedImages(), IsEmpty());
    EXPECT_THAT(completions(), IsEmpty());
}

TEST_F(LifeTest, AdapterMayAnswerASharerThatHasEnded) {
    begin(RAWPROC_NODE);
    adapter.holdResults();
    // The manager alone owns the sharer, so expiry of this pointer proves that the sharer has
    // really ended.
    const std::weak_ptr<IAlgoEntrance> sharer = manager->getShareAlgoEntrance(YUVPROC_NODE);
    Request still = makeRequest(1);
    still->requestKind = 4;
    const std::weak_ptr<Metadata> halMeta = still->halMeta;
    // The exchange empties the test's own handle while passing the request on. Otherwise the test
    // itself would keep the metadata alive and the checks on halMeta would say nothing.
    ASSERT_TRUE(submit(*sharer.lock(), std::exchange(still, {})));

    manager->getAlgoEntrance(YUVPROC_NODE, true);  // The request survives the flush.
    ASSERT_TRUE(sharer.expired());
    // The job was sent through the owner's client, which is still there, so its metadata has to
    // outlast the sharer. It goes when uninit ends the owner.
    ASSERT_FALSE(halMeta.expired());
    // The answer arrives for an entrance that no longer exists. It must be dropped without a
    // completion.
    adapter.release(1);

    manager->uninit();
    EXPECT_TRUE(halMeta.expired());
    EXPECT_THAT(completions(), IsEmpty());
}

// The framework hears nothing of requests that an entrance takes with it, but the log names each once.
TEST_F(LifeTest, EveryTeardownNamesTheRequestsThatItLeavesUnanswered) {
    using Start = std::function<std::shared_ptr<IAlgoEntrance>(GRAPH_NODE_ID)>;
    const Start own = [this](GRAPH_NODE_ID node) { return begin(node); };
    const Start sharing = [this](GRAPH_NODE_ID node) {
        begin(RAWPROC_NODE);
        return manager->getShareAlgoEntrance(node);
    };
    // Re-creation flushes the old entrance first, which would answer ordinary requests and leave
    // none to name. Those two rows therefore use kind 4, which survives a flush.
    const struct {
        const char* teardown;
        GRAPH_NODE_ID node;
        const char* name;
        const Start& start;
        std::function<void()> end;
        uint32_t requestKind = 0;
    } cases[] = {
        {"uninit", RTYP_NODE, "RtYpNode", own, [&] { manager->uninit(); }},
        {"init", YUVPROC_NODE, "YuvprocNode", own, [&] { manager->init(kCameraId); }},
        {"clearRealTime", RTYP3_NODE, "RtYp3Node", own, [&] { manager->clearRealTime(); }},
        {"clearRealTime of a sharer", RTYP_NODE, "RtYpNode", sharing, [&] { manager->clearRealTime(); }},
        {"replacement by a sharer", YUVPROC_NODE, "YuvprocNode", own,
         [&] {
             // The owner has to exist before a sharer can be made. It is the second call that puts
             // the sharer in the place of the YUV entrance and so ends it.
             manager->getAlgoEntrance(RAWPROC_NODE);
             manager->getShareAlgoEntrance(YUVPROC_NODE);
         }},
        {"re-creation", RTYP_NODE, "RtYpNode", own, [&] { manager->getAlgoEntrance(RTYP_NODE, true); }, 4},
        {"re-creation of a sharer", YUVPROC_NODE, "YuvprocNode", sharing,
         [&] { manager->getAlgoEntrance(YUVPROC_NODE, true); }, 4},
        {"the registry's end", RTRP_NODE, "RtRpNode", own,
         [&] {
             // The assignment drops the last reference to the old manager, whose destructor is the
             // teardown under test. The new one is initialised because the rest of the loop and
             // the fixture go on using it.
             manager = std::make_shared<AlgoUtils::AlgoManager>();
             manager->init(kCameraId);
         }},
    };
    adapter.holdResults();
    uint32_t id = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.teardown);
        std::vector<std::string> expected;
        {
            // This reference must be gone before the teardown runs. If it were still held, the
            // entrance would outlive the call and log nothing in time.
            const std::shared_ptr<IAlgoEntrance> target = each.start(each.node);
            // The limit is fixed before the loop moves the shared id, so each row takes two new
            // ids: 0 and 1 for the first, 2 and 3 for the second. No row can then match another
            // one's log lines.
            for (const uint32_t last = id + 2; id < last; ++id) {
                Request request = makeRequest(id);
                request->requestKind = each.requestKind;
                ASSERT_TRUE(submit(*target, request));
                expected.push_back(std::string("drop algoE(") + each.name + ") [req:" + std::to_string(id) +
                                   "][node:" + std::to_string(each.node) + "] unanswered at teardown");
            }
        }
        const LogCapture log(QIM_LOG_LEVEL_WARN);

        each.end();
        // Other warnings are allowed at this point. The count after the final uninit shows that no
        // request was named twice.
        EXPECT_THAT(log.messages(QIM_LOG_LEVEL_WARN), testing::IsSupersetOf(expected));
        manager->uninit();  // A sharer's requests are the adapter's until its owner ends.

        EXPECT_EQ(log.count("unanswered at teardown"), expected.size()) << log;
    }
    EXPECT_THAT(completions(), IsEmpty());
}

TEST_F(LifeTest, SharerFailsItsRequestsOnceTheOwnerHasEnded) {
    begin(RAWPROC_NODE);
    manager->getShareAlgoEntrance(YUVPROC_NODE);
    // Ends the owner whose client the sharer uses and makes a new one. The sharer does not move
    // over to the new client: it still takes requests but fails them.
    manager->getAlgoEntrance(RAWPROC_NODE, true);

    submit(YUVPROC_NODE, {1});

    EXPECT_THAT(waitForAnswer(1), Failed(1));
}

// The owner's end takes the sharer's jobs with its client, and nothing else would ever hand their images
// back: the sharer's flush finds them free.
TEST_F(LifeTest, SharersFlushAnswersWhatTheEndedClientHad) {
    begin(RAWPROC_NODE);
    manager->getShareAlgoEntrance(YUVPROC_NODE);
    adapter.holdResults();
    submit(YUVPROC_NODE, {1});
    adapter.request(1);

    manager->getAlgoEntrance(RAWPROC_NODE, true);
    // The client went with the old owner, so no result can come any more and the flush has nothing
    // to wait for. It answers the request and frees the images itself.
    EXPECT_TRUE(entrance(YUVPROC_NODE)->flush(-1));

    EXPECT_THAT(completions(), ElementsAre(Failed(1)));
    EXPECT_THAT(lockedImages(), IsEmpty());
    manager->uninit();
    // Checked again after the teardown, as the request must not get a second answer there.
    EXPECT_THAT(completions(), ElementsAre(Failed(1)));
}

// What the owner's end tells a sharer takes none of the sharer's locks but its ledger's. The framework lets
// go of no entrance inside a callback, where a buffer call in flight would hang the end. Without one, the
// sharer's own delivery is sure to hold its request lock, so an end there shows that none waits for it.
TEST_F(LifeTest, OwnersEndTellsASharerWithoutTakingItsRequestLock) {
    std::shared_ptr<IAlgoEntrance> owner = begin(RAWPROC_NODE);
    manager->getShareAlgoEntrance(YUVPROC_NODE);
    // The manager lets go of the old owner here, so the test's pointer is the last one and decides
    // when the owner ends.
    manager->getAlgoEntrance(RAWPROC_NODE, true);
    Request still = makeRequest(1);
    // Ends the owner inside the sharer's answer, on the thread that delivers it.
    still->callback = [&owner](const Completion&) { owner = nullptr; };

    ASSERT_TRUE(submit(YUVPROC_NODE, still));

    EXPECT_THAT(waitForAnswer(1), Succeeded(1));
    // The answer can be seen before the owner's end is through, hence the polling. If that end
    // waited for the lock which its own thread holds, the destroy would never be sent and this
    // would time out.
    EXPECT_TRUE(eventually([&] { return adapter.commands().back() == DAK_CMD_DESTROY; }));
}

// Another thread still finds the old entrance while its successor is being made, after the flush that
// answered all it owed: a request that it took then would be left to its end.
TEST_F(LifeTest, EntranceThatIsBeingReplacedTakesNoRequest) {
    const LogCapture log(QIM_LOG_LEVEL_WARN);
    // Made before the hook is set, since its own create command would otherwise stop at the
    // barrier.
    std::shared_ptr<IAlgoEntrance> old = entrance(RTYP_NODE);
    const Barrier creating;
    adapter.decide([&](const QIMRequestInterface& submitted) {
        if (submitted.request.commandType == DAK_CMD_CREATE) {
            creating.arriveAndWait();
        }
        // Holding the jobs makes a mistake visible: a request that was wrongly taken would still
        // be unanswered when the old entrance ends, and the log would name it.
        return adapter::isProcessing(submitted) ? Fate::HOLD : Fate::PROCESS;
    });
    auto replacing =
        std::async(std::launch::async, [this] { return manager->getAlgoEntrance(RTYP_NODE, true); });
    if (!creating.waitForArrivals()) {
        creating.open();  // Else the future's end would wait for ever.
        FAIL() << "the new entrance was never created";
    }

    // The replacing thread stands in the create command, so the manager still hands out the old
    // entrance and must do so without blocking. The result is checked only later, because the
    // barrier has to open first.
    const bool taken = submit(*manager->getAlgoEntrance(RTYP_NODE), makeRequest(7));
    creating.open();
    EXPECT_NE(replacing.get(), old);
    // Drops the last reference, so the old entrance has ended before the log is searched for
    // unanswered requests. Until here it also kept the old address in use, which makes the
    // comparison above reliable.
    old = nullptr;

    EXPECT_FALSE(taken);
    EXPECT_TRUE(log.contains("req:7 is refused on node(1): the entrance is being replaced")) << log;
    EXPECT_FALSE(log.contains("unanswered at teardown")) << log;
    EXPECT_THAT(adapter.submittedIds(), IsEmpty());
    EXPECT_THAT(completions(), IsEmpty());
}

TEST_F(LifeTest, EntranceMayEndWhileResultsStreamIn) {
    for (uint32_t round = 0; round < 20; ++round) {
        const GRAPH_NODE_ID node = round % 2 == 0 ? RTYP_NODE : YUVPROC_NODE;
        configure(node);
        // Three new ids a round, up to 57, 58 and 59 in the last one. Results are not held, so the
        // teardown meets them at varying points. How many get answered depends on timing, and only
        // the images are checked: none may stay locked.
        submit(node, {3 * round, 3 * round + 1, 3 * round + 2});

        manager->uninit();

        ASSERT_THAT(lockedImages(), IsEmpty());
    }
}

class SatStreamSizeTest : public LifeTest {
protected:
    using Size = std::vector<int32_t>;

    struct FullHd : StreamSizeProvider {
        // Writes the size even when it returns false. Code that ignored the return value would
        // then store 1920 x 1080, and the test with knows set to false would fail.
        bool querySatStreamSize(int32_t& width, int32_t& height, int /*flag*/) override {
            width = 1920;
            height = 1080;
            return knows;
        }
        bool knows = true;
    };

    SatStreamSizeTest() {
        // All three scenes are registered alike, so a scene that gets no size is turned down for
        // the scene itself and not for a missing entry. The base class clears the entries again.
        for (const uint32_t scene : {SCENE_SAT, SCENE_BOKEH_ZOOM, SCENE_NORMAL}) {
            ConfigLoader::addSportLivePhotoScene(scene, config.uiMode);
        }
        config.sceneMode = SCENE_SAT;
        config.sizeProvider = provider;
    }

    // What the settings say while the adapter is initialised.
    Size sizeAtInit(const Size& stored = {}, GRAPH_NODE_ID node = RTYP_NODE) {
        // New settings for each call, or the size filled in by an earlier one would look like a
        // stored value. They must be in place before begin, which passes them to the manager.
        appSettings = host::makeMetadata();
        if (!stored.empty()) {
            host::setTag(appSettings, QIM_PARAMETER_SAT_STREAM_SIZE_INFO, stored);
        }
        // Stays at -1 if no init is sent, which differs from the empty result of a missing tag.
        Size seen{-1};
        adapter.decide([&](const QIMRequestInterface& sent) {
            if (sent.request.commandType == DAK_CMD_INIT) {
                // Read during the init command, because the size has to be in the settings by
                // then. A look after begin could not tell whether it came too late.
                seen = host::getTag<int32_t>(appSettings, QIM_PARAMETER_SAT_STREAM_SIZE_INFO);
            }
            return Fate::PROCESS;
        });
        begin(node);
        // The hook refers to locals of this function and must be gone before it returns.
        adapter.behaveNormally();
        return seen;
    }

    const std::shared_ptr<FullHd> provider = std::make_shared<FullHd>();
};

TEST_F(SatStreamSizeTest, IsFilledInWhenMissingOrZero) {
    EXPECT_EQ(sizeAtInit(), Size({1920, 1080}));
    EXPECT_EQ(sizeAtInit({0, 0}), Size({1920, 1080}));
    EXPECT_EQ(sizeAtInit({0}), Size({1920, 1080}));
    // One value other than zero is enough to keep what is stored, even if the other is zero. A
    // single 0, as above, counts as missing.
    EXPECT_EQ(sizeAtInit({0, 480}), Size({0, 480}));
    EXPECT_EQ(sizeAtInit({640, 0}), Size({640, 0}));
}

TEST_F(SatStreamSizeTest, IsOnlyForThePreviewOfAZoomingLivePhoto) {
    EXPECT_THAT(sizeAtInit({}, RTRP_NODE), IsEmpty());
    for (const uint32_t scene : {SCENE_BOKEH_ZOOM, SCENE_NORMAL, SCENE_SAT_VIDEO}) {
        config.sceneMode = scene;
        EXPECT_THAT(sizeAtInit(), IsEmpty()) << scene;
    }
}

TEST_F(SatStreamSizeTest, StaysMissingWhenItCannotBeHadOrStored) {
    const LogCapture log(QIM_LOG_LEVEL_WARN);
    // Calls begin directly, since sizeAtInit would put new settings in place of the null ones.
    appSettings = nullptr;
    begin(RTYP_NODE);
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_ERROR, "meta updateMetaDataByTag satStreamSizeInfo failed!"));

    host::hideTag(QIM_PARAMETER_SAT_STREAM_SIZE_INFO);
    EXPECT_THAT(sizeAtInit(), IsEmpty());
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_WARN, "can not find tag: satStreamSizeInfo"));
    // The tag is back before the last two cases, so there the size is missing because of the
    // provider alone: first it does not know the size, then there is no provider.
    host::hideTag(QIM_PARAMETER_SAT_STREAM_SIZE_INFO, false);

    provider->knows = false;
    EXPECT_THAT(sizeAtInit(), IsEmpty());
    config.sizeProvider = nullptr;
    EXPECT_THAT(sizeAtInit(), IsEmpty());
}

}  // namespace
}  // namespace qim::test
