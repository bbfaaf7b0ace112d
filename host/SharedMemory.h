#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qim::host {

// Zeroed bytes that are mapped here, and that anybody who is told the fd can map too.
class SharedMemory {
public:
    // Holds nothing when `size` is 0 or the system refuses; errno then says why.
    explicit SharedMemory(size_t size);
    ~SharedMemory();

    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    int fd() const { return m_fd; }
    std::span<uint8_t> bytes() const { return m_bytes; }

private:
    int m_fd = -1;
    std::span<uint8_t> m_bytes;
};

}  // namespace qim::host
