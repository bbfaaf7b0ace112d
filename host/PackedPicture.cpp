#include "host/PackedPicture.h"

#include <lz4.h>

#include <algorithm>

#include "host/HostImage.h"

namespace qim::host {

std::optional<PackedPicture> PackedPicture::pack(const ImagePtr& image) {
    const HostImagePtr source = asHostImage(image);
    if (!source || source->bytes().empty() || source->layout().size > LZ4_MAX_INPUT_SIZE) {
        return std::nullopt;
    }
    PackedPicture picture;
    picture.m_shape = {
        .width = image->getWidth(), .height = image->getHeight(), .format = image->getFormat()};
    picture.m_layout = source->layout();

    const int size = static_cast<int>(picture.m_layout.size);
    const int room = LZ4_compressBound(size);
    picture.m_packed.resize(static_cast<size_t>(room));
    const auto* pixels = reinterpret_cast<const char*>(source->bytes().data());
    picture.m_packed.resize(
        static_cast<size_t>(LZ4_compress_default(pixels, picture.m_packed.data(), size, room)));
    picture.m_packed.shrink_to_fit();
    return picture;
}

ImagePtr PackedPicture::unpack(const StreamInfoPtr& stream) const {
    std::vector<uint8_t> pixels(m_layout.size);
    const int size = static_cast<int>(pixels.size());
    const int unpackedSize = LZ4_decompress_safe(m_packed.data(), reinterpret_cast<char*>(pixels.data()),
                                                 static_cast<int>(m_packed.size()), size);
    const StreamInfo& shape = stream ? *stream : m_shape;
    const HostImagePtr image = makeImage(shape.width, shape.height, shape.format);
    if (!image || unpackedSize != size) {
        return nullptr;
    }
    for (uint32_t plane = 0; plane < std::min(m_layout.planeCount, image->layout().planeCount); ++plane) {
        const PlaneLayout& from = m_layout.planes[plane];
        const PlaneLayout& to = image->layout().planes[plane];
        for (uint32_t row = 0; row < std::min(from.rows, to.rows); ++row) {
            std::copy_n(&pixels[from.offset + size_t{row} * from.stride],
                        std::min(from.rowBytes, to.rowBytes), image->row(plane, row).begin());
        }
    }
    return image;
}

}  // namespace qim::host
