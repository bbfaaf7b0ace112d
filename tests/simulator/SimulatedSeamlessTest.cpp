// Seamless queries, answered by the simulator in the adapter's place.
#include <future>

#include "config/VendorTags.h"
#include "platform/Seamless.h"
#include "tests/simulator/SimulatorTest.h"

namespace qim::test {
namespace {

using Modes = std::vector<int32_t>;

constexpr int32_t kMasterCamera = 2;
constexpr int32_t kSlaveCamera = 5;

class SimulatedSeamlessTest : public SimulatorTest {
protected:
    SimulatedSeamlessTest() { forceSeamLessProp = 1; }

    void query(QUERY_TYPE type, uint64_t id, void* payload, const MetadataPtr& metadata = nullptr) {
        QueryParams params{.nodeId = ALGO_QUERY_NODE,
                           .metadata = metadata,
                           .queryType = type,
                           .requestNumber = id,
                           .payload = payload};
        EXPECT_TRUE(manager->queryAlgoInfo(params));
    }

    // The master's mode, then the slave's.
    Modes ask(uint64_t id, size_t cameras, const MetadataPtr& metadata = nullptr) {
        SeamlessQueryInfo info{{{.phyCamId = kMasterCamera}, {.phyCamId = kSlaveCamera}}};
        info.statusList.resize(cameras);
        query(QUERY_SEAMLESS_INFO, id, &info, metadata);
        Modes modes;
        for (const SeamlessStatus& status : info.statusList) {
            modes.push_back(status.seamlessMode);
        }
        return modes;
    }
};

TEST_F(SimulatedSeamlessTest, TakesNamedQueriesAndNothingElse) {
    setProperties({{"forceSlMasterSet", "2"}});  // Not read without a reset.

    EXPECT_THAT(ask(1, 2), ElementsAre(1, 1));
    query(QUERY_FALLBACK_INFO, 2, nullptr);
    submit(YUVPROC_NODE, {3});

    EXPECT_THAT(adapter.requests(DAK_CMD_QUERY), IsEmpty());
    EXPECT_THAT(adapter.submittedIds(), ElementsAre(3));
}

TEST_F(SimulatedSeamlessTest, ZoomRatioQueriesStayWithTheAdapter) {
    forceTestModeProp = 1;

    query(QUERY_ZOOM_RATIO, 1, nullptr);

    EXPECT_EQ(adapter.requests(DAK_CMD_PROCESS).size(), 1U);
}

TEST_F(SimulatedSeamlessTest, EachNewRequestIdMovesOnThroughTheList) {
    const struct {
        const char* list;
        const char* loopMode;
        std::vector<uint64_t> ids;
        Modes modes;
    } cases[] = {
        {"2,4", nullptr, {1, 2, 3, 4, 5}, {2, 4, 2, 4, 2}},
        {"2,4", "0", {1, 2, 3, 4}, {2, 4, 4, 4}},
        {"2,4", "1", {7, 7, 8}, {2, 4, 4}},
        {"0 3,x,-1 5", "1", {1, 2, 3}, {3, 5, 3}},
        {nullptr, "1", {1, 2}, {1, 1}},
    };
    for (const auto& [list, loopMode, ids, modes] : cases) {
        setProperties({{"resetSlSet", "1"},
                       {"forceSlMasterSet", list},
                       {"forceSlSlaveSet", list},
                       {"seamlessLoopMode", loopMode}});
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_THAT(ask(ids[i], 2), ElementsAre(modes[i], modes[i]))
                << "answer " << i << " of " << testing::PrintToString(modes);
        }
    }
}

TEST_F(SimulatedSeamlessTest, SlaveMovesOnOnlyWhenItIsAskedFor) {
    setProperties({{"resetSlSet", "1"}, {"forceSlMasterSet", "2,3"}, {"forceSlSlaveSet", "4,5"}});

    EXPECT_THAT(ask(1, 1), ElementsAre(2));
    EXPECT_THAT(ask(2, 2), ElementsAre(3, 4));
}

TEST_F(SimulatedSeamlessTest, LowFrameRatesOfTheSlaveAreWrittenAsTwoValues) {
    setProperties({{"resetSlSet", "1"}, {"forceLowFpsMode", "15,30,3"}});
    const auto lowFpsTag = [&](uint64_t id) {
        const MetadataPtr metadata = host::makeMetadata();
        ask(id, 2, metadata);
        return host::getTag<int32_t>(metadata, QIM_PARAMETER_SENSOR_LOW_FPS_MODE);
    };

    EXPECT_THAT(lowFpsTag(1), ElementsAre(kSlaveCamera, 15));
    EXPECT_THAT(lowFpsTag(2), IsEmpty());
    EXPECT_THAT(lowFpsTag(3), ElementsAre(kSlaveCamera, 3));
    EXPECT_THAT(ask(4, 2, nullptr), ElementsAre(1, 1));
}

TEST_F(SimulatedSeamlessTest, QueryWithNothingToFillChangesNothing) {
    setProperties({{"resetSlSet", "1"}, {"forceSlMasterSet", "2,3,4"}});
    ask(1, 1);

    query(QUERY_SEAMLESS_INFO, 2, nullptr);
    ask(3, 0);

    EXPECT_THAT(ask(3, 1), ElementsAre(3));
    EXPECT_THAT(ask(4, 1), ElementsAre(4));
}

TEST_F(SimulatedSeamlessTest, QueriesFromSeveralThreadsEachTakeOnePosition) {
    constexpr uint64_t kQueriesEach = 100;
    setProperties({{"resetSlSet", "1"}, {"forceSlMasterSet", "2,4"}});
    entrance(ALGO_QUERY_NODE);  // Else each thread might create its own.
    const auto countTwos = [&](uint64_t firstId) {
        uint64_t twos = 0;
        for (uint64_t i = 0; i < kQueriesEach; ++i) {
            twos += ask(firstId + i, 2).front() == 2 ? 1 : 0;
        }
        return twos;
    };

    std::future<uint64_t> other = std::async(std::launch::async, countTwos, 1);
    const uint64_t own = countTwos(1 + kQueriesEach);

    EXPECT_EQ(own + other.get(), kQueriesEach);
}

}  // namespace
}  // namespace qim::test
