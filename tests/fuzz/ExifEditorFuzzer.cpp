// Reads a file, edits it in the model and in place, writes the segment and reads that back.
#include <algorithm>
#include <unordered_set>

#include "algo/utils/exifHelper.h"
#include "common/OneOf.h"
#include "tests/fuzz/Fuzzer.h"

namespace qim::test::fuzz {
namespace {

using namespace tiff;

// A value that lies over the segment's header or a directory has no place to be changed in.
bool isUnplacedOrWithin(const IFDEntry& entry, std::span<const uint8_t> segment) {
    return entry.sourceValue == nullptr || liesWithin({entry.sourceValue, entry.value.size()}, segment);
}

void checkModel(const ExifHelper& exif, std::span<const uint8_t> segment) {
    size_t held = 0;
    for (const ImageFileDirectory& directory : exif.ifds) {
        for (const IFDEntry& entry : directory.entries) {
            QIM_CHECK(elementSize(entry.type) != 0);
            QIM_CHECK(entry.value.size() == valueSize(entry.type, entry.count));
            QIM_CHECK(isUnplacedOrWithin(entry, segment));
            held += sizeof(entry) + entry.value.size();
        }
    }
    QIM_CHECK(exif.ifds.size() == DIRECTORY_COUNT);
    QIM_CHECK(held <= 6 * segment.size() && exif.thumbnail.size() <= segment.size());
}

// A directory read by itself takes every value from its place.
void checkSources(const std::vector<IFDEntry>& entries, std::span<const uint8_t> segment) {
    for (const IFDEntry& entry : entries) {
        QIM_CHECK(liesWithin({entry.sourceValue, entry.value.size()}, segment));
    }
}

// The tags of each directory.
std::vector<std::vector<uint16_t>> tagsOf(const ExifHelper& exif) {
    std::vector<std::vector<uint16_t>> tags;
    for (const ImageFileDirectory& directory : exif.ifds) {
        tags.emplace_back();
        for (const IFDEntry& entry : directory.entries) {
            tags.back().push_back(entry.tag);
        }
    }
    return tags;
}

// Reads the parts of a segment through their addresses, with a length field that may claim less than the
// segment holds: nothing outside what it claims may be read, and no entry may point there.
void readThroughAddresses(Bytes app1, bool bigEndian, FuzzedDataProvider& choices) {
    if (app1.size() < kHeaderInSegment) {
        return;
    }
    const auto length = choices.ConsumeIntegralInRange<uint16_t>(0, app1.size() - jpeg::kMarkerSize);
    const auto field = toBytes(length);
    std::copy(field.begin(), field.end(), app1.begin() + jpeg::kMarkerSize);
    uint8_t* tiff = app1.data() + kHeaderInSegment;
    const std::span<const uint8_t> claimed(tiff, length - std::min<size_t>(length, kLengthFieldBeforeHeader));
    const auto anyPlace = [&] {
        return tiff + choices.ConsumeIntegralInRange<size_t>(0, app1.size() - kHeaderInSegment);
    };

    ExifHelper exif;
    exif.bigEndian = bigEndian;
    exif.initIFDs(tiff, anyPlace());
    for (const ImageFileDirectory& directory : exif.ifds) {
        for (const IFDEntry& read : directory.entries) {
            QIM_CHECK(isUnplacedOrWithin(read, claimed));
        }
    }
    ImageFileDirectory directory(tiff, anyPlace(), bigEndian);
    checkSources(directory.entries, claimed);
    IFDEntry entry;
    entry.type = choices.ConsumeIntegralInRange<uint16_t>(0, DOUBLE + 1);
    entry.count = choices.ConsumeIntegral<uint16_t>();
    if (directory.readEntryValue(tiff, anyPlace(), entry)) {
        checkSources({entry}, claimed);
    }
}

// What a segment reads as does not depend on what was read before.
void checkReadingAfterAnother(Bytes app1) {
    static const Bytes kAnother = fixture::cameraSegment(ByteOrder::LittleEndian);
    ExifHelper fresh;
    fresh.init(app1.data());
    Bytes another = kAnother;
    ExifHelper reused;
    reused.init(another.data());
    reused.init(app1.data());
    QIM_CHECK(reused.write() == fresh.write());
}

// Where the parts lie that say where things lie in each directory that the segment names, as other readers
// follow them: by a pointer, a second one of a tag too, or by a next offset. They are the entry count, each
// entry but a value that is not a pointer's, and the next offset. Pointers of other types than a LONG are not
// followed, so that it may find less than the editor keeps from edits in place, never more. Tables that
// overlap could name the segment's bytes many times over: it stops at twice them, as the editor does.
std::vector<std::span<const uint8_t>> skeletonOf(std::span<const uint8_t> tiff, bool bigEndian) {
    constexpr size_t kMostDirectories = 256;
    constexpr size_t kMostTimesTheSegment = 2;
    const size_t mostWalked = kMostTimesTheSegment * tiff.size();
    size_t walked = 0;
    constexpr size_t kEntryWithoutValue = kValueFieldInEntry;
    constexpr uint16_t kIfdType = 13;
    const ByteReader reader(tiff, byteOrder(bigEndian));
    std::vector<uint32_t> named{reader.read<uint32_t>(kIfd0OffsetInHeader).value_or(0)};
    std::unordered_set<uint32_t> isNamed(named.begin(), named.end());  // A hostile table names thousands.
    std::vector<std::span<const uint8_t>> parts;
    const auto take = [&](uint64_t offset, size_t size) {
        walked += size;
        if (const auto part = reader.slice(offset, size)) {
            parts.push_back(*part);
        }
        const auto target = reader.read<uint32_t>(offset);
        if (size == sizeof(uint32_t) && target && *target >= kHeaderSize && isNamed.insert(*target).second) {
            named.push_back(*target);
        }
    };
    for (size_t index = 0; index < named.size() && index < kMostDirectories && walked <= mostWalked;
         ++index) {
        const uint32_t offset = named[index];
        const auto count = reader.read<uint16_t>(offset);
        if (offset < kHeaderSize || !count) {
            continue;
        }
        take(offset, kEntryCountSize);
        for (size_t entry = 0;
             entry < *count && reader.holds(entryOffset(offset, entry), kEntrySize) && walked <= mostWalked;
             ++entry) {
            const uint64_t at = entryOffset(offset, entry);
            take(at, kEntryWithoutValue);
            const bool isPointer = isOneOf<uint16_t>(reader.read<uint16_t>(at).value_or(0),
                                                     {EXIF_POINTER, GPS_POINTER, INTEROP_POINTER, SUB_IFDS});
            const bool isLong =
                isOneOf<uint16_t>(reader.read<uint16_t>(at + kTypeInEntry).value_or(0), {LONG, kIfdType});
            if (isPointer && isLong && reader.read<uint32_t>(at + kCountInEntry) == 1) {
                take(at + kValueFieldInEntry, kValueFieldSize);
            }
        }
        take(entryOffset(offset, *count), kNextOffsetSize);
    }
    return parts;
}

bool isSame(const std::vector<std::span<const uint8_t>>& parts, const Bytes& original, const Bytes& file) {
    return std::all_of(parts.begin(), parts.end(), [&](std::span<const uint8_t> part) {
        const auto at = part.data() - original.data();
        return std::equal(part.begin(), part.end(), file.begin() + at);
    });
}

// Returns the entry edited.
ExifTag edit(ExifHelper& exif, FuzzedDataProvider& choices) {
    const auto ifd = choices.ConsumeIntegralInRange<int32_t>(IFD0, GPS_IFD);
    const std::vector<IFDEntry>& entries = exif.ifds[ifd].entries;
    const auto index = choices.ConsumeIntegralInRange<size_t>(0, entries.size());
    const uint16_t tag = index < entries.size() ? entries[index].tag : choices.ConsumeIntegral<uint16_t>();
    const auto type = choices.ConsumeIntegralInRange<uint16_t>(BYTE, DOUBLE);
    // Values that fill a segment are slow, so they are rare.
    const bool isLarge = type == BYTE && choices.ConsumeIntegral<uint8_t>() == 'L';
    const auto count = choices.ConsumeIntegralInRange<uint32_t>(0, isLarge ? UINT16_MAX : 8);
    Bytes value = choices.ConsumeBytes<uint8_t>(std::min<size_t>(valueSize(type, count), 8));
    value.resize(valueSize(type, count));

    if (choices.ConsumeBool()) {
        QIM_CHECK(exif.writeExif(ifd, tag, type, count, value.data()) == 0);
    } else {
        const bool isChanged = exif.updateExifOnOriginalJpeg({ifd, tag}, type, count, value.data());
        QIM_CHECK(!isChanged || !isLocationTag(tag));
    }
    return {ifd, tag};
}

// The thumbnail that is written comes back, unless it is strips whose entries were edited: these may no
// longer describe it.
bool leavesThumbnailAlone(ExifTag edited) {
    return edited.ifd != IFD1 || !isOneOf<uint16_t>(edited.tag, {STRIP_OFFSETS, STRIP_BYTE_COUNTS});
}

bool isReadBackAs(const IFDEntry& written, const IFDEntry& read) {
    return written.tag == read.tag && written.type == read.type && written.count == read.count &&
           std::equal(read.value.begin(), read.value.end(), written.value.begin());
}

void checkWriting(ExifHelper& exif, bool isThumbnailKept) {
    Bytes segment = exif.write();
    if (segment.empty()) {
        return;
    }
    ExifHelper reread;
    reread.init(segment);
    QIM_CHECK(reread.app1Length + jpeg::kMarkerSize == segment.size() && reread.bigEndian == exif.bigEndian);
    QIM_CHECK(!isThumbnailKept || exif.thumbnail.size() < jpeg::kMarkerSize ||
              reread.thumbnail == exif.thumbnail);
    for (size_t ifd = 0; ifd < DIRECTORY_COUNT; ++ifd) {
        const std::vector<IFDEntry>& written = exif.ifds[ifd].entries;
        const std::vector<IFDEntry>& read = reread.ifds[ifd].entries;
        QIM_CHECK(std::equal(written.begin(), written.end(), read.begin(), read.end(), isReadBackAs));
    }
}

}  // namespace

// Segments whose directories other readers follow, but this one does not read: behind a second pointer, and
// behind IFD1.
std::vector<Bytes> seeds() {
    std::vector<Bytes> files = jpegSeeds();
    for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
        fixture::TiffBuilder b(order);
        const auto orientation = b.entry(fixture::kOrientation, SHORT, b.numbers<uint16_t>({6}));
        const uint32_t ifd2 = b.addDirectory({orientation});
        const uint32_t ifd1 = b.addDirectory({orientation}, ifd2);
        const uint32_t first = b.addDirectory({orientation});
        const uint32_t second = b.addDirectory({orientation});
        const uint32_t ifd0 =
            b.addDirectory({b.longEntry(EXIF_POINTER, first), b.longEntry(EXIF_POINTER, second),
                            b.entry(fixture::kMake, ASCII, fixture::text("Acme Optics"))},
                           ifd1);
        files.push_back(fixture::jpegWith({b.app1(ifd0)}));
    }
    return files;
}

void run(Bytes file, FuzzedDataProvider& choices) {
    const Bytes original = file;
    ExifHelper().init(file);

    ExifHelper exif;
    const int32_t size = exif.readFrom(file.data(), static_cast<int32_t>(file.size()));
    QIM_CHECK(file == original);
    if (size < 0) {
        QIM_CHECK(exif.ifds.empty() && exif.getExifDataOffset() == -1);
        return;
    }
    const size_t begin = exif.getExifDataOffset();
    const size_t end = begin == 0 && size == ExifHelper::kFreshSegmentSize ? 0 : begin + size;
    QIM_CHECK(end == 0 || end < file.size());
    checkModel(exif, std::span(file).subspan(begin, end - begin));
    const bool isExif = end != 0 && file[begin + 1] == jpeg::APP1;
    if (isExif) {
        const Bytes app1(file.begin() + begin, file.begin() + end);
        checkReadingAfterAnother(app1);
        readThroughAddresses(app1, exif.bigEndian, choices);
    }

    const size_t tiffBegin = std::min(end, begin + kHeaderInSegment);
    const auto skeleton = skeletonOf(
        isExif ? std::span(original).subspan(tiffBegin, end - tiffBegin) : std::span<const uint8_t>(),
        exif.bigEndian);
    const auto tagsRead = tagsOf(exif);
    bool isThumbnailKept = true;
    for (int edits = choices.ConsumeIntegralInRange(0, 7); edits > 0; --edits) {
        const ExifTag edited = edit(exif, choices);
        isThumbnailKept = leavesThumbnailAlone(edited) && isThumbnailKept;
    }
    QIM_CHECK(std::equal(file.begin(), file.begin() + begin, original.begin()));
    QIM_CHECK(std::equal(file.begin() + end, file.end(), original.begin() + end));
    // Edits in place change values alone, and none that says where something lies. The segment is read where
    // it was found: in a hostile file, a length before it that leads to no marker is not believed, but may
    // lead to one that an edit writes.
    ExifHelper reread;
    if (isExif) {
        reread.init(std::span(file).subspan(begin));
    } else {
        reread.init();
    }
    QIM_CHECK(tagsOf(reread) == tagsRead);
    QIM_CHECK(isSame(skeleton, original, file));
    checkWriting(exif, isThumbnailKept);
}

}  // namespace qim::test::fuzz
