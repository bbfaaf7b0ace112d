#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "algo/dak/DakInterface.h"
#include "config/GraphNodes.h"

namespace qim {

// The name under which the adapter knows a scene on a node.
const char* getSceneName(GRAPH_NODE_ID nodeId, uint32_t sceneMode);

inline DAKExtraMapData pointerExtra(const void* pointer) {
    return {.value = reinterpret_cast<intptr_t>(pointer)};
}

// An entrance's side of its conversation with the adapter: the client context, the result callable and
// both submit entries. It is set up while the entrance is built and taken down when that ends; in
// between any thread may send through it. A refused command is logged and never retried.
class DakClient {
public:
    // The capture that an abort is meant for.
    struct Capture {
        uint64_t requestId = 0;
        uint64_t captureId = 0;
        uint64_t frameFlag = 0;
    };

    // Both callables must be safe to call after the entrance has ended. `clientEnded` runs once the adapter
    // has destroyed the client context that this entrance sends to, its own or the one that it shares, on
    // the thread that destroyed it, which may hold this entrance's request lock.
    DakClient(GRAPH_NODE_ID nodeId, DAKSubmitEntry adapterSubmit, DAKResultCallback algoCallback,
              std::function<void()> clientEnded);

    void* handle() const { return m_pAlgoClientHandle; }
    bool isShared() const { return m_bShareClient; }
    DAKResultCallback& algoCallback() const { return m_loan->algoCallback; }

    // Processing requests go to `entry` in test mode, and named queries in seamless mode.
    void useSimulator(DAKSubmitEntry entry, uint32_t forceTestMode, uint32_t forceSeamLessMode);

    void createClient(uint32_t sceneMode);
    void shareClient(void* handle);
    void destroyClient();

    // Keeps `memory` alive until this entrance and its client have both ended.
    void lendToClient(std::shared_ptr<const void> memory) { m_loan->memory = std::move(memory); }

    void setupTagSections() const;
    void initAlgo(DAK_REQUEST_TYPE type, uint32_t sceneMode, uint32_t cameraId, Metadata* metadata) const;
    void uninitAlgo(DAK_REQUEST_TYPE type) const;
    void endConfigure(uint32_t imageWidth, uint32_t imageHeight, Metadata* metadata) const;

    // These say whether the adapter accepted.
    bool flush() const;
    bool abortForFlush(const Capture& capture) const;
    bool abortCapture(const Capture& capture, bool abortFrame) const;
    bool cleanCapture(uint64_t captureId) const;

    // The head of a request of this client; the second form also names the node and the scene.
    QIMRequestInterface makeRequest(DAK_COMMAND_TYPE command) const;
    QIMRequestInterface makeRequest(DAK_COMMAND_TYPE command, DAK_REQUEST_TYPE type,
                                    uint32_t sceneMode) const;

    bool isSimulated(const QIMRequestInterface& request) const;

    // Submits to the simulator where that is switched on, else to the adapter.
    int algoInterfaceProcessRequest(QIMRequestInterface& request, QIMResultInterface* result) const;

    // Submits to the adapter in any case, and says whether it accepted.
    bool sendToAdapter(QIMRequestInterface& request, QIMResultInterface* result = nullptr) const;

    // What the adapter may point to for as long as the client context lives, which for a shared client
    // is longer than the entrance does.
    struct Loan {
        DAKResultCallback algoCallback;
        std::function<void()> clientEnded;
        std::shared_ptr<const void> memory{};
    };

private:
    bool sendAbort(const Capture& capture, DAKExtraMap extras) const;

    const GRAPH_NODE_ID m_nodeId;
    const DAKSubmitEntry m_adapterSubmit;
    const std::shared_ptr<Loan> m_loan;
    DAKSubmitEntry m_debugEntry;
    uint32_t m_forceTestMode = 0;
    uint32_t m_forceSeamLessMode = 0;
    void* m_pAlgoClientHandle = nullptr;
    bool m_bShareClient = false;
};

}  // namespace qim
