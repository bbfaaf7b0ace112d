// The chip platform's side of the framework.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Export.h"
#include "platform/Metadata.h"

namespace qim::platform {

class IPhysicalPipeline {
public:
    // A question that the platform puts to the algorithms.
    struct PlatformQueryParams {
        uint32_t nodeId = 0;
        MetadataPtr metadata;
        uint32_t queryType = 0;
        uint64_t requestNumber = 0;
    };

    using QueryCallback = std::function<bool(PlatformQueryParams&)>;
};

class QIM_EXPORT IPlatformFactory {
public:
    enum Kind : int32_t { PHYSICAL_PIPELINE = 2 };

    static IPlatformFactory& getInstance(Kind kind);

    // The platform may call it on any thread, for as long as it likes.
    virtual void registerQueryCallback(IPhysicalPipeline::QueryCallback callback) = 0;

    // The entrance of RTYP2_NODE or RTYP3_NODE is ending.
    virtual void notifyNodeEnd() = 0;

protected:
    ~IPlatformFactory() = default;
};

}  // namespace qim::platform
