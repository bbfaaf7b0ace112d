#include "algo/DakInterfaceLoader.h"

#include <dlfcn.h>

#include "common/Log.h"
#include "config/DebugProperties.h"
#include "platform/DynamicLibrary.h"

namespace qim::AlgoUtils {

DakInterfaceLoader& DakInterfaceLoader::getInstance() {
    static DakInterfaceLoader instance;
    return instance;
}

DakInterfaceLoader::DakInterfaceLoader() {
    QIM_LOGD("DakInterfaceLoader");
    m_libHandle = platform::openLibrary(S_ALGO_LIB_PATH.c_str(), RTLD_NOW);
    if (m_libHandle == nullptr) {
        QIM_LOGE("dlopen %s error %s", S_ALGO_LIB_PATH.c_str(), dlerror());
        return;
    }
    m_submit = reinterpret_cast<DAKSubmitFunction*>(dlsym(m_libHandle, DAK_SUBMIT_SYMBOL));
}

DakInterfaceLoader::~DakInterfaceLoader() {
    if (m_libHandle != nullptr) {
        dlclose(m_libHandle);
    }
}

}  // namespace qim::AlgoUtils
