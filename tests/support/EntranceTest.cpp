/*
 * Lets a test play the framework, with a scripted adapter and codec behind the entrances. submit
 * has a Promise watch each request and gathers the callbacks in m_completions, where waitForAnswer
 * looks for them; the matchers and PrintTo compare and show them. TearDown drops the manager, then
 * waits for clients, codecs and image locks to go. The host's lock counts are judged against those
 * taken when the fixture was built, so an earlier test's leftovers are not blamed on this one.
 */
#include "tests/support/EntranceTest.h"

namespace qim {

void PrintTo(const IAlgoEntrance::AlgoResultData& completion, std::ostream* out) {
    const bool isFinal = completion.status != IAlgoEntrance::STATUS_BUFFERS_RELEASED;
    // Every status other than succeeded and released prints as Failed.
    const char* outcome = completion.status == IAlgoEntrance::STATUS_SUCCEEDED ? "Succeeded" : "Failed";
    *out << (isFinal ? outcome : "Released") << "(" << completion.requestId;
    for (const StreamBufferPtr& buffer : completion.releasedBuffers) {
        *out << ", " << buffer.get();
    }
    *out << ")";
}

namespace test {
namespace {

MATCHER_P(IsCompletion, expected, (negation ? "is not " : "is ") + testing::PrintToString(expected)) {
    return arg.requestId == expected.requestId && arg.status == expected.status &&
           arg.releasedBuffers == expected.releasedBuffers;
}

}  // namespace

testing::Matcher<const Completion&> Succeeded(uint64_t id) {
    // Expects releasedBuffers to be empty too, so a final callback that also lists buffers does
    // not match.
    return IsCompletion(Completion{id, IAlgoEntrance::STATUS_SUCCEEDED});
}

testing::Matcher<const Completion&> Failed(uint64_t id) {
    return IsCompletion(Completion{id, IAlgoEntrance::STATUS_FAILED});
}

testing::Matcher<const Completion&> Released(uint64_t id, const Buffers& buffers) {
    return IsCompletion(
        Completion{id, IAlgoEntrance::STATUS_BUFFERS_RELEASED, {buffers.begin(), buffers.end()}});
}

EntranceTest::EntranceTest() {
    manager->init(kCameraId);
}

void EntranceTest::TearDown() {
    // The scripts are reset first, so that the entrances end without the test's planted faults.
    adapter.behaveNormally();
    codec.behaveNormally();
    manager = nullptr;

    // An entrance may end a little later, on a thread of the codec's or of its own.
    EXPECT_TRUE(eventually([] { return adapter::clientCount() == 0; }))
        << "an adapter client was not destroyed";
    EXPECT_TRUE(eventually([] { return host::liveCodecClients() == 0; })) << "a codec client is still alive";
    EXPECT_TRUE(eventually([this] { return lockedImages().empty(); }))
        << testing::PrintToString(lockedImages());
    // Read after the waits, since an entrance that ends late may still unlock images.
    EXPECT_EQ(host::unbalancedUnlockCount(), m_earlierUnbalancedUnlocks) << "an unlock had no lock before it";
    for (const auto& promise : m_promises.soFar()) {
        promise->expectNothingAttachedLate();
    }
}

std::shared_ptr<IAlgoEntrance> EntranceTest::entrance(GRAPH_NODE_ID node) {
    return isFirstUse(node) ? configure(node) : manager->getAlgoEntrance(node);
}

std::shared_ptr<IAlgoEntrance> EntranceTest::configure(GRAPH_NODE_ID node) {
    // Marks the node as used, whatever the result, so that a later call of entrance does not
    // configure it again.
    isFirstUse(node);
    manager->setQimConfigInfo(config);
    manager->setAppConfigSetting(appSettings);
    std::shared_ptr<IAlgoEntrance> target = manager->getAlgoEntrance(node);

    const auto configured = std::make_shared<ConfiguredStream>();
    for (const StreamInfo& stream : streams) {
        // A copy, so later changes to `streams` do not reach this configuration.
        configured->streamInfos.push_back(std::make_shared<StreamInfo>(stream));
    }
    EndConfigParam end{kStreamWidth, kStreamHeight, {configured}, config, appSettings};
    // Stops at the first failure: a null target is not called, and endConfigure follows only a
    // successful configure.
    EXPECT_TRUE(target && target->configure({.configInfo = config, .metadata = appSettings}) &&
                target->endConfigure(end));
    return target;
}

void EntranceTest::enableCompression() {
    config.sceneMode = SCENE_SAT_VIDEO;
    config.enableBufCompress = 1;
    streams.push_back(streamOf(REAL_YUV_WIDE_VIDEO_OUT));
}

bool EntranceTest::submit(IAlgoEntrance& target, const Request& request) {
    // Watched before it is sent, since a callback may come before processRequest returns.
    m_promises.add(
        Promise::watch(request, [this](const Completion& completion) { m_completions.add(completion); }));
    return target.processRequest(request.data);
}

std::vector<Request> EntranceTest::submit(GRAPH_NODE_ID node, std::initializer_list<uint32_t> ids) {
    std::vector<Request> requests;
    for (const uint32_t id : ids) {
        EXPECT_TRUE(submit(node, requests.emplace_back(makeRequest(id)))) << "request " << id;
    }
    return requests;
}

Completion EntranceTest::waitForAnswer(uint64_t id) const {
    const auto answers = m_completions.waitFor(1, [id](const Completion& completion) {
        return completion.requestId == id && completion.status != IAlgoEntrance::STATUS_BUFFERS_RELEASED;
    });
    if (answers.empty()) {
        ADD_FAILURE() << "request " << id << " was never answered";
        return {};
    }
    return answers.front();
}

std::vector<std::string> EntranceTest::lockedImages() const {
    std::vector<std::string> lines;
    for (const auto& promise : m_promises.soFar()) {
        const std::vector<std::string> held = promise->lockedImages();
        lines.insert(lines.end(), held.begin(), held.end());
    }
    // With 5 locks held now, 2 of them from before the fixture, and 1 line from the promises,
    // holds is 3 and two lines are added.
    for (size_t holds = host::heldLockCount() - m_earlierLocks; lines.size() < holds;) {
        lines.emplace_back("an image that is in no submitted buffer");
    }
    return lines;
}

bool EntranceTest::isFirstUse(GRAPH_NODE_ID node) {
    const MutexLock lock(m_lock);
    // Looks up and inserts under one lock, so of several threads just one is told that the node is
    // new.
    return m_usedNodes.insert(node).second;
}

}  // namespace test
}  // namespace qim
