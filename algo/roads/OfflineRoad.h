#pragma once

#include "algo/core/HandBack.h"
#include "algo/core/PlatformHooks.h"
#include "algo/core/Submitter.h"
#include "algo/flows/Fusion.h"
#include "algo/flows/SuperMoonCapture.h"
#include "algo/roads/PartialResults.h"

namespace qim {

// The roads of the copy, raw and YUV nodes. The adapter works from fds here, so no image stays locked.
// Each returns false when the request lacks something that it needs.
class OfflineRoad {
public:
    OfflineRoad(const EntranceContext& context, const PlatformHooks& hooks, const HandBack& handBack,
                const Submitter& submitter, const ResultSender& results, SuperMoonCapture& superMoon,
                Fusion& fusion, PartialResults& partial)
        : m_context(context),
          m_hooks(hooks),
          m_handBack(handBack),
          m_submitter(submitter),
          m_results(results),
          m_superMoon(superMoon),
          m_fusion(fusion),
          m_partial(partial) {}

    bool processCopy(const Request& request);
    bool processRaw(const RequestPtr& request) REQUIRES(theRequestLock);
    bool processYuv(const RequestPtr& request) REQUIRES(theRequestLock);

private:
    bool needsCopy(const StreamBufferPtr& source, const StreamBufferPtr& destination) const;
    bool failIfAborted(const Request& request) const;
    bool checkHalMeta(const Request& request) const;
    void registerEarlyRelease(const Request& request) REQUIRES(theRequestLock);
    void skipShortExposure(Request& request) const REQUIRES(theRequestLock);
    bool submitRaw(const Request& request) REQUIRES(theRequestLock);

    const EntranceContext& m_context;
    const PlatformHooks& m_hooks;
    const HandBack& m_handBack;
    const Submitter& m_submitter;
    const ResultSender& m_results;
    SuperMoonCapture& m_superMoon;
    Fusion& m_fusion;
    PartialResults& m_partial;
};

}  // namespace qim
