/*
 * Loads the packing library on demand and keeps one function address per PackEntry. The library
 * has to be open before addressOf can find anything, and the entry's number is the index into both
 * the symbol table and the cached addresses. Only successes are cached.
 */
#include "algo/utils/pack/PackLibrary.h"

#include <dlfcn.h>

#include "algo/utils/PackLibraryInterface.h"
#include "common/Log.h"
#include "platform/DynamicLibrary.h"

namespace qim {
namespace {

constexpr int kDefaultLoadMode = 0;

// One row per entry point: the exported name for dlsym, and the complete log line for when it is
// not found.
struct Symbol {
    const char* name;
    const char* errorLine;
};

// In the order of PackEntry.
constexpr Symbol kSymbols[] = {
    {"packRefocusJpegs_qim", "dlsym failed, packRefocusJpegs"},
    {"packDocmentJpegs_qim", "dlsym failed, packDocmentJpegs"},
    {"packWatermarkTextJpegs_qim", "dlsym failed, packWatermarkJpegs"},
    {"packQrtJpegs_qim", "dlsym failed, packQrtJpegs_qim"},
    {"packSpecialQrtJpegs_qim", "dlsym failed, packQrtJpegs_qim&packSpecialQrtJpegs_qim"},
    {"packStarARJpegs_qim", "dlsym failed, packStarARJpegs"},
    {"packWatermarkFrameJpegs_qim", "dlsym failed, packWatermarkFrameJpegs_qim"},
    {"packAIGCPortrait_qim", "dlsym failed, packAIGCPortrait_qim"},
    {"packAIGCNight_qim", "dlsym failed, packAIGCNight_qim"},
    {"packAIGCStudio_qim", "dlsym failed, packAIGCStudio_qim"},
    {"packAIGCStudioFront_qim", "dlsym failed, packAIGCStudioFront_qim"},
    {"packDeglareJpegs_qim", "dlsym failed, packDeglareJpegs_qim"},
    {"packRefocusQrtJpegs_qim", "dlsym failed, packRefocusQrtJpegs_qim"},
};
// Catches a row too few or too many, but not two rows swapped, which would call a function through
// the wrong signature.
static_assert(std::size(kSymbols) == static_cast<size_t>(PackEntry::Count));

}  // namespace

void PackLibrary::Closer::operator()(void* handle) const {
    // Runs only for a handle that is not null. Addresses obtained from the library must not be
    // called afterwards.
    dlclose(handle);
}

void* PackLibrary::open() {
    if (!isOpen()) {
        m_libHandle.reset(platform::openLibrary(kPackLibraryPath, kDefaultLoadMode));
    }
    return m_libHandle.get();
}

void PackLibrary::lookUp(PackEntry entry) {
    const auto index = static_cast<size_t>(entry);
    // To dlsym, a null handle would mean every library of the process.
    m_entryPoints[index] = isOpen() ? dlsym(m_libHandle.get(), kSymbols[index].name) : nullptr;
    if (m_entryPoints[index] == nullptr) {
        dlerror();  // Leaves no error behind for the next user of the loader.
        QIM_LOGE("%s", kSymbols[index].errorLine);
    }
}

void* PackLibrary::addressOf(PackEntry entry) {
    const auto index = static_cast<size_t>(entry);
    // A null slot means not found so far, so a missing symbol is searched for and logged again on
    // each call.
    if (m_entryPoints[index] == nullptr) {
        lookUp(entry);
    }
    return m_entryPoints[index];
}

}  // namespace qim
