#include "host/DeviceRoot.h"

#include <dlfcn.h>

#include <cstdlib>
#include <system_error>

#include "common/Mutex.h"
#include "host/NeverDestroyed.h"
#include "platform/DynamicLibrary.h"

namespace qim::host {
namespace {

namespace fs = std::filesystem;

fs::path absolutePath(const fs::path& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // Without a working directory to go by, the result must still not be relative.
    return error ? "/" / path : absolute;
}

fs::path ownFolder() {
    Dl_info library{};
    dladdr(reinterpret_cast<const void*>(&ownFolder), &library);
    return absolutePath(library.dli_fname).parent_path();
}

fs::path initialRoot() {
    const char* chosen = std::getenv("QIM_DEVICE_ROOT");
    if (chosen != nullptr && *chosen != '\0') {
        return absolutePath(chosen);
    }
    const fs::path installed = ownFolder() / "qim_algo/device";
    std::error_code error;
    return fs::is_directory(installed, error) ? installed : ownFolder() / "device";
}

struct Root {
    Mutex mutex;
    fs::path path GUARDED_BY(mutex) = initialRoot();
};

}  // namespace

void setDeviceRoot(const fs::path& root) {
    Root& state = neverDestroyed<Root>();
    const MutexLock lock(state.mutex);
    state.path = absolutePath(root);
}

fs::path deviceRoot() {
    Root& state = neverDestroyed<Root>();
    const MutexLock lock(state.mutex);
    return state.path;
}

fs::path resolveDevicePath(const fs::path& devicePath) {
    return deviceRoot() / ("/" / devicePath).lexically_normal().relative_path();
}

}  // namespace qim::host

void* qim::platform::openLibrary(const char* devicePath, int mode) {
    // The device's loader binds at once unless told otherwise; this one insists on being told.
    const int binding = (mode & (RTLD_LAZY | RTLD_NOW)) == 0 ? RTLD_NOW : 0;
    return dlopen(host::resolveDevicePath(devicePath).c_str(), mode | binding);
}
