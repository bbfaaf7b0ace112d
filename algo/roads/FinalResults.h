#pragma once

#include "algo/core/EntranceContext.h"
#include "algo/core/PlatformHooks.h"
#include "algo/flows/Decoder.h"
#include "algo/flows/Fusion.h"
#include "algo/flows/SuperMoonCapture.h"
#include "algo/roads/ResultMetaMerger.h"
#include "algo/utils/JpgPackUtil.h"

namespace qim {

// Ends the requests that a final result names: the node's last work on their images, then the completion
// callback. Runs on the result thread and holds the request lock throughout.
class FinalResults {
public:
    // `jpgPackUtil` is null on all nodes but the JPEG pack node.
    FinalResults(const EntranceContext& context, PendingRequests& pending, const PlatformHooks& hooks,
                 SuperMoonCapture& superMoon, Fusion& fusion, Decoder& decoder, ResultMetaMerger& merger,
                 JpgPackUtil* jpgPackUtil)
        : m_context(context),
          m_pending(pending),
          m_hooks(hooks),
          m_superMoon(superMoon),
          m_fusion(fusion),
          m_decoder(decoder),
          m_merger(merger),
          m_jpgPackUtil(jpgPackUtil) {}

    void deliver(QIMResultInterface& result) EXCLUDES(theRequestLock);

private:
    void complete(const RequestPtr& request, DAK_RESULT_TYPE type) REQUIRES(theRequestLock);
    void announce(const Request& request, DAK_RESULT_TYPE type) const;
    bool packJpeg(const Request& request) const;
    void releaseBuffers(const RequestPtr& request) const;
    void logPackType(const Request& request) const;

    const EntranceContext& m_context;
    PendingRequests& m_pending;
    const PlatformHooks& m_hooks;
    SuperMoonCapture& m_superMoon;
    Fusion& m_fusion;
    Decoder& m_decoder;
    ResultMetaMerger& m_merger;
    JpgPackUtil* const m_jpgPackUtil;
};

}  // namespace qim
