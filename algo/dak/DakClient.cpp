/*
 * Builds the commands that an entrance sends to the algorithm adapter and submits them through one
 * of two entries. Most commands go straight to the adapter through sendToAdapter(), while
 * algoInterfaceProcessRequest() may divert processing requests and queries to the simulator. The
 * client context is either created here or borrowed from another entrance, and makeRequest()
 * stamps it on the requests it builds. A process-wide table keeps the loans of borrowing entrances
 * alive until the owner destroys the context, and the owner then tells each of them that the
 * client has ended.
 */
#include "algo/dak/DakClient.h"

#include <unordered_map>
#include <utility>

#include "algo/dak/SceneGroups.h"
#include "common/Log.h"
#include "common/Mutex.h"
#include "common/OneOf.h"
#include "common/Watchdog.h"
#include "platform/VendorTagMgr.h"

namespace qim {
namespace {

// The underlying type matches DAKExtraMapData::value, so an abort type can be stored in a braced
// initializer without a narrowing conversion.
enum AbortType : int64_t { ABORT_FRAME = 0, ABORT_CAPTURE = 1, ABORT_CLEAN = 3 };

// The loans of sharing entrances, by the client context that their owner has yet to destroy.
class SharedLoans {
public:
    using Loans = std::vector<std::shared_ptr<DakClient::Loan>>;

    // Opening a context that is already in the table keeps the loans it has.
    void open(void* context) {
        const MutexLock lock(m_lock);
        m_loans.try_emplace(context);
    }

    // A loan is kept only between open() and close() of its context. For an unknown context it is
    // dropped, and then lives only as long as its DakClient.
    void add(void* context, std::shared_ptr<DakClient::Loan> loan) {
        const MutexLock lock(m_lock);
        if (const auto found = m_loans.find(context); found != m_loans.end()) {
            found->second.push_back(std::move(loan));
        }
    }

    // Unhooks the whole list under the lock and hands it to the caller, so that callbacks and
    // destructors run without the lock. A second close of the same context returns an empty list.
    Loans close(void* context) {
        const MutexLock lock(m_lock);
        auto node = m_loans.extract(context);
        return node ? std::move(node.mapped()) : Loans{};
    }

private:
    Mutex m_lock;
    std::unordered_map<void*, Loans> m_loans GUARDED_BY(m_lock);
};

// Global because the owner and the sharers of a context are separate DakClient objects that have
// only the handle in common.
SharedLoans g_sharedLoans;

// An empty entry counts as a refusal, so callers handle a missing adapter just like a rejected
// command.
int submitTo(const DAKSubmitEntry& entry, QIMRequestInterface& request, QIMResultInterface* result) {
    return entry ? entry(request, result) : DAK_STATUS_FAILED;
}

// The three RTYP nodes are preview in every scene, and RTRP_NODE only in log video or auto
// composition scenes. In any other scene RTRP_NODE yields a capture client, as do the remaining
// nodes.
DAK_REQUEST_TYPE createRequestType(GRAPH_NODE_ID nodeId, uint32_t scene) {
    const bool isRawPreview =
        nodeId == RTRP_NODE && (isOneOf(scene, kLogVideoScenes) || isOneOf(scene, kAutoCompositionScenes));
    return isRawPreview || isOneOf(nodeId, {RTYP_NODE, RTYP2_NODE, RTYP3_NODE}) ? DAK_REQUEST_TYPE_PREVIEW
                                                                                : DAK_REQUEST_TYPE_CAPTURE;
}

DAKExtraMap recoverableAbort(AbortType type) {
    return {{DAK_KEY_ABORT_TYPE, {.valueType = 1, .value = type}},
            {DAK_KEY_RECOVERABLE, {.valueType = 1, .value = 1}}};
}

}  // namespace

// The order of the tests decides where scene groups overlap. Take a scene that is both SAT and EIS
// but not in kTorvisSatScenes: RTYP_NODE gets "sat", RTYP2_NODE gets "normal" and other nodes get
// "previewEis". If the scene is in kTorvisSatScenes, RTYP2_NODE gets "previewEis" too.
// SCENE_BOKEH_ZOOM is settled before any group is looked at.
const char* getSceneName(GRAPH_NODE_ID nodeId, uint32_t sceneMode) {
    if (sceneMode == SCENE_BOKEH_ZOOM) {
        return "normal";
    }
    const bool isSat = isSatSceneMode(sceneMode);
    if (isSat && nodeId == RTYP_NODE) {
        return "sat";
    }
    if (isEisSceneMode(sceneMode)) {
        return isSat && nodeId == RTYP2_NODE && !isOneOf(sceneMode, kTorvisSatScenes) ? "normal"
                                                                                      : "previewEis";
    }
    return sceneMode == SCENE_OIS_STATIC_CALIBRATION ? "algoOisCalibration" : "normal";
}

// The callables go into a shared Loan rather than into plain members, so that the table can keep
// them at a stable address after this object is gone.
DakClient::DakClient(GRAPH_NODE_ID nodeId, DAKSubmitEntry adapterSubmit, DAKResultCallback algoCallback,
                     std::function<void()> clientEnded)
    : m_nodeId(nodeId),
      m_adapterSubmit(std::move(adapterSubmit)),
      m_loan(std::make_shared<Loan>(Loan{std::move(algoCallback), std::move(clientEnded)})) {
    if (!m_adapterSubmit) {
        QIM_LOGE("cannot get dak interface");
    }
}

void DakClient::useSimulator(DAKSubmitEntry entry, uint32_t forceTestMode, uint32_t forceSeamLessMode) {
    m_debugEntry = std::move(entry);
    m_forceTestMode = forceTestMode;
    m_forceSeamLessMode = forceSeamLessMode;
}

// Ends with a null handle if the adapter supplies no context, and destroyClient() then does
// nothing. The request itself carries a null context, since none exists yet.
void DakClient::createClient(uint32_t sceneMode) {
    QIMRequestInterface create =
        makeRequest(DAK_CMD_CREATE, createRequestType(m_nodeId, sceneMode), sceneMode);
    QIMResultInterface answer;
    if (!sendToAdapter(create, &answer)) {
        QIM_LOGE("create dak client fail");
    }
    m_pAlgoClientHandle = answer.result.clientContext;
    if (m_pAlgoClientHandle == nullptr) {
        QIM_LOGE("vacContext is null");
        return;
    }
    // From here on other entrances can attach their loans to this context, so it has to happen
    // before the handle is given to them.
    g_sharedLoans.open(m_pAlgoClientHandle);
}

void DakClient::shareClient(void* handle) {
    m_pAlgoClientHandle = handle;
    // destroyClient() does not consult this flag and acts on any non-null handle, so a caller that
    // must not end a borrowed client has to ask isShared() first.
    m_bShareClient = true;
    g_sharedLoans.add(handle, m_loan);
}

void DakClient::destroyClient() {
    if (m_pAlgoClientHandle == nullptr) {
        return;
    }
    // Taken out first, because once the context is destroyed its address may be given to another client.
    const SharedLoans::Loans heldUntilDestroyed = g_sharedLoans.close(m_pAlgoClientHandle);
    QIMRequestInterface destroy = makeRequest(DAK_CMD_DESTROY);
    const bool isDestroyed = sendToAdapter(destroy);
    // Cleared whether or not the adapter accepted, so a repeated call returns early instead of
    // sending a second destroy.
    m_pAlgoClientHandle = nullptr;
    if (!isDestroyed) {
        QIM_LOGE("destroy dak client fail");
        return;
    }
    // The work of every entrance on the client has ended with it, the sharers' as well as this one's.
    m_loan->clientEnded();
    for (const std::shared_ptr<Loan>& sharer : heldUntilDestroyed) {
        sharer->clientEnded();
    }
}

void DakClient::setupTagSections() const {
    auto sections = VendorTagUtils::VendorTagMgr::getInstance().getAllVendorTags();
    QIMRequestInterface setup;
    setup.request.commandType = DAK_CMD_SETUP_TAG_SECTIONS;
    // The adapter gets the address of a local, which is valid only until this function returns.
    setup.request.extraMap[DAK_KEY_TAG_SECTIONS] = pointerExtra(&sections);
    if (!sendToAdapter(setup)) {
        QIM_LOGE("setup dak vendor tag fail");
    }
}

// Only the four listed nodes attach metadata: the characteristics of every camera by id, those of
// the current camera in the list, and the given metadata. For other nodes the metadata and camera
// arguments have no effect on the request.
void DakClient::initAlgo(DAK_REQUEST_TYPE type, uint32_t sceneMode, uint32_t cameraId,
                         Metadata* metadata) const {
    QIMRequestInterface init = makeRequest(DAK_CMD_INIT, type, sceneMode);
    if (isOneOf(m_nodeId, {REALTIME_NODE, RTYP_NODE, RTYP2_NODE, RTRP_NODE})) {
        const auto& cameras = VendorTagUtils::VendorTagMgr::getInstance();
        for (const auto& [id, characteristics] : cameras.getAllCameraCharacteristics()) {
            init.adapterMetadata.staticMetadataMap[id] = characteristics.get();
            QIM_LOGD("init algo request set static meta. camId : %d %d", id, cameraId);
        }
        init.adapterMetadata.staticMetadataList.push_back(cameras.getCameraCharacteristics(cameraId).get());
        init.adapterMetadata.Metadata = metadata;
    }
    if (!sendToAdapter(init)) {
        QIM_LOGE("init dak fail");
    }
}

void DakClient::uninitAlgo(DAK_REQUEST_TYPE type) const {
    QIMRequestInterface uninit = makeRequest(DAK_CMD_UNINIT);
    // Set by hand because the longer makeRequest() would also fill in the node and scene names,
    // which this command leaves empty.
    uninit.request.requestType = type;
    // Declared before the submit so that its lifetime spans the whole adapter call.
    const Watchdog watchdog(QIMTIMER_UNINIT_WATCHDOG, QimTimerThread::kTemporaryRequestId,
                            [] { QIM_LOGF("AlgoUnInitTimerTimeout!!! time: %d ms", Watchdog::kTimeoutMs); });
    if (!sendToAdapter(uninit)) {
        QIM_LOGE("uninit dak fail");
    }
}

// Sent without a client context. Only `value` is set for the two sizes, so their `valueType` stays
// 0.
void DakClient::endConfigure(uint32_t imageWidth, uint32_t imageHeight, Metadata* metadata) const {
    QIMRequestInterface config;
    config.request.commandType = DAK_CMD_CONFIG;
    config.request.extraMap[DAK_KEY_IMAGE_WIDTH].value = imageWidth;
    config.request.extraMap[DAK_KEY_IMAGE_HEIGHT].value = imageHeight;
    config.adapterMetadata.Metadata = metadata;
    if (!sendToAdapter(config)) {
        QIM_LOGE("config dak fail");
    }
}

bool DakClient::flush() const {
    QIMRequestInterface request = makeRequest(DAK_CMD_FLUSH);
    if (!sendToAdapter(request)) {
        QIM_LOGE("flush dak fail");
        return false;
    }
    return true;
}

bool DakClient::abortForFlush(const Capture& capture) const {
    return sendAbort(capture, recoverableAbort(ABORT_CAPTURE));
}

// Unlike abortForFlush(), this sends no recoverable key and leaves `valueType` at 0. With
// abortFrame true the abort type is 0, otherwise 1.
bool DakClient::abortCapture(const Capture& capture, bool abortFrame) const {
    return sendAbort(capture, {{DAK_KEY_ABORT_TYPE, {.value = abortFrame ? ABORT_FRAME : ABORT_CAPTURE}}});
}

// Identifies the capture by its capture id alone; the request id and frame flag go out as 0.
bool DakClient::cleanCapture(uint64_t captureId) const {
    return sendAbort({.captureId = captureId}, recoverableAbort(ABORT_CLEAN));
}

bool DakClient::sendAbort(const Capture& capture, DAKExtraMap extras) const {
    QIMRequestInterface abort = makeRequest(DAK_CMD_ABORT);
    abort.request.requestId = capture.requestId;
    abort.request.captureId = capture.captureId;
    abort.request.frameFlag = capture.frameFlag;
    abort.request.extraMap = std::move(extras);
    if (!sendToAdapter(abort)) {
        QIM_LOGE("abort dak fail");
        return false;
    }
    return true;
}

QIMRequestInterface DakClient::makeRequest(DAK_COMMAND_TYPE command) const {
    QIMRequestInterface made;
    made.request.commandType = command;
    made.request.clientContext = m_pAlgoClientHandle;
    return made;
}

QIMRequestInterface DakClient::makeRequest(DAK_COMMAND_TYPE command, DAK_REQUEST_TYPE type,
                                           uint32_t sceneMode) const {
    QIMRequestInterface made = makeRequest(command);
    made.request.requestType = type;
    // The adapter reads these by position, so the node's name must stay ahead of the scene's.
    made.request.nodeSceneNames = {getGraphNodeString(m_nodeId), getSceneName(m_nodeId, sceneMode)};
    return made;
}

// Each mode diverts one command only. With test mode on and seamless mode off, a query still
// reaches the adapter.
bool DakClient::isSimulated(const QIMRequestInterface& request) const {
    const DAK_COMMAND_TYPE command = request.request.commandType;
    return (m_forceTestMode != 0 && command == DAK_CMD_PROCESS) ||
           (m_forceSeamLessMode != 0 && command == DAK_CMD_QUERY);
}

// Returns the entry's raw status, so callers must compare it with DAK_STATUS_FAILED instead of
// testing it for zero.
int DakClient::algoInterfaceProcessRequest(QIMRequestInterface& request, QIMResultInterface* result) const {
    return submitTo(isSimulated(request) ? m_debugEntry : m_adapterSubmit, request, result);
}

bool DakClient::sendToAdapter(QIMRequestInterface& request, QIMResultInterface* result) const {
    return submitTo(m_adapterSubmit, request, result) != DAK_STATUS_FAILED;
}

}  // namespace qim
