/*
 * Checks the buffers of a framework request, builds the common part of the adapter's processing
 * request and hands that to the adapter while its images are on loan. Submission has two paths.
 * submit() and trySubmit() lend and call under the request lock, while trySubmitLent() makes the
 * call for a loan that was taken earlier through lendLocked(). Both paths cancel the loan when the
 * adapter refuses, but only submit() also answers the framework with an error result.
 */
#include "algo/core/Submitter.h"

#include <algorithm>

#include "common/ImageAccess.h"
#include "common/Log.h"

namespace qim {
namespace {

// The descriptor is tested for presence, not for its value, so descriptor 0 counts as memory.
bool hasMemory(const StreamBufferPtr& buffer) {
    return streamInfoOf(buffer) && fdOf(imageOf(buffer));
}

}  // namespace

bool Submitter::checkInput(const Request& request, const StreamBufferPtr& input) const {
    if (!hasMemory(input)) {
        QIM_LOGE("request(%d) node(%d) inBuffer invalid", request.requestId, m_context.nodeId());
        return false;
    }
    return true;
}

bool Submitter::checkOutput(const Request& request, const StreamBufferPtr& output) const {
    if (!hasMemory(output)) {
        QIM_LOGE("request(%d) node(%d) outBuffer invalid", request.requestId, m_context.nodeId());
        return false;
    }
    return true;
}

// Stops at the first bad buffer, so one call logs at most one error line. A request without inputs
// passes.
bool Submitter::checkInputs(const Request& request) const {
    return std::all_of(request.inputBuffers.begin(), request.inputBuffers.end(),
                       [&](const StreamBufferPtr& input) { return checkInput(request, input); });
}

bool Submitter::checkOutputs(const Request& request) const {
    return std::all_of(request.outputBuffers.begin(), request.outputBuffers.end(),
                       [&](const StreamBufferPtr& output) { return checkOutput(request, output); });
}

// Passes silently when the stream is known and the image is still absent. An image that is present
// but has no memory still fails, and so does a missing stream.
bool Submitter::checkLateOutput(const Request& request, const StreamBufferPtr& output) const {
    return (!imageOf(output) && streamInfoOf(output)) || checkOutput(request, output);
}

QIMRequestInterface Submitter::makeProcessRequest(const Request& request, DAK_REQUEST_TYPE type) const {
    QIMRequestInterface made = m_dak.makeRequest(DAK_CMD_PROCESS, type, m_context.sceneMode());
    made.request.requestId = request.requestId;
    made.request.frameNumber = request.frameNumber;
    // These are bare pointers that keep nothing alive, so the metadata must outlast the adapter's
    // use of it.
    made.adapterMetadata.Metadata = request.halMeta.get();
    made.adapterMetadata.characteristics =
        VendorTagUtils::VendorTagMgr::getInstance().getCameraCharacteristics(request.cameraId).get();
    // Points into the client's loan, not into this object, so it stays valid for as long as that
    // loan is held.
    made.resultCallback = &m_dak.algoCallback();
    return made;
}

bool Submitter::addStaticMetadata(const Request& request, QIMRequestInterface& adapterRequest) const {
    if (request.physicalCameraIds.empty()) {
        QIM_LOGE("algoRequest w/o phyCamId!!!");
        return false;
    }
    adapterRequest.adapterMetadata.staticMetadataList.push_back(
        m_context.getStaticMetadata(request.physicalCameraIds.front()).get());
    return true;
}

void Submitter::submit(QIMRequestInterface& adapterRequest) const {
    // Read before the call, because the adapter receives the request by mutable reference.
    const uint64_t requestId = adapterRequest.request.requestId;
    if (!trySubmit(adapterRequest)) {
        QIM_LOGE("request(%d) node(%d) submit fail", asInt(requestId), m_context.nodeId());
        m_results.sendErrorResult(requestId);
    }
}

bool Submitter::trySubmit(QIMRequestInterface& adapterRequest) const {
    // The loan has to exist before the call, as the adapter may report on the images from another
    // thread before the call returns.
    const Loans::Mark loan = m_loans.lendToAdapter(adapterRequest);
    if (m_dak.algoInterfaceProcessRequest(adapterRequest, nullptr) == DAK_STATUS_FAILED) {
        m_loans.cancel(loan);
        return false;
    }
    return true;
}

bool Submitter::trySubmitLent(QIMRequestInterface& adapterRequest, Loans::Mark loan,
                              PendingRequests& pending) const {
    bool isAccepted = false;
    // The simulator works on the pending requests themselves, so it is only ever entered under their lock.
    if (m_dak.isSimulated(adapterRequest)) {
        const RequestLock lock(pending);
        isAccepted = m_dak.algoInterfaceProcessRequest(adapterRequest, nullptr) != DAK_STATUS_FAILED;
    } else {
        isAccepted = m_dak.sendToAdapter(adapterRequest);
    }
    if (!isAccepted) {
        // The mark identifies the loan that the caller took in the first half, so a refusal needs
        // no further cleanup of it by the caller.
        m_loans.cancel(loan);
    }
    return isAccepted;
}

}  // namespace qim
