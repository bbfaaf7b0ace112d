// The folder that stands for the device's file system.
//
// Until the program chooses one, it is the folder in the environment variable QIM_DEVICE_ROOT, or else
// the one that comes with libqim_host.so: qim_algo/device beside it when installed, device in a build.
// That one holds the plug-ins, and in its property file what a phone has from its build, such as
// ro.tamo.product.platform, so that no program on the host need set them.
#pragma once

#include <filesystem>

#include "platform/Export.h"

namespace qim::host {

// Lines of "name=value" and "# comment". The file is read once, when the first property is asked for.
// libqim_algo asks before main, so only QIM_DEVICE_ROOT can choose another file.
inline constexpr const char* kPropertyFile = "/vendor/build.prop";

QIM_EXPORT void setDeviceRoot(const std::filesystem::path& root);

// Always absolute: a later change of the working directory does not move it.
QIM_EXPORT std::filesystem::path deviceRoot();

// Where a device path, absolute or relative, lies. ".." does not lead out of the root.
QIM_EXPORT std::filesystem::path resolveDevicePath(const std::filesystem::path& devicePath);

}  // namespace qim::host
