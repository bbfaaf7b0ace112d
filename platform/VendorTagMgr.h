// The framework's knowledge of vendor tags and cameras. Usable from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Metadata.h"

namespace qim {
namespace platform {

struct AppVendorTag {
    std::string name;
    uint32_t location = 0;
    MetadataType type = TYPE_BYTE;
};

struct AppVendorTagSection {
    std::string name;
    std::vector<AppVendorTag> tags;
};

}  // namespace platform

namespace VendorTagUtils {

// Who is asking: a tag may lie elsewhere, or nowhere, for another node, scene or mode.
struct VendorTagDecideInfo {
    uint32_t nodeId;
    uint32_t sceneMode;
    int32_t uiMode;
};

class QIM_EXPORT VendorTagMgr {
public:
    static VendorTagMgr& getInstance();

    // The tag's location in a metadata object; 0 when there is no such tag.
    virtual uint32_t queryVendorTagLocation(const VendorTagDecideInfo& decideInfo, tagId tag) const = 0;

    virtual std::vector<platform::AppVendorTagSection> getAllVendorTags() const = 0;

    // Null for an unknown camera. The manager keeps the objects alive.
    virtual MetadataPtr getCameraCharacteristics(uint32_t cameraId) const = 0;
    virtual std::map<uint32_t, MetadataPtr> getAllCameraCharacteristics() const = 0;

protected:
    ~VendorTagMgr() = default;
};

}  // namespace VendorTagUtils
}  // namespace qim
