// The tags that the framework treats specially, by chip platform.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "config/AndroidTags.h"
#include "config/VendorTags.h"
#include "platform/Export.h"

namespace qim {

// The key is a chip's model name, "default" or "common". A chip that is not listed has no entry.
template <typename Tag>
using TagsByPlatform = std::unordered_map<std::string, std::vector<Tag>>;

// Dropped from realtime metadata.
QIM_EXPORT extern const TagsByPlatform<VendorTagUtils::tagId> rt_delete_tags;
QIM_EXPORT extern const TagsByPlatform<camera_metadata_tag> rt_delete_android_tags;

// Dropped from metadata that is bound for the framework.
QIM_EXPORT extern const TagsByPlatform<VendorTagUtils::tagId> fwk_delete_tags;
QIM_EXPORT extern const TagsByPlatform<camera_metadata_tag> fwk_delete_android_tags;

QIM_EXPORT extern const std::vector<VendorTagUtils::tagId> qim_session_keys;

// Allowed in partial results.
QIM_EXPORT extern const TagsByPlatform<VendorTagUtils::tagId> whiteTamoPartialLists;

// Ignored by a repeating request. These are texts, as in tagStringMap.
QIM_EXPORT extern const TagsByPlatform<std::string> qim_repeating_ignore_tags;

}  // namespace qim
