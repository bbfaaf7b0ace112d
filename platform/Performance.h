// The framework's resource manager and performance services. Usable from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/Export.h"

namespace TOLB {

struct _puxParams {
    int64_t value = 0;
};

using ParamMap = std::map<std::string, _puxParams>;

// What a performance policy needs in order to be undone.
struct VPPCRestore {
    ParamMap params{};
    int32_t handle = 0;
    int32_t mode = 0;
};

}  // namespace TOLB

namespace qim {
namespace crm {

class QIM_EXPORT ICameraResourceManager {
public:
    static ICameraResourceManager& getInstance();

    virtual ~ICameraResourceManager() = default;
    virtual void addThread(int32_t group, int64_t kernelThreadId) = 0;
};

}  // namespace crm

namespace perfUtils {

// Either entry point may be null.
struct QIM_EXPORT TamoPerfLoader {
    static TamoPerfLoader& getInstance();

    void (*registerThread)(int32_t kernelThreadId, std::string module, std::string scene,
                           std::string threadName, std::string mode, TOLB::ParamMap& params) = nullptr;
    void (*unregisterThread)(int32_t kernelThreadId, TOLB::ParamMap& params) = nullptr;
};

class QIM_EXPORT TamoCamPerf {
public:
    static TamoCamPerf& getInstance();

    bool puxTolbExecutePolicy(int32_t uiMode, const char* policy, TOLB::VPPCRestore& restore);
};

}  // namespace perfUtils
}  // namespace qim
