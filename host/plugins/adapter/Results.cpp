/*
 * Builds the structures that the adapter passes to a request's result callable. fillResult()
 * writes an answer into a given structure and resultFor() into a new one, while bufferCallFor()
 * builds the synchronous call for outputs without a buffer. None of them sends anything.
 */
#include "host/plugins/adapter/Results.h"

#include <algorithm>
#include <iterator>

#include "host/plugins/adapter/AdapterControl.h"

namespace qim::adapter {

void fillResult(const QIMRequestInterface& request, DAK_RESULT_TYPE type, QIMResultInterface& result) {
    const DAKRequestParams& asked = request.request;
    result.result.requestType = asked.requestType;
    result.result.outputFrame = asked.outputFrame;
    result.result.clientContext = asked.clientContext;
    result.result.frameNumber = asked.frameNumber;
    result.result.requestId = asked.requestId;
    result.result.resultType = type;
    // Replaces the frames of an earlier result, so that a reused structure names this request
    // alone.
    result.frames.assign(1, QIMFrame{.requestId = asked.requestId});
    result.adapterMetadata = request.adapterMetadata;
}

QIMResultInterface resultFor(const QIMRequestInterface& request, DAK_RESULT_TYPE type) {
    QIMResultInterface result;
    fillResult(request, type, result);
    return result;
}

QIMResultInterface bufferCallFor(const QIMRequestInterface& request) {
    const DAKRequestParams& asked = request.request;
    QIMResultInterface call;
    call.result.commandType = DAK_CMD_CALLBACK_SYNC;
    call.result.callbackName = DAK_NAME_ACQUIRE_BUFFER;
    call.result.clientContext = asked.clientContext;
    call.result.requestId = asked.requestId;
    call.result.extraMap = asked.extraMap;  // Names the request that the outputs belong to.
    // Keeps the order of the outputs, by which Job::acquireOutputs() matches the records
    // afterwards. If no output awaits a buffer the list stays empty, and the job makes no call.
    std::copy_if(asked.outputFrame.begin(), asked.outputFrame.end(),
                 std::back_inserter(call.result.outputFrame), awaitsBuffer);
    return call;
}

}  // namespace qim::adapter
