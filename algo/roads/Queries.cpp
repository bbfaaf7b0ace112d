#include "algo/roads/Queries.h"

#include "common/AtraceGuard.h"
#include "common/ISingleton.h"
#include "common/Log.h"
#include "platform/QimCapSimulation.h"

namespace qim {
namespace {

struct NamedQuery {
    QUERY_TYPE type;
    DAK_COMMAND_TYPE command;
    const char* name;
    const char* payloadKey;  // Null for a query without payload.
};

// The first also serves for any type that is not listed.
constexpr NamedQuery kNamedQueries[] = {
    {QUERY_CAPTURE_CONTROL_INFO, DAK_CMD_QUERY, "captureControlInfo", DAK_KEY_CAPTURE_CONTROL_INFO},
    {QUERY_SEAMLESS_INFO, DAK_CMD_QUERY, DAK_NAME_SEAMLESS_INFO, DAK_KEY_PAYLOAD},
    {QUERY_VIDEO_STAGE_INFO, DAK_CMD_QUERY, "QueryVideoStageInfo", nullptr},
    {QUERY_SEAMLESS_CONFIG, DAK_CMD_CONFIG, "QuerySeamlessConfig", DAK_KEY_PAYLOAD},
    {QUERY_MCSS_FPS, DAK_CMD_QUERY, "QueryMcssFps", nullptr},
    {QUERY_FALLBACK_INFO, DAK_CMD_QUERY, "QueryFallbackInfo", nullptr},
    {QUERY_CAPTURE_REPROCESS, DAK_CMD_QUERY, "captureReprocess", DAK_KEY_CAPTURE_CONTROL_INFO},
    {QUERY_VIDEO_BOKEH_FOCUS, DAK_CMD_QUERY, "QueryVideoBokehFocus", nullptr},
};

const NamedQuery& namedQueryOf(QUERY_TYPE type) {
    for (const NamedQuery& query : kNamedQueries) {
        if (query.type == type) {
            return query;
        }
    }
    return kNamedQueries[0];
}

AdapterMetadata metadataOfNamedQuery(const QueryParams& params) {
    AdapterMetadata metadata{.Metadata = params.metadata.get()};
    if (params.queryType != QUERY_SEAMLESS_CONFIG && params.physicalMetadata.empty()) {
        metadata.staticMetadataList = {params.characteristics.get()};
        return metadata;
    }
    metadata.characteristics = params.characteristics.get();
    for (const MetadataPtr& physical : params.physicalMetadata) {
        if (physical) {
            metadata.staticMetadataList.push_back(physical.get());
        }
    }
    return metadata;
}

DAKFrameBuffer frameOfSize(uint32_t width, uint32_t height) {
    return {.width = static_cast<int32_t>(width), .height = static_cast<int32_t>(height)};
}

}  // namespace

void Queries::queryAlgoInfo(const QueryParams& params) const {
    const NamedQuery& kind = namedQueryOf(params.queryType);
    QIMRequestInterface query = m_dak.makeRequest(kind.command);
    query.request.callbackName = kind.name;
    query.request.requestId = params.requestNumber;
    query.adapterMetadata = metadataOfNamedQuery(params);
    if (kind.payloadKey != nullptr) {
        query.request.extraMap[kind.payloadKey] = pointerExtra(params.payload);
    }
    if (kind.type == QUERY_CAPTURE_CONTROL_INFO) {
        query.request.extraMap[DAK_KEY_IMAGE_WIDTH].value = params.imageWidth;
        query.request.extraMap[DAK_KEY_IMAGE_HEIGHT].value = params.imageHeight;
        ISingleton<QimCapSimulation>::getInstance().doMockProcess(params.metadata);
    }
    if (m_dak.algoInterfaceProcessRequest(query, nullptr) == DAK_STATUS_FAILED) {
        QIM_LOGE("query dak fail %s", kind.name);
    }
}

void Queries::getTranslatedZoomRatio(const QueryParams& params) const {
    QIMRequestInterface query =
        m_dak.makeRequest(DAK_CMD_PROCESS, DAK_REQUEST_TYPE_NONE, m_context.sceneMode());
    query.request.requestId = params.requestNumber;
    query.adapterMetadata.Metadata = params.metadata.get();
    query.adapterMetadata.staticMetadataList = {params.characteristics.get()};
    const bool isSatProInfo = params.queryType == QUERY_SATPRO_INFO;
    if (isSatProInfo) {
        query.request.requestType = DAK_REQUEST_TYPE_SATPRO_INFO;
    } else if (params.queryType == QUERY_ZOOM_RATIO) {
        const auto& sizes = params.zoomSizes;
        query.request.requestType = DAK_REQUEST_TYPE_QUERY;
        query.request.inputFrame = {frameOfSize(sizes[0], sizes[1]), frameOfSize(sizes[2], sizes[3])};
    }

    const AtraceGuard trace(m_context.atraceDetail(), AtraceGuard::kDefaultLabel, "QIM send queryType ",
                            query.request.requestType, " to Algo | reqNum: ", params.requestNumber,
                            " ,nodeId: ", m_context.nodeId());
    if (isSatProInfo) {
        QIM_LOGD("Send SATPRO_INFO before algo process %llu", asLlu(params.requestNumber));
    }
    if (!m_dak.sendToAdapter(query)) {
        QIM_LOGE("query dak fail");
    }
    if (isSatProInfo) {
        QIM_LOGD("Send SATPRO_INFO after algo process %llu", asLlu(params.requestNumber));
    }
}

void Queries::queryAlgoPreProcess(const std::vector<std::string>& algoNames,
                                  const MetadataPtr& metadata) const {
    QIMRequestInterface query = m_dak.makeRequest(DAK_CMD_NONE);
    query.request.callbackName = DAK_NAME_PRE_PROCESS;
    query.request.algoNames = algoNames;
    query.adapterMetadata.staticMetadataList = {metadata.get()};
    if (!m_dak.sendToAdapter(query)) {
        QIM_LOGE("prequery dak fail %s", DAK_NAME_PRE_PROCESS);
    }
}

}  // namespace qim
