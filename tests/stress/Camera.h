#pragma once

#include <array>
#include <map>
#include <memory>

#include "algo/AlgoManager.h"
#include "tests/stress/Ledger.h"
#include "tests/stress/Mischief.h"
#include "tests/stress/Traffic.h"

namespace qim::test {

// One camera's registry under a framework that does, from any threads, whatever its contract allows.
class Camera {
public:
    static constexpr std::array kNodes = {RTYP_NODE, RTYP2_NODE, RAWPROC_NODE, YUVPROC_NODE, JPGPACK_NODE};

    // Camera 0 takes super-moon captures in two requests. The others take them in four, and their YUV node
    // shares the raw node's client.
    Camera(uint32_t id, const Mischief& mischief, Ledger::Books& books);

    bool takesSingleCaptures() const { return m_id == 0; }

    void submit(GRAPH_NODE_ID node, const Burst& burst);
    void flush(GRAPH_NODE_ID node);
    void abort(FrameRequestInfo info, bool abortFrame);
    void query();

    void reconfigure(GRAPH_NODE_ID node, bool compresses);
    void recreate(GRAPH_NODE_ID node);
    void tearDownAndReopen();

    // Waits for the requests that need no flush to be answered.
    void settle();

    // Settles, flushes, and lets go of the entrances.
    void close();

private:
    using EntrancePtr = std::shared_ptr<IAlgoEntrance>;

    bool sharesClient(GRAPH_NODE_ID node) const { return m_id != 0 && node == YUVPROC_NODE; }
    void openLocked(GRAPH_NODE_ID node) REQUIRES(m_phase);
    void configureLocked(GRAPH_NODE_ID node) REQUIRES(m_phase);
    void recreateLocked(GRAPH_NODE_ID node) REQUIRES(m_phase);

    const uint32_t m_id;
    const Mischief& m_mischief;
    Ledger::Books& m_books;
    AlgoUtils::AlgoManager m_manager;

    // Held alone for what must not overlap a flush or change the entrance under a caller.
    SharedMutex m_phase;
    QimConfigInfo m_config GUARDED_BY(m_phase);
    std::map<GRAPH_NODE_ID, std::shared_ptr<Ledger>> m_ledgers GUARDED_BY(m_phase);
};

}  // namespace qim::test
