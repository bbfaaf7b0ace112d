#pragma once

#include "algo/roads/BypassRoad.h"
#include "algo/roads/OfflineRoad.h"
#include "algo/roads/RealtimeRoad.h"
#include "algo/roads/ResultRoad.h"

namespace qim {

// Admits a request, prepares it, and sends it down one road. Runs on the framework's thread, and holds the
// request lock until the adapter has the request.
class Intake {
public:
    struct Roads {
        RealtimeRoad& realtime;
        OfflineRoad& offline;
        BypassRoad& bypass;
        ResultRoad& result;
    };

    Intake(EntranceContext& context, EntranceState& state, PendingRequests& pending,
           const PlatformHooks& hooks, const ResultSender& results, Roads roads)
        : m_context(context),
          m_state(state),
          m_pending(pending),
          m_hooks(hooks),
          m_results(results),
          m_roads(roads) {}

    bool processRequest(const RequestPtr& request) EXCLUDES(theRequestLock);

private:
    bool admit(const Request& request) REQUIRES(theRequestLock);
    void sortOutputs(Request& request) const;
    void handleAlgoSettingsMeta(const Request& request) const;
    void handleAlgoBuffer(Request& request) const;
    bool dispatch(const RequestPtr& request) REQUIRES(theRequestLock);

    EntranceContext& m_context;
    EntranceState& m_state;
    PendingRequests& m_pending;
    const PlatformHooks& m_hooks;
    const ResultSender& m_results;
    const Roads m_roads;
};

}  // namespace qim
