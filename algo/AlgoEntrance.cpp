#include "algo/AlgoEntrance.h"

#include <utility>

#include "algo/EntranceParts.h"
#include "algo/roads/ClientLife.h"
#include "common/AtraceGuard.h"
#include "common/ISingleton.h"
#include "common/Log.h"
#include "platform/ConfigProvider.h"
#include "platform/PlatformFactory.h"

namespace qim {
namespace {

constexpr int32_t kOwnCameraAppType = -1;

bool supportsSatPro(const QimConfigInfo& config) {
    ConfigProvider& provider = ISingleton<ConfigProvider>::getInstance();
    return provider.getInt("ENABLE_SATPRO_FEATURE", 0) != 0 &&
           provider.isSATProSupportScene(config.sceneMode, config.uiMode) &&
           config.appType == kOwnCameraAppType;
}

bool mayFollow(ALGO_ENTRANCE_STATES asIs, ALGO_ENTRANCE_STATES toBe) {
    switch (toBe) {
        case ALGO_ENTRANCE_STATE_CONFIGURED:
            return isOneOf(asIs, {ALGO_ENTRANCE_STATE_NONE, ALGO_ENTRANCE_STATE_IDLE});
        case ALGO_ENTRANCE_STATE_PROCESSING:
            return !isOneOf(asIs, {ALGO_ENTRANCE_STATE_NONE, ALGO_ENTRANCE_STATE_FLUSHING});
        case ALGO_ENTRANCE_STATE_IDLE:
            return asIs != ALGO_ENTRANCE_STATE_FLUSHING;
        default:
            return false;
    }
}

// The framework hears no more of these, so the log is the only trace of their end.
void logDropped(const EntranceContext& context, const RequestList& unanswered) {
    for (const RequestPtr& request : unanswered) {
        QIM_LOGW("drop algoE(%s) [req:%llu][node:%d] unanswered at teardown", context.displayName(),
                 asLlu(request->requestId), context.nodeId());
    }
}

}  // namespace

AlgoEntrance::AlgoEntrance(const AlgoEntraceCreateData& data)
    : IStateMachine(ALGO_ENTRANCE_STATE_IDLE), m_parts(std::make_unique<Parts>(*this, data)) {
    const uint32_t forceTestMode = context().forceTestMode();
    const uint32_t forceSeamLessMode = context().forceSeamLessMode();
    if (forceTestMode != 0 || forceSeamLessMode != 0) {
        DAKSubmitEntry debugEntry;
        m_parts->mockAlgo.setDebugAlgoEntry(debugEntry, m_parts->dak.algoCallback(), this);
        m_parts->dak.useSimulator(std::move(debugEntry), forceTestMode, forceSeamLessMode);
    }
    bringUpClient(context(), m_parts->dak, data);
}

AlgoEntrance::~AlgoEntrance() {
    tearDown();
}

void AlgoEntrance::tearDown() {
    if (std::exchange(m_isTornDown, true)) {
        return;
    }
    const GRAPH_NODE_ID nodeId = context().nodeId();
    QIM_LOGD("m_nodeId=%d :~AlgoEntrance[%s] +", nodeId, context().algoName());
    if (isOneOf(nodeId, {RTYP2_NODE, RTYP3_NODE})) {
        platform::IPlatformFactory::getInstance(platform::IPlatformFactory::PHYSICAL_PIPELINE)
            .notifyNodeEnd();
    }
    m_parts->resultRoad.stopThread();
    m_parts->superMoon.abortAll();

    // The adapter may use their images and metadata until its client is gone.
    const auto unanswered = std::make_shared<RequestList>();
    {
        const RequestLock lock(m_parts->pending);
        *unanswered = m_parts->pending.takeAllLocked();
    }
    logDropped(context(), *unanswered);
    m_parts->dak.lendToClient(unanswered);
    // The client's end, if it is this entrance's own, ends what the adapter was lent.
    takeDownClient(context(), m_parts->dak);
    m_parts->callbackGate->close();
    m_parts->compress.tearDown();
    // Neither the adapter's client nor the codec's reads them any more. One that shares its client with
    // another entrance cannot wait for that one's end: it drops them as they are.
    m_parts->handBack.unlockDropped(*unanswered);
    QIM_LOGD("m_nodeId=%d :~AlgoEntrance[%s] -", nodeId, context().algoName());
}

bool AlgoEntrance::init(MetadataPtr metadata) {
    m_parts->dak.initAlgo(DAK_REQUEST_TYPE_PREVIEW, context().sceneMode(), context().cameraId(),
                          metadata.get());
    return true;
}

bool AlgoEntrance::uninit() {
    m_parts->dak.uninitAlgo(DAK_REQUEST_TYPE_PREVIEW);
    return true;
}

bool AlgoEntrance::configure(const ConfigParam& param) {
    const RequestLock lock(m_parts->pending);
    m_parts->context.setConfig(param.configInfo);
    if (m_parts->jpgPackUtil) {
        m_parts->jpgPackUtil->init(param.metadata);
    }
    // The first configuration decides on SAT-Pro itself; a repeated one takes the framework's word.
    if (isOneOf(getState(), {ALGO_ENTRANCE_STATE_CONFIGURED, ALGO_ENTRANCE_STATE_PROCESSING})) {
        m_parts->context.setSatProEnable(param.configInfo.satProEnable);
    } else {
        m_parts->context.setSatProEnable(supportsSatPro(param.configInfo) ? 1 : 0);
        setState(ALGO_ENTRANCE_STATE_CONFIGURED);
    }
    return true;
}

bool AlgoEntrance::endConfigure(EndConfigParam& param) {
    const bool compresses = param.configInfo.enableBufCompress != 0;
    {
        const RequestLock lock(m_parts->pending);
        m_parts->context.setConfig(param.configInfo);
        m_parts->context.setBufCompressEnabled(compresses);
        QIM_LOGI("endConfigure m_enableBufCompress %d m_isSupportLivePhotoScene %d", compresses,
                 m_parts->context.isSupportLivePhotoScene());
    }
    if (compresses) {
        m_parts->compress.start(param);
    }
    QIM_LOGD("algo Config");
    const AtraceGuard trace(context().atraceDetail(), AtraceGuard::kDefaultLabel,
                            "QIM do algo config ,nodeId: ", context().nodeId());
    m_parts->dak.endConfigure(param.imageWidth, param.imageHeight, param.metadata.get());
    return true;
}

bool AlgoEntrance::ruleOfCheckFSM(ALGO_ENTRANCE_STATES toBe) {
    const ALGO_ENTRANCE_STATES asIs = getState();
    if (!mayFollow(asIs, toBe)) {
        QIM_LOGE("FSM: as-is:(%d), to-be(%d)", asIs, toBe);
        return false;
    }
    return true;
}

bool AlgoEntrance::processRequest(RequestPtr request) {
    return m_parts->intake.processRequest(request);
}

void AlgoEntrance::processResult() {
    m_parts->resultRoad.processResult();
}

bool AlgoEntrance::flush(int64_t /*frameNumber*/) {
    return m_parts->flusher.flush();
}

bool AlgoEntrance::flushForReplacement() {
    return m_parts->flusher.flushForReplacement();
}

bool AlgoEntrance::abortCaptureRequest(FrameRequestInfo info, bool abortFrame) {
    return m_parts->flusher.abortCaptureRequest(info, abortFrame);
}

bool AlgoEntrance::cleanCaptureRequest(int64_t captureId) {
    return m_parts->flusher.cleanCaptureRequest(captureId);
}

bool AlgoEntrance::queryAlgoInfo(QueryParams& params) {
    m_parts->queries.queryAlgoInfo(params);
    return true;
}

bool AlgoEntrance::getTranslatedZoomRatio(QueryParams& params) {
    m_parts->queries.getTranslatedZoomRatio(params);
    return true;
}

bool AlgoEntrance::queryAlgoPreProcess(std::vector<std::string>& algoNames, MetadataPtr metadata) {
    m_parts->queries.queryAlgoPreProcess(algoNames, metadata);
    return true;
}

bool AlgoEntrance::checkIsBufferDummy(const MetadataPtr& physicalMeta) {
    return m_parts->realtime.checkIsBufferDummy(physicalMeta);
}

std::string AlgoEntrance::getAlgoName() {
    return context().algoName();
}

void* AlgoEntrance::getDakClient() {
    return m_parts->dak.handle();
}

bool AlgoEntrance::isSharedClient() const {
    return m_parts->dak.isShared();
}

void* AlgoEntrance::earlyOpen() {
    const RequestLock lock(m_parts->pending);
    return m_parts->jpgPackUtil ? m_parts->jpgPackUtil->openAlgo() : nullptr;
}

void AlgoEntrance::onEncodeWorkDone(uint64_t requestId) {
    m_parts->compress.onEncodeWorkDone(requestId);
}

void AlgoEntrance::onEncodeError(uint64_t requestId) {
    m_parts->compress.onEncodeError(requestId);
}

void AlgoEntrance::onDecodeWorkDone(uint64_t requestId, ImagePtr image) {
    m_parts->compress.onDecodeWorkDone(requestId, image);
}

void AlgoEntrance::onDecodeError(uint64_t requestId) {
    m_parts->compress.onDecodeError(requestId);
}

// NOLINTBEGIN(performance-unnecessary-value-param): the signatures are exported.
void AlgoEntrance::flushUnlockProcess(RequestPtr /*request*/) const {}

void AlgoEntrance::lockedImgBufHook(RequestPtr /*request*/, ImagePtr /*image*/, const char* /*user*/) {}

void AlgoEntrance::setupPhysicalMeta(RequestPtr /*request*/, QIMRequestInterface& /*adapterRequest*/) const {}

void AlgoEntrance::inImgBufNeedLock(RequestPtr /*request*/, StreamBufferPtr /*buffer*/, int /*index*/) const {
}

void AlgoEntrance::outImgBufNeedLock(RequestPtr /*request*/, StreamBufferPtr /*buffer*/,
                                     int /*index*/) const {}
// NOLINTEND(performance-unnecessary-value-param)

DAK_BUFFER_TYPE AlgoEntrance::convertSATBufferInfoType(uint64_t /*streamId*/) {
    return DAK_BUFFER_TYPE_MAIN;
}

const EntranceContext& AlgoEntrance::context() const {
    return m_parts->context;
}

const PendingRequests& AlgoEntrance::pendingRequests() const {
    return m_parts->pending;
}

}  // namespace qim
