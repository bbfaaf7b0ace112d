// Both marker walks; the repair is held against the plain, quadratic way of doing it.
#include <algorithm>

#include "algo/utils/exifHelper.h"
#include "tests/fuzz/Fuzzer.h"

namespace qim::test::fuzz {
namespace {

using namespace jpeg;

constexpr size_t kLargestSlowRepair = 1024;

bool isKnown(uint8_t code) {
    return (code >= 0xC0 && code <= 0xEF && code != 0xDC && code != 0xDE && code != 0xDF) || code == 0xFE;
}

// Moves the rest of the buffer over each run of strays, and starts again.
bool repairSlowly(Bytes& file) {
    size_t end = file.size();
    for (size_t position = 0, strays = 0; position + kMarkerSize <= end;) {
        const uint8_t code = file[position + 1];
        if (file[position] != kMarkerPrefix || !isKnown(code)) {
            ++position;
            ++strays;
        } else if (code == SOS) {
            return true;
        } else if (strays > 0) {
            std::copy(file.begin() + position, file.end(), file.begin() + position - strays);
            end -= strays;
            position = strays = 0;
        } else {
            const size_t length = ByteReader(file).read<uint16_t>(position + kMarkerSize).value_or(0);
            position += kMarkerSize + (hasLength(code) ? std::max(length, kLengthSize) : 0);
        }
    }
    return false;
}

void checkProfileOffset(const ExifHelper& exif, const Bytes& file) {
    const int32_t offset = exif.getICCDataOffset();
    QIM_CHECK(offset == -1 || ByteReader(file).matches(offset, "\xFF\xE2"));
}

}  // namespace

std::vector<Bytes> seeds() {
    return jpegSeeds();
}

void run(Bytes file, FuzzedDataProvider&) {
    const auto length = static_cast<int32_t>(file.size());
    ExifHelper walker;
    walker.readHeaderInfo(file.data(), length);
    checkProfileOffset(walker, file);

    Bytes expected = file;
    ExifHelper repairer;
    const bool isRepaired = repairer.readAndRepairJPGA(file.data(), length) == 0;
    if (isRepaired) {
        checkProfileOffset(repairer, file);
    }
    if (length >= 5 && file.size() <= kLargestSlowRepair && expected[0] == kMarkerPrefix) {
        QIM_CHECK(repairSlowly(expected) == isRepaired);
        QIM_CHECK(!isRepaired || file == expected);
    }
}

}  // namespace qim::test::fuzz
