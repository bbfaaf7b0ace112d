#pragma once

#include "algo/dak/DakInterface.h"

namespace qim::AlgoUtils {

// Opens the adapter library on first use, once for the process. A failure is final.
class DakInterfaceLoader {
public:
    static DakInterfaceLoader& getInstance();

    DakInterfaceLoader(const DakInterfaceLoader&) = delete;
    DakInterfaceLoader& operator=(const DakInterfaceLoader&) = delete;

    // Empty when the library or its entry point is missing.
    DAKSubmitEntry getInterface() const { return m_submit; }

private:
    DakInterfaceLoader();
    ~DakInterfaceLoader();

    void* m_libHandle = nullptr;
    DAKSubmitEntry m_submit;
};

}  // namespace qim::AlgoUtils
