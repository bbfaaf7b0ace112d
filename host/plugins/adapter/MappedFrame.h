#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "algo/dak/DakInterface.h"

namespace qim::adapter {

// The memory behind a frame's fd. It stays valid when the framework closes the fd and frees its image.
class MappedFrame {
public:
    explicit MappedFrame(const DAKFrameBuffer& frame);

    // False for a frame without an fd, or with one that cannot be mapped.
    bool isMapped() const { return m_memory != nullptr; }

    // Copies what both frames have room for, row by row: plane 0, then whatever lies behind it.
    void copyFrom(const MappedFrame& source);

private:
    struct Unmap {
        size_t size;
        void operator()(uint8_t* memory) const;
    };

    std::span<uint8_t> bytes() const { return {m_memory.get(), m_memory.get_deleter().size}; }
    size_t firstPlaneSize() const;

    std::unique_ptr<uint8_t, Unmap> m_memory{nullptr, Unmap{0}};
    size_t m_stride = 0;
    size_t m_scanline = 0;
};

}  // namespace qim::adapter
