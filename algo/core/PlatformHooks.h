#pragma once

#include "algo/core/PendingRequests.h"
#include "algo/dak/DakInterface.h"

namespace qim {

// The entrance's platform hooks, as roads and flows reach them. AlgoEntrance says what each is for.
class PlatformHooks {
public:
    virtual void isNeedLock(const RequestPtr& request) const REQUIRES(theRequestLock) = 0;
    virtual void flushUnlockProcess(const RequestPtr& request) const = 0;
    virtual void lockedImgBufHook(const RequestPtr& request, const ImagePtr& image,
                                  const char* user) const = 0;
    virtual void setupPhysicalMeta(const RequestPtr& request, QIMRequestInterface& adapterRequest) const
        REQUIRES(theRequestLock) = 0;
    virtual void inImgBufNeedLock(const RequestPtr& request, size_t index) const = 0;
    virtual void outImgBufNeedLock(const RequestPtr& request, size_t index) const = 0;
    virtual DAK_BUFFER_TYPE convertSATBufferInfoType(uint64_t streamId) const REQUIRES(theRequestLock) = 0;

protected:
    ~PlatformHooks() = default;
};

// Gives an output of a pending request its image, and describes that in `frame`. An image that the output
// had before is unlocked, for after this nothing would find it.
void attachOutputImageLocked(const PlatformHooks& hooks, const RequestPtr& request, size_t index,
                             const ImagePtr& image, DAKFrameBuffer& frame) REQUIRES(theRequestLock);

}  // namespace qim
