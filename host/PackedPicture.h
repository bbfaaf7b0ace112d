#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/ImageLayout.h"
#include "platform/StreamBuffer.h"

namespace qim::host {

// An image's pixels, compressed without loss.
class PackedPicture {
public:
    // Nothing for an image without memory, or one that is not the host's.
    static std::optional<PackedPicture> pack(const ImagePtr& image);

    // A fresh image with the stream's size and format, or the picture's own without a stream. The picture
    // is cropped or padded to fit, and neither scaled nor converted. Null on failure.
    ImagePtr unpack(const StreamInfoPtr& stream) const;

private:
    StreamInfo m_shape;
    ImageLayout m_layout;
    std::vector<char> m_packed;
};

}  // namespace qim::host
