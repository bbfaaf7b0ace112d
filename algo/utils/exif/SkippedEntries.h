// A hostile segment may give a directory thousands of entries that are each skipped, or kept from edits, for
// the same reason. Of each reason the first is logged in full and the others once, as a count, when the
// directory is done, so that one segment cannot flood the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Log.h"

namespace qim::tiff {

class SkippedEntries {
public:
    // Whether the entry is the first for this reason; the caller then logs it in full.
    bool isFirst(std::string_view reason) {
        for (auto& [known, count] : m_counts) {
            if (known == reason) {
                return count++ == 0;
            }
        }
        m_counts.emplace_back(reason, 1);
        return true;
    }

    // One line for each reason that more than one entry of the directory had; `directory` says which, as in
    // "directory 2" or "directory at 8".
    void logOthers(const char* directory, uint32_t number) const {
        for (const auto& [reason, count] : m_counts) {
            if (count > 1) {
                QIM_LOGW("exif %s %u: %zu more tags %s", directory, number, count - 1, reason.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, size_t>> m_counts;  // A few reasons at most.
};

}  // namespace qim::tiff
