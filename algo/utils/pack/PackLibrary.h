// The packing library, opened at run time.
#pragma once

#include <array>
#include <cstddef>
#include <memory>

namespace qim {

enum class PackEntry {
    Refocus,
    Document,
    WatermarkText,
    Qrt,
    SpecialQrt,
    StarAR,
    WatermarkFrame,
    AIGCPortrait,
    AIGCNight,
    AIGCStudio,
    AIGCStudioFront,
    Deglare,
    RefocusQrt,
    Count
};

class PackLibrary {
public:
    // The handle, or null. A library that is open is not opened again.
    void* open();
    bool isOpen() const { return m_libHandle != nullptr; }

    // Logs when the library lacks the entry point.
    void lookUp(PackEntry entry);

    // The entry point, which is looked up now if it has not been found before. Null when it is missing.
    void* addressOf(PackEntry entry);

private:
    struct Closer {
        void operator()(void* handle) const;
    };

    std::unique_ptr<void, Closer> m_libHandle;
    std::array<void*, static_cast<size_t>(PackEntry::Count)> m_entryPoints{};
};

}  // namespace qim
