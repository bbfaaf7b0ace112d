/*
 * Expands the tag list once into ids and once into texts, both in list order. The ids serve only
 * the build-time check, which guarantees that tagStringMap[tag] is that tag's text.
 */
#include "config/VendorTags.h"

#include <algorithm>
#include <array>

namespace qim::VendorTagUtils {
namespace {

#define QIM_TAG_ID(number, enumerator, section, name) enumerator,
constexpr std::array<tagId, kTagCount> kTags = {QIM_VENDOR_TAGS(QIM_TAG_ID)};
// Numbers 0, 2, 1 would stop the build at the second row.
static_assert(std::all_of(kTags.begin(), kTags.end(), [row = 0U](tagId tag) mutable { return tag == row++; }),
              "a tag's number must be its row");

#define QIM_TAG_TEXT(number, enumerator, section, name) section "-" name,
constexpr std::array<const char*, kTagCount> kTagTexts = {QIM_VENDOR_TAGS(QIM_TAG_TEXT)};

}  // namespace

const std::vector<std::string> tagStringMap(kTagTexts.begin(), kTagTexts.end());

}  // namespace qim::VendorTagUtils
