#include "algo/AlgoManager.h"

#include <utility>

#include "algo/core/EntranceContext.h"
#include "algo/mtk/AlgoEntranceCustom.h"
#include "common/ISingleton.h"
#include "common/Log.h"
#include "config/DebugProperties.h"
#include "config/SceneIds.h"
#include "config/UiModes.h"
#include "platform/ConfigProvider.h"

namespace qim::AlgoUtils {
namespace {

constexpr std::array kCreatableNodes = {
    REALTIME_NODE, RTYP_NODE,    RTYP2_NODE,   RTYP3_NODE,      RTRP_NODE,         RTCPY_NODE,
    COPY_NODE,     RAWPROC_NODE, YUVPROC_NODE, ALGO_QUERY_NODE, YUVPROC_ECHO_NODE, JPGPACK_NODE,
};

// Scenes in which no request ever makes the framework ask for REALTIME_NODE.
constexpr std::array kBypassScenes = {SCENE_FULL_BYPASS, SCENE_FULL_BYPASS_AFBC,
                                      SCENE_OIS_STATIC_CALIBRATION};

constexpr int64_t kAllFrames = -1;

// Says why an id that can have no entrance gets none.
bool checkCreatable(GRAPH_NODE_ID nodeId) {
    if (!isOneOf(nodeId, kCreatableNodes)) {
        QIM_LOGE("unsupported graph node id[%d]", nodeId);
        QIM_LOGE("create null AlgoEntrance");
        return false;
    }
    return true;
}

// Until its successor is stored, another thread may still be handed the entrance, which must then take no
// request: its end would answer none.
void flushForReplacement(const AlgoManager::EntrancePtr& entrance) {
    // Every entrance in the map is one that construct() made.
    static_cast<AlgoEntrance&>(*entrance).flushForReplacement();
}

}  // namespace

AlgoManager::AlgoManager()
    : m_forceTestMode(forceTestModeProp),
      m_enable3rdBypassFdTagSetup(
          ISingleton<ConfigProvider>::getInstance().getInt("ENABLE_3RD_BYPASS_FD_TAG_SETUP", 0)) {
    QIM_LOGD("AlgoManager constructor");
}

AlgoManager::~AlgoManager() {
    QIM_LOGD("AlgoManager destructor");
    m_platformGate->close();
}

bool AlgoManager::init(int32_t cameraId) {
    const WriterLock lock(m_entranceLock);
    QIM_LOGD("E camera:%d", cameraId);
    m_entranceMap.clear();
    {
        const MutexLock configLock(m_configLock);
        m_cameraId = cameraId;
    }
    QIM_LOGD("X camera:%d", cameraId);
    return true;
}

bool AlgoManager::uninit() {
    const WriterLock lock(m_entranceLock);
    QIM_LOGD("E ");
    // In a slow-shutter scene the two raw nodes use one client, whose owner must end before its sharer.
    EntrancePtr owner;
    EntrancePtr sharer;
    if (sceneMode() == SCENE_SLOWSHUTTER) {
        for (const GRAPH_NODE_ID nodeId : {RTRP_NODE, RAWPROC_NODE}) {
            if (const EntrancePtr entrance = findLocked(nodeId)) {
                (entrance->isSharedClient() ? sharer : owner) = entrance;
            }
        }
    }
    m_entranceMap.clear();
    if (owner && sharer) {
        owner.reset();
        sharer.reset();
    }
    QIM_LOGD("X ");
    return true;
}

bool AlgoManager::clearRealTime() {
    const WriterLock lock(m_entranceLock);
    QIM_LOGD("E");
    std::erase_if(m_entranceMap, [](const auto& entry) {
        const auto& [nodeId, entrance] = entry;
        return isRealtimeNode(nodeId) && !(nodeId == RTRP_NODE && entrance->isSharedClient());
    });
    QIM_LOGD("X ");
    return true;
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature is exported.
bool AlgoManager::resetRealTime(MetadataPtr metadata) {
    const WriterLock lock(m_entranceLock);
    QIM_LOGD("E");
    for (const auto& [nodeId, entrance] : m_entranceMap) {
        if (isRealtimeNode(nodeId)) {
            entrance->init(metadata);
            entrance->uninit();
        }
    }
    QIM_LOGD("X ");
    return true;
}

bool AlgoManager::setQimConfigInfo(QimConfigInfo configInfo) {
    const bool usesSatPro = configInfo.satProEnable != 0;
    const bool needsTagSetup = m_enable3rdBypassFdTagSetup != 0 && configInfo.uiMode == MODE_3RD_APP &&
                               isOneOf(configInfo.sceneMode, kBypassScenes);
    {
        const MutexLock lock(m_configLock);
        std::swap(m_configInfo, configInfo);
    }
    if (usesSatPro) {
        registerPlatformQuery();
    }
    if (needsTagSetup) {
        const WriterLock lock(m_entranceLock);
        if (!findLocked(REALTIME_NODE)) {
            m_entranceMap[REALTIME_NODE] = createInstanceLocked(REALTIME_NODE);
            QIM_LOGI("force create REALTIME_NODE for 3rd bypass FD tag setup");
        }
    }
    return true;
}

void AlgoManager::registerPlatformQuery() {
    platform::IPlatformFactory::getInstance(platform::IPlatformFactory::PHYSICAL_PIPELINE)
        .registerQueryCallback(
            [this, gate = m_platformGate](platform::IPhysicalPipeline::PlatformQueryParams& params) {
                return gate->pass([&] { queryInfoFromPlatform(params); });
            });
}

bool AlgoManager::setAppConfigSetting(MetadataPtr setting) {
    const MutexLock lock(m_configLock);
    m_appConfigSetting.swap(setting);
    return true;
}

MetadataPtr AlgoManager::getAppConfigSetting() {
    const MutexLock lock(m_configLock);
    return m_appConfigSetting;
}

uint32_t AlgoManager::sceneMode() const {
    const MutexLock lock(m_configLock);
    return m_configInfo.sceneMode;
}

AlgoManager::EntrancePtr AlgoManager::getAlgoEntrance(GRAPH_NODE_ID nodeId, bool recreate) {
    EntrancePtr created;
    {
        const ReaderLock lock(m_entranceLock);
        if (EntrancePtr found = findLocked(nodeId); !found) {
            QIM_LOGD("Cannot find algoWrapper nodeId(%d) in the map, do create", nodeId);
        } else if (recreate) {
            QIM_LOGD("Re-create AlgoEntrance for nodeId(%d)", nodeId);
            flushForReplacement(found);
        } else {
            return found;
        }
        created = createInstanceLocked(nodeId);
    }
    if (created) {
        const WriterLock lock(m_entranceLock);
        m_entranceMap[nodeId] = created;
    }
    return created;
}

AlgoManager::EntrancePtr AlgoManager::getShareAlgoEntrance(GRAPH_NODE_ID nodeId) {
    if (m_forceTestMode == 1) {
        return getAlgoEntrance(nodeId);
    }
    if (!checkCreatable(nodeId)) {
        return nullptr;
    }
    const WriterLock lock(m_entranceLock);
    if (EntrancePtr found = findLocked(nodeId); found && found->isSharedClient()) {
        return found;
    }
    m_entranceMap.erase(nodeId);
    const EntrancePtr owner = findLocked(RAWPROC_NODE);
    return owner ? m_entranceMap[nodeId] = construct(nodeId, owner) : nullptr;
}

AlgoManager::EntrancePtr AlgoManager::find(GRAPH_NODE_ID nodeId) {
    const ReaderLock lock(m_entranceLock);
    return findLocked(nodeId);
}

AlgoManager::EntrancePtr AlgoManager::findLocked(GRAPH_NODE_ID nodeId) const {
    const auto found = m_entranceMap.find(nodeId);
    return found != m_entranceMap.end() ? found->second : nullptr;
}

AlgoManager::EntrancePtr AlgoManager::createInstanceLocked(GRAPH_NODE_ID nodeId) {
    if (!checkCreatable(nodeId)) {
        return nullptr;
    }
    return construct(nodeId, nodeId == ALGO_QUERY_NODE ? findLocked(RAWPROC_NODE) : nullptr);
}

AlgoManager::EntrancePtr AlgoManager::construct(GRAPH_NODE_ID nodeId, const EntrancePtr& clientOwner) const {
    IAlgoEntrance::AlgoEntraceCreateData data{
        .nodeId = nodeId, .shareClientHandle = clientOwner ? clientOwner->getDakClient() : nullptr};
    {
        const MutexLock lock(m_configLock);
        data.cameraId = m_cameraId;
        data.appConfigSetting = m_appConfigSetting;
        data.configInfo = m_configInfo;
    }
    return std::make_shared<AlgoEntranceCustom>(data);
}

bool AlgoManager::queryAlgoInfo(QueryParams& params) {
    QIM_LOGD("%s dak queryType(%d) req %d", getGraphNodeString(params.nodeId).c_str(), params.queryType,
             asInt(params.requestNumber));
    const EntrancePtr entrance = getAlgoEntrance(params.nodeId);
    if (!entrance) {
        return false;
    }
    if (params.queryType > QUERY_VIDEO_BOKEH_FOCUS) {
        QIM_LOGD("unsupported query type");
        return false;
    }
    return isOneOf(params.queryType, {QUERY_ZOOM_RATIO, QUERY_SATPRO_INFO})
               ? entrance->getTranslatedZoomRatio(params)
               : entrance->queryAlgoInfo(params);
}

bool AlgoManager::queryInfoFromPlatform(platform::IPhysicalPipeline::PlatformQueryParams& platformParams) {
    uint32_t cameraId = 0;
    {
        const MutexLock lock(m_configLock);
        cameraId = m_cameraId;
    }
    QueryParams params{
        .nodeId = static_cast<GRAPH_NODE_ID>(platformParams.nodeId),
        .metadata = platformParams.metadata,
        .characteristics = VendorTagUtils::VendorTagMgr::getInstance().getCameraCharacteristics(cameraId),
        .queryType = static_cast<QUERY_TYPE>(platformParams.queryType),
        .requestNumber = platformParams.requestNumber,
    };
    queryAlgoInfo(params);
    return true;
}

bool AlgoManager::queryAlgoPreProcess(GRAPH_NODE_ID nodeId, std::vector<std::string>& algoNames,
                                      MetadataPtr metadata) {
    QIM_LOGD("E nodeId(%d)", nodeId);
    const EntrancePtr entrance = getAlgoEntrance(nodeId);
    const bool answered = entrance && entrance->queryAlgoPreProcess(algoNames, std::move(metadata));
    QIM_LOGD("X nodeId(%d)", nodeId);
    return answered;
}

bool AlgoManager::abortCaptureRequest(FrameRequestInfo info, bool abortFrame) {
    QIM_LOGD("E");
    for (const GRAPH_NODE_ID nodeId : kCaptureNodes) {
        if (getAlgoEntrance(nodeId)->abortCaptureRequest(info, abortFrame)) {
            QIM_LOGD("aborted on node %d", nodeId);
        }
    }
    QIM_LOGD("X ");
    return true;
}

bool AlgoManager::cleanCaptureRequest(int64_t captureId, int64_t /*unused*/) {
    const EntrancePtr raw = getAlgoEntrance(RAWPROC_NODE);
    raw->flush(kAllFrames);
    // Flushed first, because a YUV entrance with a client of its own is replaced and would answer nothing.
    if (const EntrancePtr yuv = find(YUVPROC_NODE); yuv && (yuv->isSharedClient() || m_forceTestMode == 1)) {
        yuv->flush(kAllFrames);
    } else if (yuv) {
        flushForReplacement(yuv);
    }
    getShareAlgoEntrance(YUVPROC_NODE);
    return raw->cleanCaptureRequest(captureId);
}

}  // namespace qim::AlgoUtils
