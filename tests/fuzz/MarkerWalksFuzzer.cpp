// Both marker walks; the repair is held against the plain, quadratic way of doing it.
#include <algorithm>

#include "algo/utils/exifHelper.h"
#include "tests/fuzz/Fuzzer.h"

namespace qim::test::fuzz {
namespace {

using namespace jpeg;

// repairSlowly starts again from the front after each run of strays, so its cost grows with the
// square of the size. Longer inputs go through both walks but are not compared with it.
constexpr size_t kLargestSlowRepair = 1024;

// Other codes count as strays, among them 00 and FF. In FF FF D8 the first byte is passed over as
// one stray, and the marker is found at position 1.
bool isKnown(uint8_t code) {
    return (code >= 0xC0 && code <= 0xEF && code != 0xDC && code != 0xDE && code != 0xDF) || code == 0xFE;
}

enum class Repair { DONE, FAILED, REFUSED };

// Moves the rest of the buffer over each run of strays, and starts again. A length shorter than its own field
// refuses the file.
Repair repairSlowly(Bytes& file) {
    // The vector keeps its size and only `end` moves in, so the bytes behind `end` are leftovers
    // of the copy. run() compares them too.
    size_t end = file.size();
    for (size_t position = 0, strays = 0; position + kMarkerSize <= end;) {
        const uint8_t code = file[position + 1];
        if (file[position] != kMarkerPrefix || !isKnown(code)) {
            ++position;
            ++strays;
        } else if (code == SOS) {
            // SOS is tested ahead of the strays, so a run directly in front of it stays where it
            // is.
            return Repair::DONE;
        } else if (strays > 0) {
            std::copy(file.begin() + position, file.end(), file.begin() + position - strays);
            end -= strays;
            position = strays = 0;
        } else if (!hasLength(code)) {
            position += kMarkerSize;
        } else if (const auto length =
                       ByteReader(std::span(file).first(end)).read<uint16_t>(position + kMarkerSize);
                   !length) {
            return Repair::FAILED;
        } else if (*length < kLengthSize) {
            return Repair::REFUSED;
        } else {
            // The length counts its own field but not the marker.
            position += kMarkerSize + *length;
        }
    }
    return Repair::FAILED;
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

    const Bytes original = file;
    ExifHelper repairer;
    const bool isRepaired = repairer.readAndRepairJPGA(file.data(), length) == 0;
    if (isRepaired) {
        checkProfileOffset(repairer, file);
    }
    if (length >= 5 && file.size() <= kLargestSlowRepair && original[0] == kMarkerPrefix) {
        Bytes expected = original;
        const Repair repair = repairSlowly(expected);
        QIM_CHECK((repair == Repair::DONE) == isRepaired);
        QIM_CHECK(!isRepaired || file == expected);
        // Only a refusal has to leave the bytes alone; after FAILED the content is not compared.
        QIM_CHECK(repair != Repair::REFUSED || file == original);
    }
}

}  // namespace qim::test::fuzz
