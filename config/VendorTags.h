// The vendor tags. Code names a tag by its enumerator and asks the vendor-tag manager where it lies.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "config/lists/VendorTagList.h"
#include "platform/Export.h"

namespace qim {
namespace VendorTagUtils {

#define QIM_TAG_ENUMERATOR(number, enumerator, section, name) enumerator = (number),
enum tagId : uint32_t { QIM_VENDOR_TAGS(QIM_TAG_ENUMERATOR) };
#undef QIM_TAG_ENUMERATOR

// The tags are numbered from 0, without gaps.
#define QIM_TAG_NUMBER(number, enumerator, section, name) number,
inline constexpr uint32_t kTagCount = std::initializer_list<int>{QIM_VENDOR_TAGS(QIM_TAG_NUMBER)}.size();
#undef QIM_TAG_NUMBER

// "section-name", indexed by tagId. For log lines only.
QIM_EXPORT extern const std::vector<std::string> tagStringMap;

}  // namespace VendorTagUtils

using enum VendorTagUtils::tagId;

}  // namespace qim
