// Opening shared libraries by their path on the device.
#pragma once

#include "platform/Export.h"

namespace qim::platform {

// dlopen for a device path, absolute or relative, with a mode as the device's loader takes it (0 means
// its default). The path never follows the working directory. The handle serves dlsym and dlclose; a
// null handle leaves its reason with dlerror.
QIM_EXPORT void* openLibrary(const char* devicePath, int mode);

}  // namespace qim::platform
