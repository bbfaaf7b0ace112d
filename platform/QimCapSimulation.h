#pragma once

#include "platform/Export.h"
#include "platform/Metadata.h"

namespace qim {

// The framework's capture simulation. The process has one: ISingleton<QimCapSimulation>::getInstance().
class QIM_EXPORT QimCapSimulation {
public:
    QimCapSimulation();
    virtual ~QimCapSimulation();

    // May change the metadata (which may be null) of a capture-control query before the adapter sees it.
    void doMockProcess(const MetadataPtr& metadata);
};

}  // namespace qim
