/*
 * Gathers what an entrance knows about itself when it is built, from the creation data, debug
 * properties and ConfigProvider, and keeps the changeable part up to date. setConfig replaces the
 * configuration together with the two values derived from it, while camera characteristics are
 * fetched on first use and cached.
 */
#include "algo/core/EntranceContext.h"

#include "common/ISingleton.h"
#include "common/Log.h"
#include "common/StringProperty.h"
#include "config/DebugProperties.h"
#include "platform/ConfigProvider.h"

namespace qim {
namespace {

// A node that the map does not know gets the name of NODE_MAX_NUM, so that entry must exist: at()
// throws without it.
const char* enumeratorName(GRAPH_NODE_ID nodeId) {
    const auto found = GraphNodeIdMap.find(nodeId);
    return found != GraphNodeIdMap.end() ? found->second : GraphNodeIdMap.at(NODE_MAX_NUM);
}

}  // namespace

EntranceContext::EntranceContext(const IAlgoEntrance::AlgoEntraceCreateData& data)
    : m_nodeId(data.nodeId),
      m_cameraId(data.cameraId),
      m_nodeName(enumeratorName(data.nodeId)),
      m_displayName(getGraphNodeString(data.nodeId)),
      m_tags({NODE_MAX_NUM, data.configInfo.sceneMode, data.configInfo.uiMode}),
      m_atraceDetail(atraceDetailEnableProp),
      m_forceTestMode(forceTestModeProp),
      m_forceSeamLessMode(forceSeamLessProp),
      m_skipType(pipelineSkipProp),
      m_logLevel(property_get_int32("vendor.debug.qim.algoentrance.loglevel", 0)),
      m_professionSeamless(ISingleton<ConfigProvider>::getInstance().getInt("ENABLE_PROFESSION_SEAMLESS", 0)),
      m_sceneMode(data.configInfo.sceneMode),
      m_configInfo(data.configInfo),
      m_isSupportLivePhotoScene(
          ISingleton<ConfigProvider>::getInstance().isSportlivephotoScene(data.configInfo)) {
    const std::string platformName = getStringProperty("ro.tamo.product.platform", "");
    if (platformName.empty()) {
        QIM_LOGE("can not get platform name");
    } else {
        QIM_LOGI("Algo platform name(%s)", platformName.c_str());
    }
}

void EntranceContext::setConfig(const QimConfigInfo& configInfo) {
    m_configInfo = configInfo;
    m_sceneMode = configInfo.sceneMode;
    m_isSupportLivePhotoScene = ISingleton<ConfigProvider>::getInstance().isSportlivephotoScene(configInfo);
}

const MetadataPtr& EntranceContext::getStaticMetadata(uint32_t cameraId) {
    // try_emplace finds the old entry or adds a null one in a single lookup. A null answer is
    // cached too. The returned reference stays valid as cameras are added, since unordered_map
    // does not move its elements.
    const auto [entry, isNew] = m_staticMetaCache.try_emplace(cameraId);
    if (isNew) {
        QIM_LOGD("cameraId: %d not in cache, get and insert.", cameraId);
        entry->second = VendorTagUtils::VendorTagMgr::getInstance().getCameraCharacteristics(cameraId);
    }
    return entry->second;
}

}  // namespace qim
