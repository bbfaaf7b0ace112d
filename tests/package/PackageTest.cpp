// Starts against the installed libraries and finds a plug-in and the phone's properties in the installed
// device root.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "algo/utils/PackLibraryInterface.h"
#include "config/GraphNodes.h"
#include "platform/DynamicLibrary.h"
#include "platform/Properties.h"

int main() {
    if (qim::getGraphNodeString(qim::COPY_NODE) != "CopyNode") {
        std::fputs("the library's tables were not built\n", stderr);
        return EXIT_FAILURE;
    }
    if (qim::platform::openLibrary(qim::kPackLibraryPath, RTLD_NOW) == nullptr) {
        std::fprintf(stderr, "no packing library: %s\n", dlerror());
        return EXIT_FAILURE;
    }
    char platform[PROPERTY_VALUE_MAX] = {};
    if (property_get("ro.tamo.product.platform", platform, nullptr) == 0) {
        std::fputs("the device root names no platform\n", stderr);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
