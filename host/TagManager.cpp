#include "host/TagManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <utility>

#include "common/Mutex.h"
#include "config/AndroidTags.h"
#include "config/VendorTags.h"
#include "host/HostMetadata.h"
#include "host/NeverDestroyed.h"

namespace qim::host {
namespace {

using VendorTagUtils::kTagCount;
using VendorTagUtils::tagId;

struct TagName {
    tagId tag;
    const char* section;
    const char* name;
};

#define QIM_TAG_NAME(number, enumerator, section, name) {enumerator, section, name},
constexpr TagName kTagNames[] = {QIM_VENDOR_TAGS(QIM_TAG_NAME)};
#undef QIM_TAG_NAME

// Any other standard tag counts in bytes, as the modes and states do: that never reads more than was given.
constexpr std::pair<uint32_t, MetadataType> kStandardTypes[] = {
    {ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, TYPE_INT32},
    {ANDROID_JPEG_ORIENTATION, TYPE_INT32},
    {ANDROID_LENS_APERTURE, TYPE_FLOAT},
    {ANDROID_LENS_FOCAL_LENGTH, TYPE_FLOAT},
    {ANDROID_SENSOR_EXPOSURE_TIME, TYPE_INT64},
    {ANDROID_SENSOR_SENSITIVITY, TYPE_INT32},
    {ANDROID_SENSOR_TIMESTAMP, TYPE_INT64},
    {ANDROID_STATISTICS_LENS_SHADING_MAP, TYPE_FLOAT},
};

class TagManager final : public VendorTagUtils::VendorTagMgr {
public:
    TagManager() {
        declareType(TAMO_CONTROL_CURRENT_MODE_EX, TYPE_INT64);
        addCamera(0);
        addCamera(1);
    }

    uint32_t queryVendorTagLocation(const VendorTagUtils::VendorTagDecideInfo& /*decideInfo*/,
                                    tagId tag) const override {
        return isVisible(tag) ? locationOf(tag) : 0;
    }

    std::vector<platform::AppVendorTagSection> getAllVendorTags() const override {
        std::vector<platform::AppVendorTagSection> sections;
        for (const TagName& row : kTagNames) {
            if (isVisible(row.tag)) {
                sectionNamed(sections, row.section)
                    .tags.push_back({row.name, locationOf(row.tag), typeOf(row.tag)});
            }
        }
        return sections;
    }

    MetadataPtr getCameraCharacteristics(uint32_t cameraId) const override {
        const ReaderLock lock(m_cameraLock);
        const auto found = m_cameras.find(cameraId);
        return found != m_cameras.end() ? found->second : nullptr;
    }

    std::map<uint32_t, MetadataPtr> getAllCameraCharacteristics() const override {
        const ReaderLock lock(m_cameraLock);
        return m_cameras;
    }

    MetadataPtr addCamera(uint32_t cameraId) {
        const WriterLock lock(m_cameraLock);
        return m_cameras.try_emplace(cameraId, makeMetadata()).first->second;
    }

    void hide(tagId tag, bool hidden) { m_tags.at(tag).hidden = hidden; }
    void declareType(tagId tag, MetadataType type) { m_tags.at(tag).type = type; }
    MetadataType typeOf(uint32_t tag) const { return tag < kTagCount ? m_tags[tag].type.load() : TYPE_INT32; }

private:
    struct TagState {
        std::atomic<bool> hidden = false;
        std::atomic<MetadataType> type = TYPE_INT32;
    };

    static platform::AppVendorTagSection& sectionNamed(std::vector<platform::AppVendorTagSection>& sections,
                                                       const char* name) {
        const auto found = std::find_if(sections.rbegin(), sections.rend(),
                                        [&](const auto& section) { return section.name == name; });
        return found != sections.rend() ? *found
                                        : sections.emplace_back(platform::AppVendorTagSection{name, {}});
    }

    bool isVisible(tagId tag) const {
        return tag < kTagCount && !m_tags[tag].hidden.load(std::memory_order_relaxed);
    }

    std::array<TagState, kTagCount> m_tags;

    mutable SharedMutex m_cameraLock;
    std::map<uint32_t, MetadataPtr> m_cameras GUARDED_BY(m_cameraLock);
};

}  // namespace

void hideTag(tagId tag, bool hidden) {
    neverDestroyed<TagManager>().hide(tag, hidden);
}

void declareTagType(tagId tag, MetadataType type) {
    neverDestroyed<TagManager>().declareType(tag, type);
}

MetadataType declaredTypeAt(uint32_t location) {
    if (location >= kFirstVendorLocation) {
        return neverDestroyed<TagManager>().typeOf(location - kFirstVendorLocation);
    }
    const auto* found = std::find_if(std::begin(kStandardTypes), std::end(kStandardTypes),
                                     [&](const auto& row) { return row.first == location; });
    return found != std::end(kStandardTypes) ? found->second : TYPE_BYTE;
}

MetadataPtr addCamera(uint32_t cameraId) {
    return neverDestroyed<TagManager>().addCamera(cameraId);
}

}  // namespace qim::host

qim::VendorTagUtils::VendorTagMgr& qim::VendorTagUtils::VendorTagMgr::getInstance() {
    return host::neverDestroyed<host::TagManager>();
}
