/*
 * Sets up the algorithm client of an entrance and takes it down again. bringUpClient shares or
 * creates a client, and starts the algorithm only on a client of its own, with a request type that
 * depends on the node. takeDownClient leaves a shared client alone and ends its own in reverse
 * order, the algorithm before the client.
 */
#include "algo/roads/ClientLife.h"

#include <optional>

#include "common/ISingleton.h"
#include "common/Log.h"
#include "config/SceneIds.h"
#include "config/VendorTags.h"
#include "platform/ConfigProvider.h"

namespace qim {
namespace {

using CreateData = IAlgoEntrance::AlgoEntraceCreateData;

// The one version for which RTYP2_NODE starts the algorithm during the set-up.
constexpr int32_t kMoviePortraitVersionWithInit = 3;

// REALTIME_NODE has no client: it sets the adapter up for the camera as a whole.
bool initRealtimeEntrance(const DakClient& dak, const CreateData& data) {
    // False tells bringUpClient to go on with the normal way; true means that everything is done.
    if (data.nodeId != REALTIME_NODE) {
        return false;
    }
    dak.setupTagSections();
    dak.initAlgo(DAK_REQUEST_TYPE_PREVIEW, data.configInfo.sceneMode, data.cameraId,
                 data.appConfigSetting.get());
    return true;
}

// Both stored values must be missing or 0 to ask for a refresh: 0 and 0 does, 1920 and 0 does not.
bool needsSatStreamSize(const TagAccess& tags, const CreateData& data) {
    const QimConfigInfo& config = data.configInfo;
    const MetadataEntry size = tags.find(data.appConfigSetting, QIM_PARAMETER_SAT_STREAM_SIZE_INFO);
    return data.nodeId == RTYP_NODE && isSatSceneMode(config.sceneMode) &&
           config.sceneMode != SCENE_BOKEH_ZOOM &&
           ISingleton<ConfigProvider>::getInstance().isSportlivephotoScene(config) &&
           valueOf<int32_t>(size, 0).value_or(0) == 0 && valueOf<int32_t>(size, 1).value_or(0) == 0;
}

void refreshSatStreamSize(const TagAccess& tags, const CreateData& data) {
    int32_t width = 0;
    int32_t height = 0;
    if (!data.configInfo.sizeProvider ||
        !data.configInfo.sizeProvider->querySatStreamSize(width, height, 0)) {
        // Without a provider, or when its query fails, the setting stays as it was and the set-up
        // goes on.
        return;
    }
    // Failures to store the size are only logged, so they do not stop the start of the algorithm.
    if (tags.locate(QIM_PARAMETER_SAT_STREAM_SIZE_INFO) == 0) {
        QIM_LOGW("can not find tag: satStreamSizeInfo");
    } else if (tags.write(data.appConfigSetting, QIM_PARAMETER_SAT_STREAM_SIZE_INFO, width, height)) {
        QIM_LOGV("meta updateMetaDataByTag satStreamSizeInfo success, w/h = %d/%d", width, height);
    } else {
        QIM_LOGE("meta updateMetaDataByTag satStreamSizeInfo failed!");
    }
}

// An empty result means that the client is created but no algorithm is started for it.
std::optional<DAK_REQUEST_TYPE> initTypeOf(const TagAccess& tags, const CreateData& data) {
    switch (data.nodeId) {
        case RTYP_NODE:
            return DAK_REQUEST_TYPE_PREVIEW;
        case RTYP2_NODE:
            // A missing tag never equals the version, as an empty optional compares unequal to any
            // value.
            if (tags.read<int32_t>(data.appConfigSetting, TAMO_CONTROL_MOVIE_PORTRAIT_VERSION) ==
                kMoviePortraitVersionWithInit) {
                return DAK_REQUEST_TYPE_MOVIE_PORTRAIT;
            }
            return std::nullopt;
        case RTYP3_NODE:
            return DAK_REQUEST_TYPE_VIDEO;
        case RTRP_NODE:
        case RAWPROC_NODE:
        case YUVPROC_NODE:
        case YUVPROC_ECHO_NODE:
            return DAK_REQUEST_TYPE_CAPTURE;
        case ALGO_QUERY_NODE:
            return DAK_REQUEST_TYPE_QUERY;
        default:
            return std::nullopt;
    }
}

}  // namespace

void bringUpClient(const EntranceContext& context, DakClient& dak, const CreateData& data) {
    // The first call does its work inside the condition, so it must stay in front. The copy and
    // packing nodes leave without a client.
    if (initRealtimeEntrance(dak, data) || isOneOf(data.nodeId, {COPY_NODE, JPGPACK_NODE})) {
        return;
    }
    if (data.shareClientHandle != nullptr) {
        dak.shareClient(data.shareClientHandle);
    } else {
        dak.createClient(data.configInfo.sceneMode);
    }
    QIM_LOGD(
        "node(%d) %s m_pAlgoClientHandle: %p m_bShareClient: %d m_forceTestMode %d m_forceSeamLessMode %d",
        data.nodeId, "AlgoEntrance", dak.handle(), dak.isShared(), context.forceTestMode(),
        context.forceSeamLessMode());
    // Stands before the test for sharing, because these two nodes need the tag sections with a
    // shared client too.
    if (isOneOf(data.nodeId, {RTYP_NODE, ALGO_QUERY_NODE})) {
        dak.setupTagSections();
    }
    if (dak.isShared()) {
        return;
    }
    // Has to come before initAlgo, which receives the same settings and would otherwise be given
    // them without the size.
    if (needsSatStreamSize(context.tags(), data)) {
        refreshSatStreamSize(context.tags(), data);
    }
    if (const auto type = initTypeOf(context.tags(), data)) {
        dak.initAlgo(*type, data.configInfo.sceneMode, data.cameraId, data.appConfigSetting.get());
    }
}

void takeDownClient(const EntranceContext& context, DakClient& dak) {
    // The counterpart of the early return in bringUpClient: a shared client was not started here,
    // so it is neither stopped nor destroyed here.
    if (dak.isShared()) {
        return;
    }
    if (context.nodeId() == REALTIME_NODE || isOneOf(context.nodeId(), kRealtimeAlgoNodes)) {
        dak.uninitAlgo(DAK_REQUEST_TYPE_PREVIEW);
    } else if (context.nodeId() == ALGO_QUERY_NODE) {
        dak.uninitAlgo(DAK_REQUEST_TYPE_QUERY);
    }
    // Also reached by nodes for which bringUpClient created no client, such as COPY_NODE, so the
    // call has to cope with that.
    dak.destroyClient();
}

}  // namespace qim
