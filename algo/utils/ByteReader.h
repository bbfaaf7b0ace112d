// Bytes from a file, read by offset. An offset or a size that leaves the bytes yields nothing, whatever its
// value, so both may come straight from the file.
#pragma once

#include <algorithm>
#include <array>
#include <climits>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qim {

enum class ByteOrder { BigEndian, LittleEndian };

// How far the byte at `index` of a number of `width` bytes lies from the number's lowest bit.
constexpr size_t bitShiftOf(size_t index, size_t width, ByteOrder order) {
    return CHAR_BIT * (order == ByteOrder::LittleEndian ? index : width - 1 - index);
}

// The bytes that stand for `value` in a file: toBytes<uint16_t>(0x0102) is {1, 2}.
template <std::unsigned_integral T>
constexpr std::array<uint8_t, sizeof(T)> toBytes(T value, ByteOrder order = ByteOrder::BigEndian) {
    std::array<uint8_t, sizeof(T)> bytes{};
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<uint8_t>(value >> bitShiftOf(i, sizeof(T), order));
    }
    return bytes;
}

// A view: it neither owns nor copies the bytes.
class ByteReader {
public:
    constexpr explicit ByteReader(std::span<const uint8_t> bytes, ByteOrder order = ByteOrder::BigEndian)
        : m_bytes(bytes), m_order(order) {}

    constexpr std::span<const uint8_t> bytes() const { return m_bytes; }
    constexpr size_t size() const { return m_bytes.size(); }

    constexpr bool holds(uint64_t offset, uint64_t length) const {
        return offset <= size() && length <= size() - offset;
    }

    constexpr std::optional<std::span<const uint8_t>> slice(uint64_t offset, uint64_t length) const {
        if (!holds(offset, length)) {
            return std::nullopt;
        }
        return m_bytes.subspan(offset, length);
    }

    // reader.read<uint16_t>(offset), in the reader's byte order.
    template <std::unsigned_integral T>
    constexpr std::optional<T> read(uint64_t offset) const {
        if (!holds(offset, sizeof(T))) {
            return std::nullopt;
        }
        T value = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            value |= static_cast<T>(T{m_bytes[offset + i]} << bitShiftOf(i, sizeof(T), m_order));
        }
        return value;
    }

    // Whether the characters of `text` stand at `offset`.
    constexpr bool matches(uint64_t offset, std::string_view text) const {
        const auto found = slice(offset, text.size());
        return found && std::equal(text.begin(), text.end(), found->begin(),
                                   [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
    }

private:
    std::span<const uint8_t> m_bytes;
    ByteOrder m_order;
};

}  // namespace qim
