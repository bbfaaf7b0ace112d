// The floor plan of an entrance: its parts, and what each is handed.
#pragma once

#include "algo/AlgoEntrance.h"
#include "algo/DakInterfaceLoader.h"
#include "algo/MockAlgo.h"
#include "algo/roads/Flusher.h"
#include "algo/roads/Intake.h"
#include "algo/roads/Queries.h"
#include "common/Gate.h"
#include "common/ImageAccess.h"

namespace qim {

class EntranceHooks final : public PlatformHooks {
public:
    explicit EntranceHooks(AlgoEntrance& entrance) : m_entrance(entrance) {}

    void isNeedLock(const RequestPtr& request) const override { m_entrance.isNeedLock(request); }

    void flushUnlockProcess(const RequestPtr& request) const override {
        m_entrance.flushUnlockProcess(request);
    }

    void lockedImgBufHook(const RequestPtr& request, const ImagePtr& image, const char* user) const override {
        m_entrance.lockedImgBufHook(request, image, user);
    }

    void setupPhysicalMeta(const RequestPtr& request, QIMRequestInterface& adapterRequest) const override {
        m_entrance.setupPhysicalMeta(request, adapterRequest);
    }

    void inImgBufNeedLock(const RequestPtr& request, size_t index) const override {
        m_entrance.inImgBufNeedLock(request, request->inputBuffers[index], static_cast<int>(index));
    }

    void outImgBufNeedLock(const RequestPtr& request, size_t index) const override {
        m_entrance.outImgBufNeedLock(request, request->outputBuffers[index], static_cast<int>(index));
    }

    DAK_BUFFER_TYPE convertSATBufferInfoType(uint64_t streamId) const override {
        return m_entrance.convertSATBufferInfoType(streamId);
    }

private:
    AlgoEntrance& m_entrance;
};

struct __attribute__((visibility("hidden"))) AlgoEntrance::Parts {
    Parts(AlgoEntrance& entrance, const AlgoEntraceCreateData& data) : self(entrance), context(data) {}

    // The adapter may keep the result callable for longer than a sharing entrance lives.
    DAKResultCallback makeAlgoCallback() {
        return [this, gate = callbackGate](void* data) {
            gate->pass([&] { resultRoad.algoEntranceCallback(data); });
        };
    }

    // The owner of a shared client ends it when it likes, before this entrance or after.
    std::function<void()> makeClientEndCallback() {
        return [this, gate = callbackGate] { gate->pass([&] { flusher.clientEnded(); }); };
    }

    // Results that the entrance makes itself come from its own threads and the codec's, which also may
    // outlive it.
    DAKResultCallback makeOwnResultCallback() {
        return [this, gate = callbackGate](void* data) {
            gate->pass([&] { resultRoad.queueOwnResult(*static_cast<QIMResultInterface*>(data)); });
        };
    }

    AlgoEntrance& self;
    EntranceContext context;
    EntranceHooks hooks{self};
    PendingRequests pending;
    const std::shared_ptr<JpgPackUtil> jpgPackUtil =
        context.nodeId() == JPGPACK_NODE ? std::make_shared<JpgPackUtil>() : nullptr;

    const std::shared_ptr<Gate> callbackGate = std::make_shared<Gate>();
    DakClient dak{context.nodeId(), AlgoUtils::DakInterfaceLoader::getInstance().getInterface(),
                  makeAlgoCallback(), makeClientEndCallback()};
    MockAlgo mockAlgo;
    const DAKResultCallback ownResults = makeOwnResultCallback();
    ResultSender results{ownResults};
    Loans loans;
    HandBack handBack{context, hooks, loans};
    Submitter submitter{context, dak, results, loans};

    SuperMoonCapture superMoon{context, pending, handBack, submitter, results};
    Fusion fusion{context, pending, submitter, results};
    BufCompress compress{context, self,  pending,  hooks,
                         results, loans, handBack, [this] { return self.weak_from_this().lock(); }};

    ResultMetaMerger merger{context, pending};
    PartialResults partial{context, self, pending, handBack, merger};
    FinalResults final{context, pending,          loans, handBack, superMoon, compress.decoder(),
                       merger,  jpgPackUtil.get()};
    SyncCalls syncCalls{self, pending, hooks, loans};
    ResultRoad resultRoad{context, pending, loans, syncCalls, compress.decoder(), partial, final};

    RealtimeRoad realtime{context, hooks, handBack, submitter, results, compress};
    OfflineRoad offline{context, hooks, handBack, submitter, results, superMoon, fusion, partial};
    BypassRoad bypass{context, pending, submitter, results};
    Intake intake{context, self, pending, hooks, results, {realtime, offline, bypass, resultRoad}};

    Flusher flusher{context,  self, pending, loans,
                    handBack, dak,  results, {compress, superMoon, fusion, bypass, merger}};
    Queries queries{context, dak};
};

}  // namespace qim
