#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "algo/core/IAlgoEntrance.h"
#include "common/Gate.h"
#include "common/Mutex.h"
#include "platform/PlatformFactory.h"

namespace qim::AlgoUtils {

// The framework's door to the entrances of one camera, at most one for each graph node. Usable from any
// thread. An entrance ends when its last holder lets it go; when that is the registry, the entrance's
// teardown runs under the registry's lock. Registries and entrances must end before the process exits.
class QIM_EXPORT AlgoManager {
public:
    using EntrancePtr = std::shared_ptr<IAlgoEntrance>;

    AlgoManager();
    ~AlgoManager();

    AlgoManager(const AlgoManager&) = delete;
    AlgoManager& operator=(const AlgoManager&) = delete;

    // Both let go of every entrance, and keep the configuration and the settings. Always true.
    bool init(int32_t cameraId);
    bool uninit();

    // Lets go of the realtime entrances, but for an RTRP_NODE that shares its client. Always true.
    bool clearRealTime();

    // Initialises and uninitialises each realtime entrance. Always true.
    bool resetRealTime(MetadataPtr metadata);

    // What entrances are created with from now on. The setters are always true.
    bool setQimConfigInfo(QimConfigInfo configInfo);
    bool setAppConfigSetting(MetadataPtr setting);
    MetadataPtr getAppConfigSetting();

    // The node's entrance, created if it is missing; null for a node that has none. With `recreate`, one
    // that exists is flushed and replaced; from the flush on it refuses every request, for until the new one
    // is stored another thread may still be handed it.
    EntrancePtr getAlgoEntrance(GRAPH_NODE_ID nodeId, bool recreate = false);

    // An entrance for the node that shares the client of RAWPROC_NODE's, in place of one that does not. Null
    // when that node has no entrance, and for a node that can have none. Sharing keeps no client alive: once
    // its owner has ended, the adapter refuses the sharer's requests, and the sharer's flush answers what
    // the client had.
    EntrancePtr getShareAlgoEntrance(GRAPH_NODE_ID nodeId);

    // These create the entrances that they need, as abortCaptureRequest and cleanCaptureRequest do. False
    // when there is none, or no such query.
    bool queryAlgoInfo(QueryParams& params);
    bool queryAlgoPreProcess(GRAPH_NODE_ID nodeId, std::vector<std::string>& algoNames, MetadataPtr metadata);

    // What the platform's query callback calls. Always true.
    bool queryInfoFromPlatform(platform::IPhysicalPipeline::PlatformQueryParams& platformParams);

    // Passes the order to the raw and the YUV node, and creates the entrance of either when it is missing,
    // as getAlgoEntrance does: a YUV entrance so created has an adapter client of its own, not the raw
    // node's. Always true, whatever the entrances answered.
    bool abortCaptureRequest(FrameRequestInfo info, bool abortFrame);

    // Flushes the raw and the YUV node, then says whether the adapter accepted to drop the capture. A YUV
    // entrance with a client of its own is replaced by one that shares the raw node's: from its flush on, the
    // old one refuses every request.
    bool cleanCaptureRequest(int64_t captureId, int64_t unused);

private:
    EntrancePtr find(GRAPH_NODE_ID nodeId) EXCLUDES(m_entranceLock);
    EntrancePtr findLocked(GRAPH_NODE_ID nodeId) const REQUIRES_SHARED(m_entranceLock);
    EntrancePtr createInstanceLocked(GRAPH_NODE_ID nodeId) REQUIRES_SHARED(m_entranceLock);
    EntrancePtr construct(GRAPH_NODE_ID nodeId, const EntrancePtr& clientOwner) const EXCLUDES(m_configLock);
    uint32_t sceneMode() const EXCLUDES(m_configLock);
    void registerPlatformQuery();

    SharedMutex m_entranceLock;
    std::map<GRAPH_NODE_ID, EntrancePtr> m_entranceMap GUARDED_BY(m_entranceLock);

    // Nothing is called under it.
    mutable Mutex m_configLock;
    uint32_t m_cameraId GUARDED_BY(m_configLock) = 0;
    QimConfigInfo m_configInfo GUARDED_BY(m_configLock);
    MetadataPtr m_appConfigSetting GUARDED_BY(m_configLock);

    const uint32_t m_forceTestMode;
    const uint32_t m_enable3rdBypassFdTagSetup;

    // The platform keeps its query callback for longer than the registry lives.
    const std::shared_ptr<Gate> m_platformGate = std::make_shared<Gate>();
};

}  // namespace qim::AlgoUtils
