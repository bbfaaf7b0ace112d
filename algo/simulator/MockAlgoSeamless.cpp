/*
 * Fills seamless queries with modes from lists in debug properties, so that mode switches can be
 * played through request by request. A query holds m_lock from start to end: it rereads the lists
 * if the reset property is set, then fills status 0 from the master list and, if there is one,
 * status 1 from the slave list. Both positions move by comparing the request id with the last one,
 * so that id is stored only after both answers. The remembered modes just decide what is logged.
 */
#include "algo/simulator/MockAlgoSeamless.h"

#include <array>
#include <string>

#include "algo/simulator/MockAlgoLists.h"
#include "common/Log.h"
#include "common/OneOf.h"
#include "config/TagAccess.h"
#include "config/VendorTags.h"
#include "platform/Properties.h"

namespace qim {
namespace {

constexpr const char* kResetProperty = "vendor.debug.qim.resetSlSet";
constexpr int32_t kDefaultSeamlessMode = 1;
constexpr int32_t kFullFps = 30;
constexpr std::array kSensorLowFpsModes = {15, 3};

std::string textOf(int32_t seamlessMode) {
    return SeamlessUtil::convertSeamlessModeToString(seamlessMode);
}

void logSwitchRule() {
    QIM_LOGD("=====================================================================================");
}

// Logs the values as they were read, then drops those below 1. The default "-1" therefore ends as
// an empty list, which modeAt answers with its default mode.
std::vector<int32_t> readSeamlessModes(const char* property, const char* camera) {
    std::vector<int32_t> modes = getIntListProperty(property, "-1");
    for (const int32_t mode : modes) {
        QIM_LOGD("%s slId=%s/0x%x", camera, textOf(mode).c_str(), mode);
    }
    std::erase_if(modes, [](int32_t mode) { return mode < 1; });
    return modes;
}

std::vector<int32_t> readSensorModes(const char* property, const char* kind) {
    std::vector<int32_t> modes = getIntListProperty(property, "-1");
    for (const int32_t mode : modes) {
        QIM_LOGD("%s mode=%d", kind, mode);
    }
    // Unlike in readSeamlessModes, 0 stays in the list; only negative values, such as the default
    // "-1", go.
    std::erase_if(modes, [](int32_t mode) { return mode < 0; });
    return modes;
}

// The index may run past the end, as it does in loop mode: with three modes, index 4 gives
// modes[1]. The check for an empty list also keeps the modulo from dividing by zero.
int32_t modeAt(const std::vector<int32_t>& modes, uint32_t index, int32_t defaultMode) {
    return modes.empty() ? defaultMode : modes[index % modes.size()];
}

// The tag's value is a pair, the physical camera id first and the frame rate second. Nothing is
// written if the tag has no location or there is no metadata.
void writeLowFpsMode(void* metadata, int32_t phyCamId, int32_t lowFpsMode) {
    const std::array values = {phyCamId, lowFpsMode};
    if (const uint32_t location = TagAccess().locate(QIM_PARAMETER_SENSOR_LOW_FPS_MODE);
        location != 0 && metadata != nullptr) {
        MetadataUtils::updateMetaData(metadata, location, values.data(), values.size());
    }
}

}  // namespace

void MockAlgoSeamless::answer(QIMRequestInterface& query) {
    const auto requestId = static_cast<uint32_t>(query.request.requestId);
    auto* info = reinterpret_cast<SeamlessQueryInfo*>(query.request.extraMap[DAK_KEY_PAYLOAD].value);
    if (info == nullptr || info->statusList.empty()) {
        QIM_LOGE("seamless query [req:%u] has no status to fill", requestId);
        return;
    }
    const MutexLock lock(m_lock);
    // Comes before the answers, so the query that finds the property set is already answered from
    // the new lists, at position 0.
    if (property_get_int32(kResetProperty, 0) != 0) {
        resetLocked();
    }
    answerMasterLocked(requestId, info->statusList[0]);
    if (info->statusList.size() > 1) {
        answerSlaveLocked(requestId, info->statusList[1], query.adapterMetadata.Metadata);
    }
    // Has to stay last: nextIndexLocked compares against the previous query's id for the master
    // and for the slave. Stored any earlier, it would make each request look like a repeat and no
    // list would move on.
    m_lastQueryReqId = requestId;
}

void MockAlgoSeamless::resetLocked() {
    m_masterIndex = 0;
    m_slaveIndex = 0;
    m_masterModes = readSeamlessModes("vendor.debug.qim.forceSlMasterSet", "master");
    m_slaveModes = readSeamlessModes("vendor.debug.qim.forceSlSlaveSet", "slave");
    m_lowFpsModes = readSensorModes("vendor.debug.qim.forceLowFpsMode", "fps");
    readSensorModes("vendor.debug.qim.forceHdrMode", "hdr");  // For the log: no answer has a place for them.
    // Clears the trigger, so one setting causes one reset. Otherwise each query would go back to
    // position 0.
    property_set(kResetProperty, nullptr);
    m_loopMode = property_get_int32("vendor.debug.qim.seamlessLoopMode", 1) != 0;
}

void MockAlgoSeamless::answerMasterLocked(uint32_t requestId, SeamlessStatus& master) {
    const int32_t mode = modeAt(m_masterModes, m_masterIndex, kDefaultSeamlessMode);
    master.seamlessMode = mode;
    if (mode != m_lastMasterMode) {
        logSwitchRule();
        QIM_LOGD("[MOCK_SWITCH] ReqId:%u Master(%d) checkSeamless: %s -> %s (isNewReq:%d, cnt:%d)", requestId,
                 master.phyCamId, textOf(m_lastMasterMode).c_str(), textOf(mode).c_str(),
                 requestId != m_lastQueryReqId, m_masterIndex);
        logSwitchRule();
    } else {
        QIM_LOGD("force set master [req:%u] seamlessmode(%s/0x%x), phyCamId=%d", requestId,
                 textOf(mode).c_str(), mode, master.phyCamId);
    }
    m_lastMasterMode = mode;
    // Moves after the answer, so the entry just used is the one at the old position.
    m_masterIndex = nextIndexLocked(requestId, m_masterIndex, m_masterModes);
}

void MockAlgoSeamless::answerSlaveLocked(uint32_t requestId, SeamlessStatus& slave, void* metadata) {
    const int32_t mode = modeAt(m_slaveModes, m_slaveIndex, kDefaultSeamlessMode);
    // Shares the slave's index but wraps by its own length: with two slave modes and three rates,
    // index 2 gives the first mode and the third rate.
    const int32_t lowFpsMode = modeAt(m_lowFpsModes, m_slaveIndex, kFullFps);
    slave.seamlessMode = mode;
    if (mode != m_lastSlaveMode || lowFpsMode != m_lastLowFpsMode) {
        logSwitchRule();
        QIM_LOGD(
            "[MOCK_SWITCH] ReqId:%u Slave(%d) checkSeamless: %s -> %s | LowFps: %d -> %d "
            "(isNewReq:%d, cnt:%d)",
            requestId, slave.phyCamId, textOf(m_lastSlaveMode).c_str(), textOf(mode).c_str(),
            m_lastLowFpsMode, lowFpsMode, requestId != m_lastQueryReqId, m_slaveIndex);
        logSwitchRule();
    } else if (!m_lowFpsModes.empty()) {
        QIM_LOGD("force set slave [req:%u] seamlessmode(%s/0x%x), LowFps:%d, phyCamId=%d", requestId,
                 textOf(mode).c_str(), mode, lowFpsMode, slave.phyCamId);
    } else if (!m_slaveModes.empty()) {
        QIM_LOGD("force set slave [req:%u] seamlessmode(%s/0x%x), phyCamId=%d", requestId,
                 textOf(mode).c_str(), mode, slave.phyCamId);
    }
    m_lastSlaveMode = mode;
    m_lastLowFpsMode = lowFpsMode;
    // The tag is written for 15 and 3 only. The default of 30, or any other listed rate, leaves
    // the metadata as it is.
    if (isOneOf(lowFpsMode, kSensorLowFpsModes)) {
        writeLowFpsMode(metadata, slave.phyCamId, lowFpsMode);
    }
    m_slaveIndex = nextIndexLocked(requestId, m_slaveIndex, m_slaveModes);
}

// A repeated request id leaves the index alone. Without loop mode it stops at the last entry: with
// three modes it goes 0, 1, 2 and stays at 2. In loop mode it just counts on, and modeAt wraps it.
// An empty list doesn't hold it back there, so the low frame rates advance even when no slave
// modes are set.
uint32_t MockAlgoSeamless::nextIndexLocked(uint32_t requestId, uint32_t index, const Modes& modes) const {
    const bool movesOn = requestId != m_lastQueryReqId && (m_loopMode || index + 1 < modes.size());
    return movesOn ? index + 1 : index;
}

}  // namespace qim
