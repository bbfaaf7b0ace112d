#pragma once

#include <cstdint>
#include <memory>

#include "algo/dak/DakInterface.h"
#include "config/GraphNodes.h"
#include "platform/Export.h"

namespace qim {

class AlgoEntrance;
class MockAlgoBatch;
class MockAlgoSeamless;

// The simulator. It answers in the adapter's place: processing requests while "vendor.debug.qim.forceTest"
// is set, and named queries while "vendor.debug.qim.forceSeamLess" is. Every entrance has its own.
//
// Processing requests, and the two image operations, need the entrance's request lock to be held; results
// are sent before the call returns. Queries may come from any thread. Every status is DAK_STATUS_OK.
class QIM_EXPORT MockAlgo {
public:
    MockAlgo();
    ~MockAlgo();

    // Points `debugEntry` at processDebugAlgoRequest. To be called while the entrance is being built.
    void setDebugAlgoEntry(DAKSubmitEntry& debugEntry, DAKResultCallback callback,
                           AlgoEntrance* algoEntrance);

    // Hands over to one of the next two, and ignores every other command and query.
    int processDebugAlgoRequest(QIMRequestInterface& request, QIMResultInterface* result);

    // The preview nodes and YUVPROC_ECHO_NODE answer at once, but never a request of
    // DAK_REQUEST_TYPE_NO_RESULT or one with a single input and no output. RAWPROC_NODE and YUVPROC_NODE
    // answer in batches. On any other node a request waits for a flush.
    int onQueryAlgoRequest(QIMRequestInterface& request, QIMResultInterface* result);

    // Fills the payload's statuses with the seamless modes that the debug properties list.
    int onQuerySeamlessInfo(QIMRequestInterface& request);

    // These fill a pending request's first output: with its first input, or with its two inputs joined.
    void copyInputData(uint32_t requestId);
    bool catInputData(uint32_t requestId);

private:
    void answerAtOnce(const DAKRequestParams& request);
    void answerInBatch(const DAKRequestParams& request);
    void send(QIMResultInterface result) const;

    DAKResultCallback m_callback;
    GRAPH_NODE_ID m_nodeId = REALTIME_NODE;
    const AlgoEntrance* m_entrance = nullptr;
    std::unique_ptr<MockAlgoBatch> m_batch;  // Null without an entrance.
    const std::unique_ptr<MockAlgoSeamless> m_seamless;
};

}  // namespace qim
