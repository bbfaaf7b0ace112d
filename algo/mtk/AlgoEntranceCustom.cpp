/*
 * Releases by the same marks what was chosen for locking, and fills in details of the adapter
 * request. isNeedLock has markBuffersToLock write the two mark lists of a request; the unlock
 * methods only read them, so the marks must be set first and keep the index order of the buffer
 * lists. The other methods hand over physical metadata and name the buffer type of a stream.
 */
#include "algo/mtk/AlgoEntranceCustom.h"

#include "algo/dak/FrameRecords.h"
#include "algo/mtk/LockRules.h"
#include "common/ISingleton.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/DebugProperties.h"
#include "config/StreamIds.h"
#include "platform/ConfigProvider.h"

namespace qim {
namespace {

constexpr std::array<uint32_t, 4> kBokehEngineeringModes = {1, 2, 4, 128};

// A mark says that the image may be locked, under any user: a road that failed early, or that works from
// fds, holds nothing. Hence the flag.
void unlockIfMarked(const StreamBufferPtr& buffer, const std::vector<bool>& marks, size_t index) {
    if (const ImagePtr image = isMarked(marks, index) ? imageOf(buffer) : nullptr) {
        image->unlock(kAlgoLockUser, true);
    }
}

void unlockAllMarked(const StreamBufferList& buffers, const std::vector<bool>& marks) {
    for (size_t i = 0; i < buffers.size(); ++i) {
        unlockIfMarked(buffers[i], marks, i);
    }
}

}  // namespace

// Both switches are fixed at construction, so a later change of the property or the configuration
// does not reach an existing entrance.
AlgoEntranceCustom::AlgoEntranceCustom(const AlgoEntraceCreateData& data)
    : AlgoEntrance(data),
      m_lockAllBuffers(isNeedLockProp > 0),
      m_sat3Enable(ISingleton<ConfigProvider>::getInstance().getInt("ENABLE_SAT3_FEATURE", 0)) {}

AlgoEntranceCustom::~AlgoEntranceCustom() {
    // Called here rather than left to the base destructor: virtual calls made from here still
    // reach this class's overrides.
    tearDown();
}

void AlgoEntranceCustom::isNeedLock(RequestPtr request) const {
    assumeRequestLockHeld();
    markBuffersToLock(context(), {.lockAllBuffers = m_lockAllBuffers, .sat3 = m_sat3Enable != 0}, *request);
}

void AlgoEntranceCustom::flushUnlockProcess(RequestPtr request) const {
    // A null request is accepted and does nothing, unlike in the two methods for single buffers,
    // which dereference it at once.
    if (request) {
        unlockAllMarked(request->inputBuffers, request->inputNeedLock);
        unlockAllMarked(request->outputBuffers, request->outputNeedLock);
    }
}

void AlgoEntranceCustom::inImgBufNeedLock(RequestPtr request, StreamBufferPtr buffer, int index) const {
    unlockIfMarked(buffer, request->inputNeedLock, index);
}

void AlgoEntranceCustom::outImgBufNeedLock(RequestPtr request, StreamBufferPtr buffer, int index) const {
    unlockIfMarked(buffer, request->outputNeedLock, index);
}

void AlgoEntranceCustom::setupPhysicalMeta(RequestPtr request, QIMRequestInterface& adapterRequest) const {
    assumeRequestLockHeld();
    if (!isOneOf(context().config().bokehMode, kBokehEngineeringModes)) {
        return;
    }
    for (const MetadataPtr& physicalMeta : request->physicalMetas) {
        if (!physicalMeta) {
            QIM_LOGE("bokeh eng mode, YUVPROC_NODE send phyMetadata to algo fail");
            // Entries before the null one stay in the list: from {a, null, b} the adapter gets a.
            return;
        }
        // A bare pointer is handed over, so the request must keep its metadata alive while the
        // adapter request is in use.
        adapterRequest.adapterMetadata.physicalMetadataList.push_back(physicalMeta.get());
    }
}

DAK_BUFFER_TYPE AlgoEntranceCustom::convertSATBufferInfoType(uint64_t streamId) {
    assumeRequestLockHeld();
    DAK_BUFFER_TYPE type = DAK_BUFFER_TYPE_MAIN;
    // Node and stream must both match, otherwise the type stays MAIN.
    if (context().nodeId() == RTYP_NODE && isInternalMaskEn(streamId, RT_MASK | YUV_MASK | SAT_MASK)) {
        type = DAK_BUFFER_TYPE_SAT;
    } else if (context().nodeId() == RTYP2_NODE && streamId == EXT_REALTIME_YUV_OUT &&
               context().isSatProEnabled()) {
        type = DAK_BUFFER_TYPE_SAT_PRO;
    }
    QIM_LOGD("convert %s to DAK_BUFFER_TYPE %d", StreamIdToString(streamId), type);
    return type;
}

}  // namespace qim
