#pragma once

#include "algo/core/HandBack.h"
#include "algo/core/PlatformHooks.h"
#include "algo/core/Submitter.h"
#include "algo/dak/FrameRecords.h"
#include "algo/flows/BufCompress.h"

namespace qim {

// Turns a preview or video request into one processing request. It copies no pixels, but for a video
// snapshot. Marked images stay locked until the request is answered.
class RealtimeRoad {
public:
    RealtimeRoad(const EntranceContext& context, const PlatformHooks& hooks, const HandBack& handBack,
                 const Submitter& submitter, const ResultSender& results, BufCompress& compress)
        : m_context(context),
          m_hooks(hooks),
          m_handBack(handBack),
          m_submitter(submitter),
          m_results(results),
          m_compress(compress) {}

    // False when the request failed before it reached the adapter.
    bool process(const RequestPtr& request) REQUIRES(theRequestLock);

    bool checkIsBufferDummy(const MetadataPtr& physicalMeta) const;

private:
    void dropDummyBuffers(Request& request) const;
    bool describeInputs(const RequestPtr& request, Frames& frames, EncodeInputInfo& codecInput)
        REQUIRES(theRequestLock);
    bool describeOutputs(const RequestPtr& request, Frames& frames) REQUIRES(theRequestLock);
    DAKFrameBuffer describe(const ImagePtr& image, const StreamInfoPtr& stream, bool hasPackedRows) const;
    void applyLivePhotoPolicy(const Request& request) const REQUIRES(theRequestLock);
    void resetSatUseCase(const Request& request) const;
    void addPhysicalMetadata(const Request& request, QIMRequestInterface& adapterRequest) const;
    void submit(const Request& request, Frames inputs, Frames outputs) REQUIRES(theRequestLock);

    const EntranceContext& m_context;
    const PlatformHooks& m_hooks;
    const HandBack& m_handBack;
    const Submitter& m_submitter;
    const ResultSender& m_results;
    BufCompress& m_compress;
};

}  // namespace qim
