// Stream ids: 64 bits of fields that say where a stream comes from, where it goes and what it carries.
#pragma once

#include <bit>
#include <cstdint>
#include <numeric>
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "common/Mutex.h"
#include "config/NameTable.h"
#include "config/lists/FixedStreamList.h"
#include "config/lists/StreamFieldList.h"
#include "platform/Export.h"

namespace qim {

// An id below 32 is a plain external stream id; any other is the OR of one value per field.
enum QIM_STREAM_ID : uint64_t { QIM_STREAM_FIELD_VALUES(QIM_ENUMERATOR) QIM_FIXED_STREAMS(QIM_ENUMERATOR) };

// Every field but the external id.
inline constexpr uint64_t kStreamFields[] = {
    MAX_DEVICE_MASK,         MAX_SPEC_DEVICE_MASK,   MAX_DEVICE_TYPE_MASK,    MAX_NODE_MASK,
    MAX_NODE_PROP_MASK,      MAX_STREAM_DIRECT_MASK, MAX_SESSION_MASK,        MAX_STREAM_FORMAT_MASK,
    MAX_STREAM_FORMAT2_MASK, MAX_STREAM_BIT_MASK,    MAX_STREAM_TYPE_MASK,    MAX_STREAM_SIZE_MASK,
    MAX_STREAM_PROP_MASK,    MAX_BUFFER_INFO_MASK,   MAX_STREAM_FEATURE_MASK, MAX_STREAM_ORDER_MASK,
    MAX_DIRECTION_MASK,
};

// The top bit of each field that is not 0 in `id`. All fields are tested at once: adding ones to a field's
// lower bits carries into its top bit exactly when one of them is set.
constexpr uint64_t nonZeroStreamFields(uint64_t id) {
    constexpr uint64_t kTopBits =
        std::accumulate(std::begin(kStreamFields), std::end(kStreamFields), uint64_t{0},
                        [](uint64_t bits, uint64_t field) { return bits | std::bit_floor(field); });
    constexpr uint64_t kLowerBits =
        std::accumulate(std::begin(kStreamFields), std::end(kStreamFields), uint64_t{0}) - kTopBits;
    return (((id & kLowerBits) + kLowerBits) | id) & kTopBits;
}

// Whether `id` holds the same value as `mask` in every field that `mask` sets. An external id has no
// fields, and a mask that is empty or names an external id matches nothing.
constexpr bool isInternalMaskEn(uint64_t id, uint64_t mask) {
    return id >= EXT_MAX_STREAM_ID && mask != 0 && (mask & EXT_MAX_STREAM_ID) == 0 &&
           (nonZeroStreamFields(id ^ mask) & nonZeroStreamFields(mask)) == 0;
}

// The device field of a SAT camera's streams. A camera without one gives STREAM_NON, and an error line.
inline QIM_STREAM_ID transCamidToMask(uint32_t cameraId) {
    constexpr QIM_STREAM_ID kMaskByCameraId[] = {ULTRAWIDE_MASK, WIDE_MASK,  TELE_MASK,  STREAM_NON,
                                                 RTBONLY_MASK,   STREAM_NON, FRONT_MASK, AUXMAIN_MASK};
    const QIM_STREAM_ID mask = cameraId < std::size(kMaskByCameraId) ? kMaskByCameraId[cameraId] : STREAM_NON;
    if (mask == STREAM_NON) {
        QIM_LOGE("transCamidToMask res can't be STREAM_NON");
    }
    return mask;
}

// The id's fixed name, or else one composed from its fields; an external id beside other fields is left
// out. The text stays valid until the library is unloaded. Any thread may call this.
QIM_EXPORT const char* StreamIdToString(uint64_t id);

// Composes and caches the name of a key that StreamIdToString has not found.
QIM_EXPORT const char* addToDynamicStreamIDMap(uint64_t key);

// One word of a composed name with its trailing "_", or nothing.
QIM_EXPORT std::string transMaskToCamTypeString(uint64_t id);
QIM_EXPORT std::string transMaskToStreamSizeString(uint64_t id);
QIM_EXPORT std::string transMaskToStreamFeatureString(uint64_t id);

// The fixed names: one for every enumerator.
QIM_EXPORT extern const NameTable<uint64_t> StreamIdMap;

// The composed names. Entries are never removed or changed, which keeps their texts valid without the lock.
QIM_EXPORT extern SharedMutex dynamicStreamIdMap_mutex;
QIM_EXPORT extern std::unordered_map<uint64_t, std::string> dynamicStreamIdMap
    GUARDED_BY(dynamicStreamIdMap_mutex);

}  // namespace qim
