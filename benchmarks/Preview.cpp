/*
 * Drives one node entrance with pooled requests: prepare copies a pool entry and gives it an id
 * and a callback, submit hands it over, and the callback checks the status before it passes the
 * answer on. A resize picks or builds the pool for a size and then configures the node, so that
 * new jobs and the configuration agree.
 */
#include "benchmarks/Preview.h"

#include <algorithm>

#include "benchmarks/Measure.h"
#include "config/SceneIds.h"
#include "config/StreamFormats.h"
#include "config/StreamIds.h"
#include "host/Host.h"

namespace qim::bench {
namespace {

constexpr uint32_t kCameraId = 0;

// A video scene, because in the others node 1 ends a request with transferTo, for which the host layer
// copies the pixels.
constexpr uint32_t kScene = SCENE_SAT_VIDEO;

StreamBufferPtr makeBuffer(Size size, QIM_STREAM_ID stream) {
    return host::makeStreamBuffer(
        {.width = size.width, .height = size.height, .format = Format_YUV420NV21, .streamId = stream},
        host::makeImage(size.width, size.height, Format_YUV420NV21));
}

}  // namespace

Preview::Preview(Size size, adapter::Fate fate)
    : m_expectedStatus(fate == adapter::Fate::FORGET ? IAlgoEntrance::STATUS_FAILED
                                                     : IAlgoEntrance::STATUS_SUCCEEDED),
      m_script(adapter::follow([fate](const QIMRequestInterface& /*request*/) { return fate; })) {
    m_manager.init(kCameraId);
    m_manager.setQimConfigInfo({.sceneMode = kScene});
    m_manager.setAppConfigSetting(host::makeMetadata());
    m_entrance = m_manager.getAlgoEntrance(RTYP_NODE);
    require(m_entrance != nullptr, "node 1 has an entrance");
    // The pool must exist before configure, which reads its size through m_current, still 0 here.
    m_pools.emplace_back(size, poolOf(size));
    configure();
}

Preview::~Preview() {
    // Flushed first, so that pending requests are answered while the entrance and the manager
    // still exist.
    flush();
    m_entrance.reset();
    m_manager.uninit();
}

Preview::Job Preview::prepare(const std::function<void()>& onAnswer) {
    ++m_lastId;
    const Pool& pool = m_pools[m_current].second;
    // Ids start at 1: with 8 entries the first job takes entry 1, the eighth entry 0 and the ninth
    // entry 1 again, so jobs 8 ids apart share buffers.
    Job job = std::make_shared<IAlgoEntrance::AlgoRequestData>(pool[m_lastId % pool.size()]);
    job->requestId = job->frameNumber = m_lastId;
    // Holds the caller's function by reference, so that function must outlive the answer; the
    // expected status is held by value.
    job->callback = [&onAnswer, expected = m_expectedStatus](const IAlgoEntrance::AlgoResultData& result) {
        require(result.status == expected, "a request ends as the adapter was told");
        onAnswer();
    };
    return job;
}

void Preview::submit(const Job& job) {
    require(m_entrance->processRequest(job), "a request is accepted");
}

void Preview::configure() {
    const QimConfigInfo config{.sceneMode = kScene};
    const Size size = m_pools[m_current].first;
    EndConfigParam end{size.width, size.height, {}, config, m_manager.getAppConfigSetting()};
    m_entrance->configure({.configInfo = config, .metadata = end.metadata});
    m_entrance->endConfigure(end);
}

void Preview::flush() {
    m_entrance->flush(-1);
}

void Preview::resize(Size size) {
    // Compares only the Size half of each pair, so a size seen before finds its old pool.
    const auto sized = std::ranges::find(m_pools, size, &std::pair<Size, Pool>::first);
    if (sized == m_pools.end()) {
        m_pools.emplace_back(size, poolOf(size));
        m_current = m_pools.size() - 1;
    } else {
        m_current = static_cast<size_t>(sized - m_pools.begin());
    }
    configure();
}

Preview::Pool Preview::poolOf(Size size) {
    Pool pool;
    for (int i = 0; i < kInFlight; ++i) {
        pool.push_back({.cameraId = kCameraId,
                        .inputBuffers = {makeBuffer(size, REAL_YUV_WIDE_OUT)},
                        .outputBuffers = {makeBuffer(size, EXT_PREVIEW_OUT)},
                        .settings = host::makeMetadata(),
                        .halMeta = host::makeMetadata(),
                        .physicalCameraIds = {kCameraId}});
    }
    return pool;
}

}  // namespace qim::bench
