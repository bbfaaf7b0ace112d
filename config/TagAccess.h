// Reading and writing metadata entries. Null metadata holds no entries, and no read leaves its entry.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

#include "platform/Metadata.h"
#include "platform/VendorTagMgr.h"

namespace qim {

inline MetadataEntry findEntry(const Metadata* metadata, uint32_t location) {
    return metadata != nullptr && location != 0 ? metadata->find(location, 0) : MetadataEntry{};
}

// Valid as long as `entry` is.
inline std::span<const uint8_t> bytesOf(const MetadataEntry& entry) {
    if (entry.count <= 0 || entry.data == nullptr) {
        return {};
    }
    return {static_cast<const uint8_t*>(entry.data),
            static_cast<size_t>(entry.count) * MetadataUtils::getSizeOfType(entry.type)};
}

// The entry's bytes taken as an array of T, at `index`. An integer entry too narrow for even one T gives
// its first value, widened; an unsigned T gains no bits from a sign.
template <typename T>
std::optional<T> valueOf(const MetadataEntry& entry, size_t index = 0) {
    static_assert(std::is_trivially_copyable_v<T>);
    const std::span<const uint8_t> bytes = bytesOf(entry);
    if (index < bytes.size() / sizeof(T)) {
        T value;
        std::memcpy(&value, bytes.subspan(index * sizeof(T)).data(), sizeof(T));
        return value;
    }
    if constexpr (std::is_integral_v<T> && sizeof(T) > sizeof(int32_t)) {
        if (index == 0 && entry.type == TYPE_INT32) {
            return valueOf<std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>>(entry);
        }
    }
    if constexpr (std::is_integral_v<T> && sizeof(T) > sizeof(uint8_t)) {
        if (index == 0 && entry.type == TYPE_BYTE) {
            return valueOf<uint8_t>(entry);
        }
    }
    return std::nullopt;
}

// The vendor tags as one asker sees them. A tag without a location is absent and cannot be written.
class TagAccess {
public:
    using tagId = VendorTagUtils::tagId;

    // For those that belong to no node, scene or mode.
    TagAccess();
    explicit TagAccess(const VendorTagUtils::VendorTagDecideInfo& decideInfo) : m_tagDecideInfo(decideInfo) {}

    // 0 when the framework has no such tag.
    uint32_t locate(tagId tag) const {
        return VendorTagUtils::VendorTagMgr::getInstance().queryVendorTagLocation(m_tagDecideInfo, tag);
    }

    MetadataEntry find(const MetadataPtr& metadata, tagId tag) const {
        return findEntry(metadata.get(), locate(tag));
    }

    template <typename T>
    std::optional<T> read(const MetadataPtr& metadata, tagId tag, size_t index = 0) const {
        return valueOf<T>(find(metadata, tag), index);
    }

    // T is int32_t or uint32_t. Says whether the entry now holds the values.
    template <typename T, typename... More>
    bool write(const MetadataPtr& metadata, tagId tag, T first, More... more) const {
        const T values[] = {first, more...};
        const uint32_t location = locate(tag);
        return metadata && location != 0 && metadata->update(location, values, std::size(values), 0);
    }

private:
    VendorTagUtils::VendorTagDecideInfo m_tagDecideInfo;
};

}  // namespace qim
