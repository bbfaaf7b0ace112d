// What the framework sees of a graph node's entrance, and the records that it passes through it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/GraphNodes.h"
#include "config/QimConfigInfo.h"
#include "platform/Export.h"
#include "platform/Metadata.h"
#include "platform/StreamBuffer.h"

namespace qim {

enum ALGO_ENTRANCE_STATES : uint32_t {
    ALGO_ENTRANCE_STATE_NONE = 0,
    ALGO_ENTRANCE_STATE_CONFIGURED = 1,
    ALGO_ENTRANCE_STATE_PROCESSING = 2,  // Asked for by every request, never stored.
    ALGO_ENTRANCE_STATE_FLUSHING = 3,
    ALGO_ENTRANCE_STATE_IDLE = 4,  // When new, and after a flush.
};

enum QUERY_TYPE : uint32_t {
    QUERY_ZOOM_RATIO = 0,
    QUERY_CAPTURE_CONTROL_INFO = 1,
    QUERY_SEAMLESS_INFO = 2,
    QUERY_VIDEO_STAGE_INFO = 3,
    QUERY_SEAMLESS_CONFIG = 4,
    QUERY_MCSS_FPS = 5,
    QUERY_FALLBACK_INFO = 6,
    QUERY_CAPTURE_REPROCESS = 7,
    QUERY_SATPRO_INFO = 8,
    QUERY_VIDEO_BOKEH_FOCUS = 9,
};

// A question to the algorithms, which answer by writing into `metadata` or `payload`.
struct QueryParams {
    GRAPH_NODE_ID nodeId = REALTIME_NODE;
    MetadataPtr metadata{};
    MetadataPtr characteristics{};
    QUERY_TYPE queryType = QUERY_ZOOM_RATIO;
    std::array<uint32_t, 4> zoomSizes{};  // Width and height of two images.
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    std::vector<MetadataPtr> physicalMetadata{};
    uint64_t requestNumber = 0;
    void* payload = nullptr;
};

struct EndConfigParam {
    uint32_t imageWidth = 0;
    uint32_t imageHeight = 0;
    std::vector<std::shared_ptr<ConfiguredStream>> streams{};
    QimConfigInfo configInfo{};
    MetadataPtr metadata{};
};

struct FrameRequestInfo {
    uint32_t frameNumber = 0;  // Requests of this frame fail from now on; 0 keeps the previous frame.
    uint32_t requestId = 0;  // The adapter is told only when the oldest pending request has reached this id.
};

// The entrance of one graph node.
//
// The promise: a request that an entrance has queued gets exactly one final callback, from its result or
// from a flush. By then the entrance holds no lock on its images, and attaches nothing more to its buffers.
// Only an entrance that ends drops its pending requests without a callback, and logs a warning naming
// each: flush it first.
//
// Completion callbacks mostly run with the entrance's request lock held, and sometimes under the
// registry's. Inside one, do not call any entrance or registry, do not wait for a thread that does, and
// let go of none, whichever entrance calls back (nor let a request hold one): a call takes the lock of the
// entrance that it calls, and no thread may hold two; an entrance's end may destroy an adapter client, the
// destroy waits for the adapter's calls in progress, and a buffer call for a job of the calling entrance
// waits for its request lock.
//
// Requests, queries, flushes and aborts may come from any threads at once. configure and endConfigure
// must not overlap each other or a flush; requests still pending are finished under the new configuration.
class QIM_EXPORT IAlgoEntrance {
public:
    enum ResultStatus : uint32_t {
        STATUS_FAILED = 0,  // Final: failed or flushed.
        STATUS_SUCCEEDED = 1,
        STATUS_BUFFERS_RELEASED = 2,  // Not final: these inputs are the framework's again.
    };

    struct AlgoResultData {
        uint64_t requestId = 0;
        ResultStatus status = STATUS_FAILED;
        StreamBufferList releasedBuffers{};
    };

    // While a request is pending its buffer lists are the entrance's, which reorders and shortens them.
    struct AlgoRequestData {
        static constexpr uint32_t VIDEO_BUILDER = 1;  // A builderType.
        // A requestKind: neither refused nor answered by a flush, unless the flush leaves nothing to answer
        // it (see flush).
        static constexpr uint32_t SURVIVES_FLUSH = 4;

        // The request's own for as long as the entrance lives, and greater than those before it: the adapter
        // names jobs and their late answers by it alone. A request whose id is still pending, until its
        // final callback has returned, is refused.
        uint32_t requestId = 0;
        uint32_t frameNumber = 0;
        uint32_t cameraId = 0;
        std::function<void(AlgoResultData)> callback{};
        StreamBufferList inputBuffers{};
        StreamBufferList outputBuffers{};
        std::vector<bool> inputNeedLock{};  // Written by the entrance: one lock mark per buffer.
        std::vector<bool> outputNeedLock{};
        MetadataPtr settings{};
        MetadataPtr halMeta{};  // What the adapter reads, and writes its results into.
        std::vector<MetadataPtr> physicalMetas{};
        // The physical cameras that took the request's frames. The first names the one whose static metadata
        // goes to the adapter with the request, and whose request it is where a node groups or merges the
        // requests of one frame. Without any, the request logs ERROR "algoRequest w/o phyCamId!!!" and goes
        // to the adapter without static metadata all the same; its answer may well be a success.
        std::vector<uint32_t> physicalCameraIds{};
        std::vector<std::string> rawAlgoNames{};
        std::vector<std::string> yuvAlgoNames{};
        bool isLastNode = false;
        bool captureFlag = false;
        uint32_t builderType = 0;
        uint32_t requestKind = 0;
        bool isSubDepthRequest = false;
        bool needSkipRawStream = false;
        uint64_t timestamp = 0;
        bool aborted = false;
    };

    struct AlgoEntraceCreateData {
        GRAPH_NODE_ID nodeId = REALTIME_NODE;
        uint32_t cameraId = 0;
        void* shareClientHandle = nullptr;  // Another entrance's adapter client; null to create one.
        MetadataPtr appConfigSetting{};
        QimConfigInfo configInfo{};
    };

    struct ConfigParam {
        uint64_t reserved = 0;
        QimConfigInfo configInfo{};
        MetadataPtr metadata{};
    };

    // Uninitialises and destroys the adapter client unless it is shared. RAWPROC_NODE, YUVPROC_NODE and
    // YUVPROC_ECHO_NODE are destroyed without being uninitialised.
    virtual ~IAlgoEntrance() = default;

    // Initialise and uninitialise the preview algorithms. Always true: a refusal is only logged.
    virtual bool init(MetadataPtr metadata) = 0;
    virtual bool uninit() = 0;

    // Queues the request and sends it on its way. False has two meanings. An aborted request on the raw
    // or YUV node, a request during a flush or once the registry is replacing the entrance, or one whose id
    // is that of a request still pending on this entrance, is refused: it is not queued and gets no callback,
    // and the pending request is untouched. A request that lacks an image, a handle or metadata that it
    // needs, or that the codec would not take, is queued and gets its callback with STATUS_FAILED.
    //
    // Images that stay locked for the algorithm are locked as "ALG_RT_IN" or "ALG_RT_OUT". Whatever
    // carries a lock mark is unlocked at the end as "algo" with the flag set, held or not.
    virtual bool processRequest(std::shared_ptr<AlgoRequestData> request) = 0;

    // The body of the result thread, which the entrance starts itself.
    virtual void processResult() = 0;

    virtual std::string getAlgoName() = 0;

    // Always true.
    virtual bool configure(const ConfigParam& param) = 0;

    // Tells the adapter to give up its work (a flush order on the realtime nodes, an abort on the others),
    // then has every pending request that does not survive a flush answered, now or once its images are
    // back, and leaves the entrance idle.
    // A request whose result the result thread delivers before the flush takes it is answered by that
    // result: the host's adapter finishes its work under the order, so much of what it had may come back as
    // STATUS_SUCCEEDED. One whose result is still queued then fails with the flush, and that result is
    // logged and dropped. A request whose images are still lent, as when the adapter refused the order,
    // stays pending, and fails by its result or a later flush. The rest fail on the calling thread. One left
    // pending fails too, through the result thread, when the flush has ended what was to answer it (a
    // capture, a pair, a bypass capture or the codec's work) or when nothing was: on a node that no road
    // leads on from.
    //
    // An idle entrance (new, or flushed and not configured since) takes requests too; flushing it does
    // nothing only while it owes no answer. Frames registered for deferred release stay registered. False
    // while another flush is running. The argument is not read.
    virtual bool flush(int64_t frameNumber) = 0;

    // Synchronous, and always true: what the adapter did not answer stays as it was.
    virtual bool queryAlgoInfo(QueryParams& params) = 0;
    virtual bool getTranslatedZoomRatio(QueryParams& params) = 0;
    virtual bool queryAlgoPreProcess(std::vector<std::string>& algoNames, MetadataPtr metadata) = 0;

    virtual void* getDakClient() = 0;
    virtual bool isSharedClient() const = 0;

    // Both answer no request themselves. True when the adapter was told and accepted.
    //
    // An abort acts on the raw and the YUV node only. It first makes the requests of info.frameNumber fail
    // when they come, with ERROR "need abort!", then tells the adapter to abort the oldest pending request
    // (image echoes aside) if that has reached info.requestId. False means only that the adapter was not
    // told, or refused: so on another node, and while no such request is pending, as for a frame not yet
    // sent, whose abort holds all the same.
    virtual bool abortCaptureRequest(FrameRequestInfo info, bool abortFrame) = 0;
    virtual bool cleanCaptureRequest(int64_t captureId) = 0;

    // Follows configure. Always true, whatever the adapter and the codec answered.
    virtual bool endConfigure(EndConfigParam& param) = 0;

    // Opens the packing library ahead of configure and returns its handle; null on other nodes.
    virtual void* earlyOpen() = 0;

    // Whether this physical camera delivered a placeholder in place of a frame.
    virtual bool checkIsBufferDummy(const MetadataPtr& physicalMeta) = 0;
};

}  // namespace qim
