// Apart from the rest, because libexif and the library each have a global ExifTag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qim::bench {

// Reads the JPEG's EXIF segment, sets the orientation and serialises. Returns the size of what came out.
size_t reorientWithLibexif(std::span<const uint8_t> jpeg, uint16_t orientation);

}  // namespace qim::bench
