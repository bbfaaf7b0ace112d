// ReadExifJpegR and writeJpegExif on an arbitrary file.
#include <algorithm>

#include "algo/utils/JpegSegments.h"
#include "algo/utils/exifHelper.h"
#include "algo/utils/exif_info.h"
#include "tests/fuzz/Fuzzer.h"

namespace qim::test::fuzz {
namespace {

void checkLocating(const Bytes& file) {
    uint32_t exifSize = 0;
    uint32_t exifOffset = 0;
    uint32_t iccSize = 0;
    uint32_t iccOffset = 0;
    ReadExifJpegR(file.data(), file.size(), exifSize, exifOffset, iccSize, iccOffset);
    QIM_CHECK(ByteReader(file).holds(exifOffset, exifSize) && ByteReader(file).holds(iccOffset, iccSize));
}

// Its directory, type, count and value need not agree.
ExifInfo anyEntry(FuzzedDataProvider& choices) {
    return {.ifd = choices.ConsumeIntegralInRange<int32_t>(-1, tiff::DIRECTORY_COUNT),
            .tag = choices.ConsumeIntegral<uint16_t>(),
            .type = choices.ConsumeIntegralInRange<uint16_t>(0, tiff::DOUBLE + 1),
            .count = choices.ConsumeIntegral<uint32_t>() >> choices.ConsumeIntegralInRange(0, 31),
            .value = choices.ConsumeBytes<uint8_t>(choices.ConsumeIntegral<uint8_t>())};
}

// Where the segments in front of the image data that are EXIF begin.
std::vector<size_t> exifSegments(const Bytes& file) {
    std::vector<size_t> found;
    const ByteReader reader(file);
    for (auto segment = jpeg::nextSegment(reader, 0); segment;
         segment = jpeg::nextSegment(reader, segment->end())) {
        if (segment->isExif()) {
            found.push_back(segment->begin);
        }
    }
    return found;
}

size_t segmentEnd(const Bytes& file, size_t begin) {
    return begin + jpeg::kMarkerSize + ByteReader(file).read<uint16_t>(begin + jpeg::kMarkerSize).value_or(0);
}

// The new segment stands where the editor found the old one or an APP0 segment, and what was behind that
// stays, but for an Exif segment behind the APP0 segment, whose entries the new one carries.
void checkReplacement(Bytes before, Bytes after, const ExifInfo& written) {
    ExifHelper old;
    old.readFrom(before.data(), static_cast<int32_t>(before.size()));
    const size_t begin = old.getExifDataOffset();
    QIM_CHECK(std::equal(before.begin(), before.begin() + begin, after.begin()));

    ExifHelper exif;
    exif.init(std::span(after).subspan(begin));
    IFDEntry entry;
    QIM_CHECK(exif.readExif({written.ifd, written.tag}, entry) && entry.value == written.value);

    const size_t oldEnd = segmentEnd(before, begin);
    Bytes behind(before.begin() + oldEnd, before.end());
    const std::vector<size_t> exifs = exifSegments(before);
    const auto taken =
        std::find_if(exifs.begin(), exifs.end(), [&](size_t offset) { return offset > begin; });
    if (jpeg::markerAt(ByteReader(before), begin) == jpeg::APP0 && taken != exifs.end()) {
        behind.erase(behind.begin() + static_cast<std::ptrdiff_t>(*taken - oldEnd),
                     behind.begin() + static_cast<std::ptrdiff_t>(segmentEnd(before, *taken) - oldEnd));
    }
    const Bytes rest(after.begin() + begin + jpeg::kMarkerSize + exif.app1Length, after.end());
    // An APP1 segment that the data starts with is kept, unless it is EXIF.
    QIM_CHECK(rest == behind || (begin == 0 && rest == before));
}

}  // namespace

std::vector<Bytes> seeds() {
    return jpegSeeds();
}

void run(Bytes file, FuzzedDataProvider& choices) {
    checkLocating(file);

    const bool addsProfile = choices.ConsumeBool();
    Bytes buffer(file.size() + choices.ConsumeIntegralInRange<size_t>(0, 2047));
    std::copy(file.begin(), file.end(), buffer.begin());
    const Bytes untouched = buffer;
    const ExifInfo make{tiff::IFD0, fixture::kMake, tiff::ASCII, 6, {'Z', 'e', 'n', 'o', 'n', 0}};

    const int length = writeJpegExif(buffer.data(), static_cast<int>(file.size()),
                                     static_cast<int>(buffer.size()), {anyEntry(choices), make}, addsProfile);
    if (length < 0) {
        QIM_CHECK(length == -1 && buffer == untouched);
        return;
    }
    QIM_CHECK(length <= std::ssize(buffer) && (length == 0) == file.empty());
    if (length == 0) {
        return;
    }
    buffer.resize(length);
    QIM_CHECK(exifSegments(buffer).size() == 1);
    if (addsProfile) {
        QIM_CHECK(std::search(buffer.begin(), buffer.end(), EXIF_ICC_INFO.begin(), EXIF_ICC_INFO.end()) !=
                  buffer.end());
    } else {
        checkReplacement(std::move(file), std::move(buffer), make);
    }
}

}  // namespace qim::test::fuzz
