#pragma once

#include <atomic>
#include <string>
#include <unordered_map>

#include "algo/core/PendingRequests.h"
#include "common/IStateMachine.h"
#include "config/TagAccess.h"

namespace qim {

using EntranceState = IStateMachine<ALGO_ENTRANCE_STATES>;

// The nodes whose requests take the realtime road to the adapter.
inline constexpr std::array kRealtimeAlgoNodes = {RTYP_NODE, RTYP2_NODE, RTYP3_NODE, RTRP_NODE};

// The nodes on which a capture can be aborted.
inline constexpr std::array kCaptureNodes = {RAWPROC_NODE, YUVPROC_NODE};

constexpr bool isFlushingOrIdle(ALGO_ENTRANCE_STATES state) {
    return state == ALGO_ENTRANCE_STATE_FLUSHING || state == ALGO_ENTRANCE_STATE_IDLE;
}

constexpr bool isRealtimeNode(GRAPH_NODE_ID nodeId) {
    return nodeId <= RT_MAX_NODE;
}

// The bits of `featureMask` that the entrance reads. Each says that a video needs some algorithm, or may
// do without.
enum FeatureBit : uint32_t {
    FEATURE_VIDEO_MAY_SKIP = 1U << 5,
    FEATURE_STAGE_NEEDS_ALGO = 1U << 9,
    FEATURE_VIDEO_MAY_NOT_SKIP = 1U << 11,
    FEATURE_VIDEO_EFFECT = 1U << 13,
    FEATURE_VIDEO_CPU_EFFECT = 1U << 14,
    FEATURE_VIDEO_FORCE_ALGO = 1U << 15,
};

// The bits of the watermark tag that ask for a watermark on the video.
inline constexpr int32_t kVideoWatermarkBits = 0xf0;

// What this entrance is: its node, camera, configuration and switches.
class EntranceContext {
public:
    explicit EntranceContext(const IAlgoEntrance::AlgoEntraceCreateData& data);

    GRAPH_NODE_ID nodeId() const { return m_nodeId; }
    uint32_t cameraId() const { return m_cameraId; }
    const char* algoName() const { return m_nodeName; }                // "RTYP_NODE"
    const char* displayName() const { return m_displayName.c_str(); }  // "RtYpNode"
    const TagAccess& tags() const { return m_tags; }

    // Fixed when the entrance is built.
    bool atraceDetail() const { return m_atraceDetail != 0; }
    uint32_t forceTestMode() const { return m_forceTestMode; }
    bool isTestMode() const { return m_forceTestMode == 1; }
    uint32_t forceSeamLessMode() const { return m_forceSeamLessMode; }
    uint32_t skipType() const { return m_skipType; }
    uint32_t logLevel() const { return m_logLevel; }
    bool professionSeamless() const { return m_professionSeamless != 0; }

    const QimConfigInfo& config() const REQUIRES(theRequestLock) { return m_configInfo; }
    void setConfig(const QimConfigInfo& configInfo) REQUIRES(theRequestLock);

    // Queries need the scene without waiting for a request.
    uint32_t sceneMode() const { return m_sceneMode; }

    bool isSupportLivePhotoScene() const REQUIRES(theRequestLock) { return m_isSupportLivePhotoScene; }

    bool isSatProEnabled() const REQUIRES(theRequestLock) { return m_satProEnable != 0; }
    void setSatProEnable(uint32_t enable) REQUIRES(theRequestLock) { m_satProEnable = enable; }

    // Follows the settings of the latest request that said anything about it.
    bool isVideoSrAlgoUse() const REQUIRES(theRequestLock) { return m_isVideoSrAlgoUse; }
    void setVideoSrAlgoUse(bool inUse) REQUIRES(theRequestLock) { m_isVideoSrAlgoUse = inUse; }

    bool isBufCompressEnabled() const { return m_enableBufCompress; }
    void setBufCompressEnabled(bool enabled) { m_enableBufCompress = enabled; }

    // The frame whose requests are to fail; none when below 1.
    int32_t abortFrameNumber() const { return m_abortFrameNumber; }
    void setAbortFrameNumber(int32_t frameNumber) { m_abortFrameNumber = frameNumber; }

    // A camera's characteristics, fetched once. Null for an unknown camera.
    const MetadataPtr& getStaticMetadata(uint32_t cameraId) REQUIRES(theRequestLock);

private:
    const GRAPH_NODE_ID m_nodeId;
    const uint32_t m_cameraId;
    const char* const m_nodeName;
    const std::string m_displayName;
    const TagAccess m_tags;

    const uint32_t m_atraceDetail;
    const uint32_t m_forceTestMode;
    const uint32_t m_forceSeamLessMode;
    const uint32_t m_skipType;
    const uint32_t m_logLevel;
    const int32_t m_professionSeamless;

    std::atomic<uint32_t> m_sceneMode;
    std::atomic<bool> m_enableBufCompress = false;
    std::atomic<int32_t> m_abortFrameNumber = 0;

    QimConfigInfo m_configInfo GUARDED_BY(theRequestLock);
    bool m_isSupportLivePhotoScene GUARDED_BY(theRequestLock);
    uint32_t m_satProEnable GUARDED_BY(theRequestLock) = 0;
    bool m_isVideoSrAlgoUse GUARDED_BY(theRequestLock) = false;
    std::unordered_map<uint32_t, MetadataPtr> m_staticMetaCache GUARDED_BY(theRequestLock);
};

}  // namespace qim
