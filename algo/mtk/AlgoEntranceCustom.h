#pragma once

#include "algo/AlgoEntrance.h"

namespace qim {

// The entrance with this chip platform's rules, above all for which images the CPU needs locked while an
// algorithm works on them.
class QIM_EXPORT AlgoEntranceCustom : public AlgoEntrance {
public:
    explicit AlgoEntranceCustom(const AlgoEntraceCreateData& data);
    ~AlgoEntranceCustom() override;

    void isNeedLock(RequestPtr request) const override;
    void flushUnlockProcess(RequestPtr request) const override;
    void setupPhysicalMeta(RequestPtr request, QIMRequestInterface& adapterRequest) const override;
    void inImgBufNeedLock(RequestPtr request, StreamBufferPtr buffer, int index) const override;
    void outImgBufNeedLock(RequestPtr request, StreamBufferPtr buffer, int index) const override;
    DAK_BUFFER_TYPE convertSATBufferInfoType(uint64_t streamId) override;

private:
    const bool m_lockAllBuffers;
    const int32_t m_sat3Enable;
};

}  // namespace qim
