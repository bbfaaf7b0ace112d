/*
 * Maps the file behind a frame's first fd and copies pixels between two such mappings. The
 * constructor leaves the frame unmapped on any failure, and copyFrom() needs both frames mapped,
 * since their strides serve as divisors.
 */
#include "host/plugins/adapter/MappedFrame.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace qim::adapter {
namespace {

// Going from 100 bytes at stride 10 to 96 at stride 8 copies min(10, 12) = 10 rows of 8 bytes. An
// incomplete last row is left out, and memmove allows both spans to be the same memory.
void copyRows(std::span<const uint8_t> from, size_t fromStride, std::span<uint8_t> to, size_t toStride) {
    const size_t rows = std::min(from.size() / fromStride, to.size() / toStride);
    const size_t rowSize = std::min(fromStride, toStride);
    for (size_t row = 0; row < rows; ++row) {
        std::memmove(&to[row * toStride], &from[row * fromStride], rowSize);
    }
}

}  // namespace

// The size comes from the fd itself, because some roads only estimate `fdSize`.
MappedFrame::MappedFrame(const DAKFrameBuffer& frame) {
    struct stat status {};
    if (frame.fdNum <= 0 || frame.stride[0] <= 0 || frame.scanline[0] <= 0 ||
        fstat(frame.fd[0], &status) != 0) {
        return;
    }
    const auto size = static_cast<size_t>(status.st_size);
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, frame.fd[0], 0);
    if (memory != MAP_FAILED) {
        m_memory = {static_cast<uint8_t*>(memory), Unmap{size}};
        m_stride = static_cast<size_t>(frame.stride[0]);
        m_scanline = static_cast<size_t>(frame.scanline[0]);
    }
}

void MappedFrame::Unmap::operator()(uint8_t* memory) const {
    munmap(memory, size);
}

size_t MappedFrame::firstPlaneSize() const {
    // Stride 64 and 48 lines make 3072 bytes, but a file of 2048 yields 2048, which keeps the
    // split within the mapping.
    return std::min(m_stride * m_scanline, bytes().size());
}

void MappedFrame::copyFrom(const MappedFrame& source) {
    // Each frame is split at its own plane 0, because the scanlines may differ and the second
    // plane then starts at another offset. What follows is copied with plane 0's stride.
    const size_t fromSplit = source.firstPlaneSize();
    const size_t toSplit = firstPlaneSize();
    copyRows(source.bytes().first(fromSplit), source.m_stride, bytes().first(toSplit), m_stride);
    copyRows(source.bytes().subspan(fromSplit), source.m_stride, bytes().subspan(toSplit), m_stride);
}

}  // namespace qim::adapter
