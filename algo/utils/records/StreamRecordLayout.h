// The bytes behind a JPEG that carries n streams. Numbers are big-endian, and nothing is padded.
//
//   n data blocks    "streamdata", payload
//   n info records   "streaminfo", key (4), type (1), payload size (4); in the order of the blocks
//   count trailer    "streamcount", n (2)
//
// The JPEG's own length is recorded nowhere, so everything is found from the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qim::stream_record {

inline constexpr std::string_view kDataTag = "streamdata";
inline constexpr std::string_view kInfoTag = "streaminfo";
inline constexpr std::string_view kCountTag = "streamcount";

inline constexpr size_t kKeyOffset = kInfoTag.size();
inline constexpr size_t kTypeOffset = kKeyOffset + sizeof(uint32_t);
inline constexpr size_t kSizeOffset = kTypeOffset + sizeof(uint8_t);
inline constexpr size_t kInfoSize = kSizeOffset + sizeof(uint32_t);
inline constexpr size_t kTrailerSize = kCountTag.size() + sizeof(uint16_t);

// What a stream takes besides its payload.
inline constexpr size_t kStreamOverhead = kDataTag.size() + kInfoSize;

}  // namespace qim::stream_record
