/*
 * Plays the framework for one camera: it sends bursts to the entrances of an AlgoManager and keeps
 * a Ledger per node of what the entrance owes. Submits, flushes, aborts and queries hold m_phase
 * shared, so they may overlap, while whatever configures, replaces or settles entrances holds it
 * alone. Opening a node puts in a new ledger before the entrance is configured, and the old one
 * lives on through the requests that still hold it.
 */
#include "tests/stress/Camera.h"

#include <gtest/gtest.h>

#include "algo/utils/JpgPackType.h"
#include "config/SceneIds.h"
#include "config/VendorTags.h"
#include "host/HostMetadata.h"
#include "tests/stress/Flushing.h"
#include "tests/support/Waiting.h"

namespace qim::test {

Camera::Camera(uint32_t id, const Mischief& mischief, Ledger::Books& books)
    : m_id(id), m_mischief(mischief), m_books(books) {
    m_config = {.sceneMode = SCENE_SAT_VIDEO, .superMoonMode = id, .enableBufCompress = 1};
    m_manager.setQimConfigInfo(m_config);
    tearDownAndReopen();
}

void Camera::submit(GRAPH_NODE_ID node, const Burst& burst) {
    const ReaderLock lock(m_phase);
    const EntrancePtr entrance = m_manager.getAlgoEntrance(node);
    for (const Request& request : burst.requests) {
        const bool isIgnored = m_mischief.ignores(request->requestId);
        // With needsPartners set, nothing in the burst is due. Otherwise a burst of three with one
        // ignored request gives two due and one blocker.
        const bool due = !burst.needsPartners && !isIgnored;
        m_ledgers.at(node)->submit(request, due, isIgnored, [&](Ledger::RequestPtr data) {
            return entrance->processRequest(std::move(data));
        });
    }
}

// What needs a partner may wait for ever, but not past a flush: once the adapter has let go of them, the
// flush has answered them, or their results do soon after.
void Camera::flush(GRAPH_NODE_ID node) {
    const ReaderLock lock(m_phase);
    const Ledger& ledger = *m_ledgers.at(node);
    // Taken before the flush, so that requests which other threads submit while it runs are not
    // demanded of it.
    const std::vector<uint32_t> owed = ledger.owedByAFlush();
    bool flushed = false;
    {
        const Flushing flushing;
        flushed = m_manager.getAlgoEntrance(node)->flush(-1);
    }
    if (flushed) {
        // One that the adapter has forgotten, and that the flush left, may hold up the others until the next.
        const std::vector<uint32_t> blockers = ledger.unansweredBlockers();
        EXPECT_TRUE(eventually([&] {
            return ledger.describeUnanswered(owed).empty() || ledger.isAnyUnanswered(blockers);
        })) << "requests of camera "
            << m_id << ", node " << node
            << " that a flush took are unanswered:" << ledger.describeUnanswered(owed);
    }
}

void Camera::abort(FrameRequestInfo info, bool abortFrame) {
    const ReaderLock lock(m_phase);
    m_manager.abortCaptureRequest(info, abortFrame);
}

void Camera::query() {
    const ReaderLock lock(m_phase);
    QueryParams params{.nodeId = ALGO_QUERY_NODE};
    m_manager.queryAlgoInfo(params);
}

void Camera::reconfigure(GRAPH_NODE_ID node, bool compresses) {
    const WriterLock lock(m_phase);
    // m_config serves all nodes, so one that is recreated later is configured with this value too.
    m_config.enableBufCompress = compresses ? 1 : 0;
    configureLocked(node);
}

void Camera::recreate(GRAPH_NODE_ID node) {
    const WriterLock lock(m_phase);
    recreateLocked(node);
    // Both go under one lock, so no submit can reach the YUV node between the two.
    if (node == RAWPROC_NODE && sharesClient(YUVPROC_NODE)) {
        recreateLocked(YUVPROC_NODE);
    }
}

void Camera::tearDownAndReopen() {
    const WriterLock lock(m_phase);
    // Retired before init(), so that requests dropped from here on are reported with their
    // entrance ended. The constructor's call finds no ledgers yet.
    for (const auto& [node, ledger] : m_ledgers) {
        ledger->retire();
    }
    m_manager.init(static_cast<int32_t>(m_id));
    for (const GRAPH_NODE_ID node : kNodes) {
        openLocked(node);
    }
}

void Camera::settle() {
    // Held alone, so that no submit adds to the counts during the wait.
    const WriterLock lock(m_phase);
    for (const auto& entry : m_ledgers) {
        const Ledger& ledger = *entry.second;
        // One that the adapter has forgotten may hold up the others until a flush.
        EXPECT_TRUE(eventually([&] { return ledger.dueCount() == 0 || ledger.blockerCount() > 0; }))
            << ledger.dueCount() << " requests of camera " << m_id << ", node " << entry.first
            << " hang:" << ledger.describeDue();
    }
}

// settle() and recreate() take m_phase themselves, so it must not be held here. On cameras other
// than 0 the YUV node is recreated twice: along with the raw node, and on its own turn.
void Camera::close() {
    settle();
    for (const GRAPH_NODE_ID node : kNodes) {
        recreate(node);
    }
    m_manager.uninit();
}

void Camera::openLocked(GRAPH_NODE_ID node) {
    if (sharesClient(node)) {
        m_manager.getShareAlgoEntrance(node);
    }
    m_ledgers[node] = std::make_shared<Ledger>(m_books, m_id, node);
    configureLocked(node);
}

void Camera::configureLocked(GRAPH_NODE_ID node) {
    const MetadataPtr settings = host::makeMetadata();
    host::setTag(settings, QIM_PARAMETER_PACK_TYPE, int32_t{JPG_PACK_TYPE_DOCUMENT});
    const auto video = std::make_shared<ConfiguredStream>();
    video->streamInfos = {std::make_shared<StreamInfo>(streamOf(REAL_YUV_WIDE_VIDEO_OUT))};
    EndConfigParam end{kStreamWidth, kStreamHeight, {video}, m_config, settings};

    const EntrancePtr entrance = m_manager.getAlgoEntrance(node);
    entrance->configure({.configInfo = m_config, .metadata = settings});
    entrance->endConfigure(end);
}

void Camera::recreateLocked(GRAPH_NODE_ID node) {
    // Only a configured entrance is flushed.
    m_manager.getAlgoEntrance(node)->configure({.configInfo = m_config});
    m_ledgers.at(node)->retire();
    {
        // Answers that come on this thread while the entrance is replaced are booked as those of a
        // flush, not as results.
        const Flushing flushing;
        m_manager.getAlgoEntrance(node, true);
    }
    openLocked(node);
}

}  // namespace qim::test
