#include "host/SharedMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(address, size)
#define ASAN_UNPOISON_MEMORY_REGION(address, size)
#endif

namespace qim::host {
namespace {

// A mapping runs this far behind its bytes. That takes it into a page beyond the end of the file, so an
// overrun faults instead of landing in a neighbour; AddressSanitizer sees it from its first byte.
size_t guardSize() {
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

SharedMemory::SharedMemory(size_t size) : m_fd(size != 0 ? memfd_create("qim image", MFD_CLOEXEC) : -1) {
    if (m_fd < 0 || ftruncate(m_fd, static_cast<off_t>(size)) != 0) {
        return;
    }
    void* address = mmap(nullptr, size + guardSize(), PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (address != MAP_FAILED) {
        m_bytes = {static_cast<uint8_t*>(address), size};
        ASAN_POISON_MEMORY_REGION(m_bytes.data() + size, guardSize() - size % guardSize());
    }
}

SharedMemory::~SharedMemory() {
    if (!m_bytes.empty()) {
        ASAN_UNPOISON_MEMORY_REGION(m_bytes.data(), m_bytes.size() + guardSize());
        munmap(m_bytes.data(), m_bytes.size() + guardSize());
    }
    if (m_fd >= 0) {
        close(m_fd);
    }
}

}  // namespace qim::host
