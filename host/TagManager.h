// What the host's VendorTagMgr knows. A tag lies in the same place whoever asks.
#pragma once

#include <cstdint>

#include "platform/Metadata.h"
#include "platform/VendorTagMgr.h"

namespace qim::host {

inline constexpr uint32_t kFirstVendorLocation = 0x80000000;

// Where the tag lies, also while it is hidden.
constexpr uint32_t locationOf(VendorTagUtils::tagId tag) {
    return kFirstVendorLocation + tag;
}

// A parameter that takes a vendor tag, a standard tag or a plain location.
struct TagLocation {
    constexpr TagLocation(VendorTagUtils::tagId tag) : value(locationOf(tag)) {}
    constexpr TagLocation(uint32_t location) : value(location) {}

    uint32_t value;
};

// The manager has no such tag while it is hidden: it answers the location 0.
QIM_EXPORT void hideTag(VendorTagUtils::tagId tag, bool hidden = true);

// The declared type says what MetadataUtils::updateMetaData counts when it makes a new entry. Vendor
// tags are TYPE_INT32 until declared otherwise, but for the 64-bit TAMO_CONTROL_CURRENT_MODE_EX.
QIM_EXPORT void declareTagType(VendorTagUtils::tagId tag, MetadataType type);
QIM_EXPORT MetadataType declaredTypeAt(uint32_t location);

// The camera's characteristics, for the program to fill; empty if the camera is new. Cameras 0 and 1 are
// there from the start, and a camera stays for good.
QIM_EXPORT MetadataPtr addCamera(uint32_t cameraId);

}  // namespace qim::host
