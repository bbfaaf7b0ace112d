#pragma once

#include "algo/core/EntranceContext.h"
#include "algo/dak/DakClient.h"

namespace qim {

// Questions to the algorithms. Each is one synchronous submit on the caller's thread and takes no lock, so
// it never waits for a request.
class Queries {
public:
    Queries(const EntranceContext& context, const DakClient& dak) : m_context(context), m_dak(dak) {}

    void queryAlgoInfo(const QueryParams& params) const;
    void getTranslatedZoomRatio(const QueryParams& params) const;
    void queryAlgoPreProcess(const std::vector<std::string>& algoNames, const MetadataPtr& metadata) const;

private:
    const EntranceContext& m_context;
    const DakClient& m_dak;
};

}  // namespace qim
