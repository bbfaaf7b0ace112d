/*
 * Answers submitted requests in place of real algorithms: it fills a pending request's output from
 * that request's inputs, then passes a result to the stored callback on the calling thread.
 * setDebugAlgoEntry comes first, since it stores the callback, the node and the entrance whose
 * pending requests are searched. A process command is then routed by node: answered at once,
 * gathered through m_batch, or given an empty result. The pixel work finds the request again by id
 * in the pending list, under the request lock.
 */
#include "algo/MockAlgo.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "algo/AlgoEntrance.h"
#include "algo/core/EntranceContext.h"
#include "algo/simulator/MockAlgoBatch.h"
#include "algo/simulator/MockAlgoSeamless.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "platform/Properties.h"

namespace qim {
namespace {

// Tested before kCaptureNodes. RTRP_NODE belongs to kRealtimeAlgoNodes but not to this list, so
// its requests end in the empty result of onQueryAlgoRequest's last branch.
constexpr std::array kNodesAnsweredAtOnce = {RTYP_NODE, RTYP2_NODE, RTYP3_NODE, YUVPROC_ECHO_NODE};
constexpr const char* kCopyLockUser = "CopyBuffer";

bool joinsInputs() {
    return property_get_int32("vendor.debug.qim.catInput", 0) != 0;
}

ImagePtr imageAt(const StreamBufferList& buffers, size_t index) {
    return index < buffers.size() ? imageOf(buffers[index]) : nullptr;
}

void warnOfBuffers() {
    QIM_LOGW("check algo in/out buffer, weird!");
}

struct Plane {
    Plane(const ImageBuffer& image, uint32_t index)
        : data(image.getPlaneAddr(index)), stride(image.getStride(index)), rows(image.getScanline(index)) {}

    // Widened before multiplying: where size_t has 64 bits, 65536 x 65536 gives 4294967296 rather
    // than wrapping to 0.
    size_t size() const { return size_t{stride} * rows; }

    uint8_t* data;
    uint32_t stride;
    uint32_t rows;
};

// The two images may be one and the same.
void copyPlane(uint32_t requestId, const ImageBuffer& source, ImageBuffer& destination, uint32_t index) {
    const Plane from(source, index);
    const Plane to(destination, index);
    QIM_LOGD("copyInputData ID = %d, src size = %d, dst size = %d", requestId, asInt(from.size()),
             asInt(to.size()));
    if (from.data == nullptr || to.data == nullptr) {
        warnOfBuffers();
        return;
    }
    if (from.size() == to.size()) {
        // memmove, unlike memcpy, allows the ranges to overlap, as they do when source and
        // destination are one image.
        std::memmove(to.data, from.data, to.size());
        return;
    }
    QIM_LOGD("copyInputData ID = %d, src size (%u x %u) != dst size (%u x %u) !!!", requestId, from.stride,
             from.rows, to.stride, to.rows);
    QIM_LOGD("copyInputData ID = %d, src image (%u x %u), dst image (%u x %u) !!!", requestId,
             source.getWidth(), source.getHeight(), destination.getWidth(), destination.getHeight());
    // Copies the common top-left part without scaling. From stride 1920 with 1080 rows to stride
    // 1280 with 720 rows, it moves 720 rows of 1280 bytes, and each side advances by its own
    // stride.
    for (size_t row = 0; row < std::min(from.rows, to.rows); ++row) {
        std::memmove(to.data + row * to.stride, from.data + row * from.stride,
                     std::min(from.stride, to.stride));
    }
}

// Both images must be non-null, which copyInputData checks. Planes that only one of the two
// formats has are left alone: two against one gives one copied plane.
void copyImage(uint32_t requestId, const ImagePtr& source, const ImagePtr& destination) {
    const uint32_t planes = std::min(ImageBufferUtils::getNumberOfPlanes(source->getFormat()),
                                     ImageBufferUtils::getNumberOfPlanes(destination->getFormat()));
    const ScopedImageLock sourceLock(source, kCopyLockUser);
    const ScopedImageLock destinationLock(destination, kCopyLockUser);
    for (uint32_t plane = 0; plane < planes; ++plane) {
        copyPlane(requestId, *source, *destination, plane);
    }
}

}  // namespace

MockAlgo::MockAlgo() : m_seamless(std::make_unique<MockAlgoSeamless>()) {}

// Defined here, where MockAlgoBatch and MockAlgoSeamless are complete; the header only declares
// them, and unique_ptr cannot delete an incomplete type.
MockAlgo::~MockAlgo() = default;

void MockAlgo::setDebugAlgoEntry(DAKSubmitEntry& debugEntry, DAKResultCallback callback,
                                 AlgoEntrance* algoEntrance) {
    QIM_LOGD("setDebugAlgo() called");
    if (algoEntrance != nullptr) {
        assumeRequestLockHeld();  // As good as held: no other thread knows of the entrance yet.
        const EntranceContext& context = algoEntrance->context();
        m_entrance = algoEntrance;
        m_nodeId = context.nodeId();
        m_batch = std::make_unique<MockAlgoBatch>(m_nodeId, context.config().isSuperMoonMultiCapture(),
                                                  algoEntrance->pendingRequests());
    } else {
        QIM_LOGE("setDebugAlgoEntry() algoEntrance == null ");
    }
    m_callback = std::move(callback);
    // Holds a bare `this`: the entry must not be called once this object is gone.
    debugEntry = [this](QIMRequestInterface& request, QIMResultInterface* result) {
        return processDebugAlgoRequest(request, result);
    };
}

int MockAlgo::processDebugAlgoRequest(QIMRequestInterface& request, QIMResultInterface* result) {
    const DAKRequestParams& params = request.request;
    if (params.commandType == DAK_CMD_PROCESS) {
        return onQueryAlgoRequest(request, result);
    }
    if (params.commandType == DAK_CMD_QUERY && params.callbackName == DAK_NAME_SEAMLESS_INFO) {
        return onQuerySeamlessInfo(request);
    }
    return DAK_STATUS_OK;
}

int MockAlgo::onQueryAlgoRequest(QIMRequestInterface& request, QIMResultInterface* /*result*/) {
    assumeRequestLockHeld();
    if (m_batch) {
        m_batch->prepareLocked();
    }
    if (isOneOf(m_nodeId, kNodesAnsweredAtOnce)) {
        answerAtOnce(request.request);
    } else if (isOneOf(m_nodeId, kCaptureNodes)) {
        answerInBatch(request.request);
    } else {
        send({});
    }
    QIM_LOGD("processDebugAlgoRequest end");
    return DAK_STATUS_OK;
}

int MockAlgo::onQuerySeamlessInfo(QIMRequestInterface& request) {
    m_seamless->answer(request);
    return DAK_STATUS_OK;
}

void MockAlgo::answerAtOnce(const DAKRequestParams& request) {
    // No callback is made here, and the request is left pending. Two inputs without an output pass
    // this test and are still answered.
    if (request.requestType == DAK_REQUEST_TYPE_NO_RESULT ||
        (request.outputFrame.empty() && request.inputFrame.size() == 1)) {
        return;
    }
    const auto requestId = static_cast<uint32_t>(request.requestId);
    // A failed join falls back to copying: with one input, catInputData warns and returns false,
    // and copyInputData then uses that input.
    if (joinsInputs() && catInputData(requestId)) {
        QIM_LOGD("cat input buffer success");
    } else {
        copyInputData(requestId);
    }
    QIMResultInterface result{.result = {.requestId = request.requestId}};
    result.frames.push_back({.requestId = request.requestId});
    send(std::move(result));
    QIM_LOGD("processDebugAlgoRequest RTYP_NODE(%u)", m_nodeId);
}

void MockAlgo::answerInBatch(const DAKRequestParams& request) {
    assumeRequestLockHeld();
    // An algorithm makes one picture of a step's frames, and puts it into the first request's output.
    if (m_batch->collectLocked(request)) {
        const auto requestId = static_cast<uint32_t>(request.requestId);
        if (m_nodeId == YUVPROC_NODE && joinsInputs()) {
            catInputData(requestId);
        } else {
            copyInputData(requestId);
        }
    }
    // Runs for each request, whether or not collectLocked asked for a picture; the batch decides
    // which results are due now.
    for (QIMResultInterface& result : m_batch->takeDueResultsLocked()) {
        send(std::move(result));
    }
}

// The callback gets a pointer to this by-value parameter, which is valid only until the callback
// returns. Without a callback the result is dropped.
void MockAlgo::send(QIMResultInterface result) const {
    if (m_callback) {
        m_callback(&result);
    }
}

void MockAlgo::copyInputData(uint32_t requestId) {
    if (m_entrance == nullptr) {
        return;
    }
    assumeRequestLockHeld();
    for (const RequestPtr& request : m_entrance->pendingRequests().allLocked()) {
        if (request->requestId != requestId) {
            continue;
        }
        const ImagePtr source = imageAt(request->inputBuffers, 0);
        const ImagePtr destination = imageAt(request->outputBuffers, 0);
        if (!source || !destination) {
            warnOfBuffers();
            return;
        }
        copyImage(requestId, source, destination);
    }
}

bool MockAlgo::catInputData(uint32_t requestId) {
    assumeRequestLockHeld();
    const RequestPtr request =
        m_entrance != nullptr ? m_entrance->pendingRequests().findLocked(requestId) : nullptr;
    // Needs exactly two inputs: with one or three it warns and returns false, and the output stays
    // as it was.
    if (request && request->inputBuffers.size() == 2) {
        const ImagePtr first = imageAt(request->inputBuffers, 0);
        const ImagePtr second = imageAt(request->inputBuffers, 1);
        const ImagePtr output = imageAt(request->outputBuffers, 0);
        if (first && second && output) {
            return ImageBufferUtils::catBuffer(first, second, output);
        }
    }
    warnOfBuffers();
    return false;
}

}  // namespace qim
