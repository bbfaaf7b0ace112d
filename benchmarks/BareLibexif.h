// Apart from the rest, because libexif and the library each have a global ExifTag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qim::bench {

// Reads the JPEG's EXIF segment, sets the orientation and serialises. Returns the size of what came out.
size_t reorientWithLibexif(std::span<const uint8_t> jpeg, uint16_t orientation);

// The same, and adds an image description unless `description` is empty; then puts the file together around
// the new segment, which takes the place of the EXIF segment that begins at `exifOffset`. `file` is reused.
void editWithLibexif(std::span<const uint8_t> jpeg, size_t exifOffset, uint16_t orientation,
                     std::string_view description, std::vector<uint8_t>& file);

}  // namespace qim::bench
