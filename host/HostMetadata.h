// Metadata objects, and short ways for the host program to fill and read them.
//
//     const MetadataPtr settings = host::makeMetadata();
//     host::setTag(settings, QIM_PARAMETER_SAT_STREAM_SIZE_INFO, 1920, 1080);
//     host::setTag(settings, ANDROID_FLASH_MODE, uint8_t{1});
//     host::getTag<int32_t>(settings, QIM_PARAMETER_SAT_STREAM_SIZE_INFO);  // {1920, 1080}
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "config/TagAccess.h"
#include "host/TagManager.h"
#include "platform/Metadata.h"

namespace qim::host {

QIM_EXPORT MetadataPtr makeMetadata();

// From now on every update, erasure and merge fails. `metadata` must come from makeMetadata.
QIM_EXPORT void makeReadOnly(const MetadataPtr& metadata);

// The type of an entry of Ts. A structure, like anything else without a type of its own, is held as bytes.
template <typename T>
constexpr MetadataType metadataTypeOf() {
    if constexpr (std::is_floating_point_v<T>) {
        return sizeof(T) == sizeof(float) ? TYPE_FLOAT : TYPE_DOUBLE;
    } else if constexpr (std::is_scalar_v<T> && sizeof(T) >= sizeof(int32_t)) {
        return sizeof(T) == sizeof(int32_t) ? TYPE_INT32 : TYPE_INT64;
    }
    return TYPE_BYTE;
}

// An entry that borrows `values`.
template <typename T>
MetadataEntry entryOf(std::span<const T> values) {
    static_assert(std::is_trivially_copyable_v<T> && !std::is_pointer_v<T>);
    constexpr MetadataType kType = metadataTypeOf<T>();
    return {kType, static_cast<int32_t>(kType == TYPE_BYTE ? values.size_bytes() : values.size()),
            values.data()};
}

// The entry takes the type of the values, whatever the tag's declared type is.
template <typename T, typename... More>
bool setTag(const MetadataPtr& metadata, TagLocation tag, const T& first, const More&... more) {
    const T values[] = {first, more...};
    return metadata->update(tag.value, entryOf<T>(values), EntryForm::PRIMARY, 0);
}

template <typename T>
bool setTag(const MetadataPtr& metadata, TagLocation tag, const std::vector<T>& values) {
    return metadata->update(tag.value, entryOf<T>(values), EntryForm::PRIMARY, 0);
}

// The entry's bytes as so many whole Ts; none when it is absent.
template <typename T>
std::vector<T> getTag(const MetadataPtr& metadata, TagLocation tag) {
    static_assert(std::is_trivially_copyable_v<T>);
    const MetadataEntry entry = metadata->find(tag.value, 0);
    const std::span<const uint8_t> bytes = bytesOf(entry);
    std::vector<T> values(bytes.size() / sizeof(T));
    std::copy_n(bytes.begin(), values.size() * sizeof(T), reinterpret_cast<uint8_t*>(values.data()));
    return values;
}

}  // namespace qim::host
