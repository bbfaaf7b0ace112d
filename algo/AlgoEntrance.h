#pragma once

#include <memory>

#include "algo/core/IAlgoEntrance.h"
#include "algo/dak/DakInterface.h"
#include "common/IStateMachine.h"
#include "platform/MC2Client.h"

namespace qim {

class EntranceContext;
class PendingRequests;

// The entrance of one graph node, but for the chip platform's rules. It is a hall: each operation hands over
// to the road or flow that does the work. For buffer compression it must be owned by a shared pointer.
class QIM_EXPORT AlgoEntrance : public IAlgoEntrance,
                                public IStateMachine<ALGO_ENTRANCE_STATES>,
                                public MC2Client::McodecListener,
                                public std::enable_shared_from_this<AlgoEntrance> {
public:
    using RequestPtr = std::shared_ptr<AlgoRequestData>;

    explicit AlgoEntrance(const AlgoEntraceCreateData& data);
    ~AlgoEntrance() override;

    bool init(MetadataPtr metadata) override;
    bool uninit() override;
    bool processRequest(RequestPtr request) override;
    void processResult() override;
    std::string getAlgoName() override;
    bool configure(const ConfigParam& param) override;
    bool flush(int64_t frameNumber) override;
    bool queryAlgoInfo(QueryParams& params) override;
    bool getTranslatedZoomRatio(QueryParams& params) override;
    bool queryAlgoPreProcess(std::vector<std::string>& algoNames, MetadataPtr metadata) override;
    void* getDakClient() override;
    bool isSharedClient() const override;
    bool abortCaptureRequest(FrameRequestInfo info, bool abortFrame) override;
    bool cleanCaptureRequest(int64_t captureId) override;
    bool endConfigure(EndConfigParam& param) override;
    void* earlyOpen() override;
    bool checkIsBufferDummy(const MetadataPtr& physicalMeta) override;

    // The order of the virtual operations from here on is part of the binary interface.
    void onEncodeWorkDone(uint64_t requestId) override;
    void onEncodeError(uint64_t requestId) override;
    void onDecodeWorkDone(uint64_t requestId, ImagePtr image) override;
    void onDecodeError(uint64_t requestId) override;

    bool ruleOfCheckFSM(ALGO_ENTRANCE_STATES toBe) override;

    // For the registry that replaces this entrance: answers what it owes as flush does, and refuses every
    // request from then on.
    bool flushForReplacement();

    // The platform hooks. All but the second run under the request lock.

    // Gives every buffer of the request its lock mark.
    virtual void isNeedLock(RequestPtr request) const = 0;

    // The others do nothing here, and are defined out of line so that a class of another library may call
    // them or keep them.

    // Unlocks every marked image of a request that ends without a result.
    virtual void flushUnlockProcess(RequestPtr request) const;

    // An image has been locked for the algorithm.
    virtual void lockedImgBufHook(RequestPtr request, ImagePtr image, const char* user);

    // Adds the physical cameras' metadata to a request of the YUV road.
    virtual void setupPhysicalMeta(RequestPtr request, QIMRequestInterface& adapterRequest) const;

    // The algorithm is done with a buffer's image: these unlock it if it is marked.
    virtual void inImgBufNeedLock(RequestPtr request, StreamBufferPtr buffer, int index) const;
    virtual void outImgBufNeedLock(RequestPtr request, StreamBufferPtr buffer, int index) const;

    // DAK_BUFFER_TYPE_MAIN here.
    virtual DAK_BUFFER_TYPE convertSATBufferInfoType(uint64_t streamId);

protected:
    // Stops the entrance's threads and takes its client down; does nothing the second time. Those threads
    // call the hooks, so the most derived class must call this first thing in its destructor.
    void tearDown();

    const EntranceContext& context() const;

private:
    friend class MockAlgo;

    const PendingRequests& pendingRequests() const;

    struct Parts;
    std::unique_ptr<Parts> m_parts;
    bool m_isTornDown = false;
};

}  // namespace qim
