// The fixture for tests that play the framework. tests/entrance/MainPathTest.cpp shows it at work.
#pragma once

#include <gmock/gmock.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "algo/AlgoManager.h"
#include "config/SceneIds.h"
#include "host/HostMetadata.h"
#include "tests/support/Promise.h"
#include "tests/support/Requests.h"
#include "tests/support/ScriptedAdapter.h"
#include "tests/support/ScriptedCodec.h"

namespace qim {

void PrintTo(const IAlgoEntrance::AlgoResultData& completion, std::ostream* out);

namespace test {

using testing::ElementsAre;
using testing::IsEmpty;

testing::Matcher<const Completion&> Succeeded(uint64_t id);
testing::Matcher<const Completion&> Failed(uint64_t id);
testing::Matcher<const Completion&> Released(uint64_t id, const Buffers& buffers);

// Every request that goes through submit is held to its Promise. TearDown ends the entrances without a
// flush, so requests may be left pending, and then expects no lock, adapter client or codec to remain.
// entrance, submit and the completions may be used from several threads.
class EntranceTest : public testing::Test {
protected:
    EntranceTest();
    void TearDown() override;

    // The node's entrance. The first call for a node configures it; `manager` gives one that is not.
    std::shared_ptr<IAlgoEntrance> entrance(GRAPH_NODE_ID node);

    // Creates the entrance if need be, and takes it through configure and endConfigure.
    std::shared_ptr<IAlgoEntrance> configure(GRAPH_NODE_ID node);

    // Changes `config` and `streams` so that node 1 compresses what makeVideoRequest makes.
    void enableCompression();

    // What processRequest answers. A callback that the request has is still called.
    bool submit(GRAPH_NODE_ID node, const Request& request) { return submit(*entrance(node), request); }
    bool submit(IAlgoEntrance& target, const Request& request);

    // One makeRequest(id) after the other, each expected to be taken.
    std::vector<Request> submit(GRAPH_NODE_ID node, std::initializer_list<uint32_t> ids);

    // All callbacks so far, in their order; the second first waits until there are `count`.
    std::vector<Completion> completions() const { return m_completions.soFar(); }
    std::vector<Completion> waitForCompletions(size_t count) const { return m_completions.waitFor(count); }

    // The first final callback for this id.
    Completion waitForAnswer(uint64_t id) const;

    // One line for each hold on any image, such as "request 7 input 0: ALG_RT_IN".
    std::vector<std::string> lockedImages() const;

    // What the next configure uses.
    QimConfigInfo config;
    MetadataPtr appSettings = host::makeMetadata();
    std::vector<StreamInfo> streams;

    ScriptedAdapter adapter;
    ScriptedCodec codec;
    std::shared_ptr<AlgoUtils::AlgoManager> manager = std::make_shared<AlgoUtils::AlgoManager>();

private:
    bool isFirstUse(GRAPH_NODE_ID node);

    const size_t m_earlierLocks = host::heldLockCount();
    const size_t m_earlierUnbalancedUnlocks = host::unbalancedUnlockCount();
    Recording<Completion> m_completions;
    Recording<std::shared_ptr<Promise>> m_promises;

    Mutex m_lock;
    std::set<GRAPH_NODE_ID> m_usedNodes GUARDED_BY(m_lock);
};

}  // namespace test
}  // namespace qim
