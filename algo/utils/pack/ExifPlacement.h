#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qim {

// libultrahdr works out where a JPEG's EXIF segment lies by adding up the APP0, APP1 and APP2 segments before
// it. When anything else comes first, a comment for one, it cuts out the wrong bytes. For such a JPEG this
// returns a copy that begins with its EXIF segment, and nothing for any other.
std::optional<std::vector<uint8_t>> withExifFirst(std::span<const uint8_t> file);

}  // namespace qim
