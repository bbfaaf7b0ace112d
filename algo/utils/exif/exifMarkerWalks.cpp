// ExifHelper: the two walks over the markers of a JPEG file.
#include <algorithm>
#include <optional>

#include "algo/utils/exifHelper.h"
#include "common/Log.h"

using namespace qim;
using namespace qim::jpeg;

namespace {

struct MarkerName {
    uint8_t first;
    uint8_t last;
    const char* name;
};

constexpr MarkerName kMarkerNames[] = {
    {0xC0, 0xC3, "Frame Start (Non-Hierarchical Huffman Encoding)"},
    {0xC4, 0xC4, "Define Huffman Table"},
    {0xC5, 0xC7, "Frame Start (Hierarchical Huffman Encoding)"},
    {0xC8, 0xCB, "Frame Start（Non-Hierarchical Arithmetic Encoding）"},
    {0xCC, 0xCC, "Define Arithmetic Condition Table"},
    {0xCD, 0xCF, "Frame Start (Hierarchical Arithmetic Encoding)"},
    {0xD0, 0xD7, "Skip"},
    {0xD8, 0xD8, "File Start"},
    {0xD9, 0xD9, "File End"},
    {0xDA, 0xDA, "Scanline Start"},
    {0xDB, 0xDB, "Define Quantitative Table"},
    {0xDD, 0xDD, "Define Restart Interval"},
    {0xE0, 0xEF, "Application"},
    {0xFE, 0xFE, "Comment"},
};

constexpr int32_t kMinWalkLength = 5;

// The repair gives up on stray bytes that reach further into the file than this.
constexpr size_t kLastStrayPosition = 601778;

struct StrayRun {
    size_t position;
    size_t size;
};

bool canWalk(const uint8_t* data, int32_t length) {
    if (data == nullptr || length < kMinWalkLength) {
        QIM_LOGD("Error, data size too small!");
        return false;
    }
    if (data[0] != kMarkerPrefix) {
        QIM_LOGD("Error, data[0] is not 0xFF!");
        return false;
    }
    return true;
}

bool failAtEnd() {
    QIM_LOGD("Error, offset >= data size!");
    return false;
}

class MarkerWalk {
public:
    MarkerWalk(std::span<const uint8_t> bytes, int32_t& iccOffset) : m_file(bytes), m_iccOffset(iccOffset) {}

    bool toEndOfImage() {
        while (hasRoomForMarker()) {
            const size_t start = m_position;
            const uint8_t met = code();
            if (name() == nullptr) {
                QIM_LOGD("Error, is not marker! %d %d ", prefix(), met);
                return false;
            }
            if (!stepOverSegment()) {
                return false;
            }
            if (met == EOI) {
                reportEnd(start);
                return true;
            }
            if (met == SOS) {
                skipImageData();
            }
        }
        return failAtEnd();
    }

    // Notes the stray bytes on the way, but for those directly before the scan; none when it meets a segment
    // that cannot be repaired.
    bool toFirstScan(std::vector<StrayRun>& strays) {
        size_t removed = 0;
        for (size_t due = 0; skipStrays(kLastStrayPosition + removed); due = m_position) {
            const size_t start = m_position;
            const uint8_t met = code();
            if (!stepOverSegment()) {
                return false;
            }
            if (met == SOS) {
                return true;
            }
            // A length counts its own field, so one of 0 or 1 makes a file that no decoder reads, and no
            // removal of strays mends it: it is left as it is.
            if (hasLength(met) && m_position < start + kMarkerSize + kLengthSize) {
                QIM_LOGD("Error, length %d at offset 0x%x is shorter than its field!",
                         asInt(m_position - start - kMarkerSize), asInt(start));
                strays.clear();
                return false;
            }
            if (start > due) {
                strays.push_back({due, start - due});
                removed += start - due;
            }
        }
        return failAtEnd();
    }

private:
    bool hasRoomForMarker() const { return m_file.holds(m_position, kMarkerSize); }
    uint8_t prefix() const { return m_file.read<uint8_t>(m_position).value_or(0); }
    uint8_t code() const { return m_file.read<uint8_t>(m_position + 1).value_or(0); }

    // Null unless the walk stands at a marker that it knows.
    const char* name() const {
        if (prefix() != kMarkerPrefix) {
            return nullptr;
        }
        for (const MarkerName& known : kMarkerNames) {
            if (known.first <= code() && code() <= known.last) {
                return known.name;
            }
        }
        return nullptr;
    }

    bool stepOverSegment() {
        if (code() == APP2) {
            m_iccOffset = static_cast<int32_t>(m_position);
        }
        const auto length = hasLength(code()) ? m_file.read<uint16_t>(m_position + kMarkerSize) : uint16_t{0};
        if (!length) {
            QIM_LOGD("Error, offset >= data size while compute length!");
            return false;
        }
        QIM_LOGD("0x%x%x offset: 0x%x length: %d %s", prefix(), code(), asInt(m_position), *length, name());
        m_position += kMarkerSize + *length;
        return true;
    }

    bool skipStrays(size_t lastPosition) {
        while (name() == nullptr) {
            if (++m_position > lastPosition || !hasRoomForMarker()) {
                return false;
            }
        }
        return true;
    }

    void skipImageData() {
        constexpr std::array<uint8_t, kMarkerSize> kEnd{kMarkerPrefix, EOI};
        const auto rest = m_file.bytes().subspan(m_position);
        m_position += std::search(rest.begin(), rest.end(), kEnd.begin(), kEnd.end()) - rest.begin();
    }

    void reportEnd(size_t markerPosition) const {
        if (m_position == m_file.size()) {
            QIM_LOGD("reach 0xFFD9, parse successfully");
        } else {
            QIM_LOGD("Parse end, 0xFFD9 offset: %d, jpeg size: %d, total file size: %d",
                     asInt(markerPosition), asInt(m_position), asInt(m_file.size()));
        }
    }

    ByteReader m_file;
    int32_t& m_iccOffset;
    size_t m_position = 0;
};

// What stays at the buffer's end when the runs are removed one after the other: each move leaves as many of
// the last bytes as it removed.
std::vector<uint8_t> staleTail(std::span<const uint8_t> bytes, const std::vector<StrayRun>& strays) {
    std::vector<uint8_t> tail;
    for (const StrayRun& run : strays) {
        for (size_t i = 0; i < run.size; ++i) {
            const size_t from = bytes.size() + tail.size() - run.size;
            tail.push_back(from < bytes.size() ? bytes[from] : tail[from - bytes.size()]);
        }
    }
    return tail;
}

// Moves each byte once, however many runs there are, and returns what is left of the file.
std::span<uint8_t> removeStrays(std::span<uint8_t> bytes, const std::vector<StrayRun>& strays) {
    const std::vector<uint8_t> tail = staleTail(bytes, strays);
    auto end = bytes.begin() + strays.front().position;
    for (size_t i = 0; i < strays.size(); ++i) {
        const size_t from = strays[i].position + strays[i].size;
        const size_t to = i + 1 < strays.size() ? strays[i + 1].position : bytes.size();
        end = std::copy(bytes.begin() + from, bytes.begin() + to, end);
    }
    std::copy(tail.begin(), tail.end(), end);
    return bytes.first(bytes.size() - tail.size());
}

}  // namespace

int ExifHelper::readHeaderInfo(const uint8_t* data, int32_t length) {
    if (!canWalk(data, length)) {
        return -1;
    }
    return MarkerWalk({data, static_cast<size_t>(length)}, iccDataOffset).toEndOfImage() ? 0 : -1;
}

int ExifHelper::readAndRepairJPGA(uint8_t* data, int32_t length) {
    if (!canWalk(data, length)) {
        return -1;
    }
    const std::span bytes(data, static_cast<size_t>(length));
    std::vector<StrayRun> strays;
    bool reachedScan = MarkerWalk(bytes, iccDataOffset).toFirstScan(strays);
    if (!strays.empty()) {
        // The segments have moved: a second walk tells where they are now.
        const auto repaired = removeStrays(bytes, strays);
        strays.clear();
        reachedScan = MarkerWalk(repaired, iccDataOffset).toFirstScan(strays);
    }
    return reachedScan ? 0 : -1;
}
