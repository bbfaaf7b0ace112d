#pragma once

#include <cstdint>

#include "algo/dak/DakInterface.h"

namespace qim {

// Whether the result ends the requests that it names, well or badly.
inline bool isFinal(const QIMResultInterface& result) {
    return result.result.resultType == DAK_RESULT_TYPE_FINAL ||
           result.result.resultType == DAK_RESULT_TYPE_ERROR;
}

// Results that the entrance builds itself take the same way as the adapter's: through the result
// callable, which only queues them. So they may be sent from any thread, also under the request lock.
class ResultSender {
public:
    explicit ResultSender(const DAKResultCallback& algoCallback) : m_algoCallback(algoCallback) {}

    void send(QIMResultInterface& result) const { m_algoCallback(&result); }

    // Both return what processRequest says of a request that ends this way.
    bool sendErrorResult(uint64_t requestId) const {
        sendFinal(DAK_RESULT_TYPE_ERROR, requestId);
        return false;
    }

    bool sendSuccessResult(uint64_t requestId) const {
        sendFinal(DAK_RESULT_TYPE_FINAL, requestId);
        return true;
    }

private:
    void sendFinal(DAK_RESULT_TYPE type, uint64_t requestId) const {
        QIMResultInterface result{.result = {.requestId = requestId, .resultType = type}};
        result.frames.push_back({.requestId = requestId});
        send(result);
    }

    const DAKResultCallback& m_algoCallback;
};

}  // namespace qim
