// ExifHelper: finding the segment, reading it, and editing its entries.
#include "algo/utils/exifHelper.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "algo/utils/JpegSegments.h"
#include "algo/utils/exif/DirectoryReader.h"
#include "common/Log.h"

using namespace qim;
using namespace qim::jpeg;
using namespace qim::tiff;

namespace {

// The length field counts its own two bytes but not the marker, so a field of 16 gives a size of
// 18. A field that cannot be read counts as 0, which still yields the marker's size and never 0.
size_t segmentSizeAt(const ByteReader& file, size_t position) {
    return kMarkerSize + file.read<uint16_t>(position + kMarkerSize).value_or(0);
}

// The bytes of `app1` from `offset` to the segment's end.
template <typename Byte>
std::span<Byte> partOf(std::span<Byte> app1, size_t offset) {
    // The end is the smaller of the bytes at hand and the size that the segment claims: 20 bytes
    // whose field says 30 end at 20, not at 32. An offset behind that end is pulled back to it,
    // which gives an empty part instead of an invalid subspan.
    const size_t end = std::min(app1.size(), segmentSizeAt(ByteReader(app1), 0));
    return app1.first(end).subspan(std::min(end, offset));
}

// A segment that is given by its address alone reaches as far as its length field says.
std::span<uint8_t> segmentAt(uint8_t* app1) {
    if (app1 == nullptr) {
        return {};
    }
    // Only the segment's header is read to learn the size, so those bytes must be readable
    // whatever the field then says.
    return {app1, segmentSizeAt(ByteReader({app1, kSegmentHeaderSize}), 0)};
}

// Also of a segment that is cut short.
bool hasExifSignature(std::span<const uint8_t> app1) {
    // The payload is cut at the length field, so a signature that lies behind the segment's stated
    // end does not count.
    return Segment{0, APP1, partOf(app1, kSegmentHeaderSize)}.isExif();
}

// How far the scan moves on from a marker that it does not want. What looks like a marker inside a segment is
// a table's value or belongs to an embedded picture; but a length that leads to no marker is not believed.
size_t stepOver(const ByteReader& file, size_t position, uint8_t code) {
    const size_t size = segmentSizeAt(file, position);
    // The byte right behind the segment must start another marker. A field that leads elsewhere,
    // or out of the file, makes the scan advance by one byte and look again. An APP1 is stepped
    // over by its size without this test.
    const bool isSegment = hasLength(code) && file.read<uint8_t>(position + size) == kMarkerPrefix;
    return code == APP1 || isSegment ? size : 1;
}

// The position of the first APP0 or EXIF segment, or of an APP1 marker that the bytes begin with.
std::optional<size_t> findSegment(std::span<const uint8_t> bytes) {
    const ByteReader file(bytes);
    // The loop has no step of its own: each pass that goes on must move `position` forward, and
    // stepOver gives at least 1. The read at `position + 1` relies on the length tested here.
    for (size_t position = 0; file.holds(position, kMinScanLength);) {
        QIM_LOGI("Gainmap exif 0-1 jpeg %p size %d", bytes.data(), asInt(bytes.size()));
        if (bytes[position] != kMarkerPrefix) {
            ++position;
            continue;
        }
        QIM_LOGI("Gainmap exif 0-2 isJFIF %d offset %d", 0, -1);
        const uint8_t code = bytes[position + 1];
        if (code == EOI) {
            break;
        }
        // An APP1 at position 0 is taken without its signature, because readFrom answers it with a
        // fresh segment and does not read it. Further on, an APP1 needs the signature, since XMP
        // uses the same marker.
        if (code == APP0 || (code == APP1 && (position == 0 || hasExifSignature(bytes.subspan(position))))) {
            return position;
        }
        if (code == APP1) {
            QIM_LOGI("APP1 segment at %zu skipped: it has no Exif signature", position);
        }
        position += stepOver(file, position, code);
    }
    return std::nullopt;
}

}  // namespace

int32_t ExifHelper::readFrom(uint8_t* data, int32_t length) {
    QIM_LOGI("Gainmap exif 0-0 jpeg %p size %d", data, length);
    // This comes before the null test, so a null `data` with length 0 gets a fresh segment and not
    // -1.
    if (length == 0) {
        return startFresh(length);
    }
    if (data == nullptr || length < kMinScanLength) {
        return -1;
    }
    const std::span bytes(data, static_cast<size_t>(length));
    const auto position = findSegment(bytes);
    if (!position) {
        return -1;
    }
    const bool isApp1 = bytes[*position + 1] == APP1;
    if (isApp1 && *position == 0) {
        return startFresh(length);
    }
    const size_t size = segmentSizeAt(ByteReader(bytes), *position);
    // At least one byte must follow the segment: at position 2 with size 18, a file of 20 bytes is
    // refused and one of 21 is accepted. Up to here no member has changed, which is what keeps the
    // model intact on -1.
    if (*position + size >= bytes.size()) {
        return -1;
    }
    exifDataOffset = static_cast<int32_t>(*position);
    if (isApp1) {
        // The span runs on to the end of the file; init cuts it at the length field. The signature
        // was checked by findSegment, so init does not refuse it here.
        init(bytes.subspan(*position));
    } else {
        clearModel();
        init();
    }
    return static_cast<int32_t>(size);
}

int32_t ExifHelper::startFresh(int32_t length) {
    QIM_LOGI("Gainmap exif 1 isJFIF %d offset %d", 0, 0);
    exifDataOffset = 0;
    // Clearing comes first because init makes the directories anew; the other way round, the model
    // would be left without any.
    clearModel();
    init();
    QIM_LOGI("Gainmap exif exifSize %d size %d", kFreshSegmentSize, length);
    return kFreshSegmentSize;
}

void ExifHelper::clearModel() {
    ifds.clear();
    thumbnail.clear();
}

void ExifHelper::init() {
    resetHeader(false);
    app1Length = 0;
    ifd0Offset = kHeaderSize;
}

void ExifHelper::init(std::span<uint8_t> app1) {
    if (!hasExifSignature(app1)) {
        QIM_LOGE("APP1 segment not read: it has no Exif signature");
        return;
    }
    // The old directories must go before resetHeader, since growDirectories leaves existing ones
    // alone and they would keep the byte order of the segment read before.
    clearModel();
    const auto tiff = partOf(app1, kHeaderInSegment);
    // The byte order has to be settled before the IFD0 offset is read, as that number is stored in
    // it. The segment's length field belongs to JPEG and is big-endian in either case.
    resetHeader(needSwapBytes(partOf(app1, 0)));
    app1Length = ByteReader(app1).read<uint16_t>(kMarkerSize).value_or(0);
    ifd0Offset = ByteReader(tiff, byteOrder(bigEndian)).read<uint32_t>(kIfd0OffsetInHeader).value_or(0);
    initIFDs(tiff, ifd0Offset);
    // This comes last because the entries of IFD1 say where the thumbnail lies.
    readThumbnail(app1);
}

void ExifHelper::resetHeader(bool isBigEndian) {
    marker = kMarker;
    exifHeader = kExifHeader;
    tiffHeader = isBigEndian ? kBigEndianHeader : kLittleEndianHeader;
    bigEndian = isBigEndian;
    // New directories copy `bigEndian`, so it is set above before they are made.
    growDirectories(DIRECTORY_COUNT);
}

void ExifHelper::growDirectories(size_t count) {
    if (ifds.size() < count) {
        ifds.resize(count, ImageFileDirectory(bigEndian));
    }
}

bool ExifHelper::needSwapBytes(std::span<const uint8_t> app1) {
    // Only "MM" means big-endian; "II" and anything else is taken as little-endian.
    return ByteReader(app1).matches(kHeaderInSegment, "MM");
}

void ExifHelper::init(uint8_t* app1) {
    init(segmentAt(app1));
}

void ExifHelper::readThumbnail(uint8_t* app1) {
    readThumbnail(std::span<const uint8_t>(segmentAt(app1)));
}

bool ExifHelper::needSwapBytes(uint8_t* app1) {
    return needSwapBytes(std::span<const uint8_t>(segmentAt(app1)));
}

int ExifHelper::currentByteAlign() {
    return 0;
}

char ExifHelper::getByteAlignInfo() {
    // The cast selects the const overload; without it this member would call itself without end.
    // The other pairs of const and non-const members depend on it too.
    return std::as_const(*this).getByteAlignInfo();
}

char ExifHelper::getByteAlignInfo() const {
    return static_cast<char>(tiffHeader[0]);
}

int32_t ExifHelper::getExifDataOffset() {
    return exifDataOffset;
}

int32_t ExifHelper::getICCDataOffset() {
    return std::as_const(*this).getICCDataOffset();
}

int32_t ExifHelper::getICCDataOffset() const {
    return iccDataOffset;
}

void ExifHelper::initIFDs(std::span<uint8_t> tiff, uint32_t firstOffset) {
    if (tiff.data() != nullptr) {
        growDirectories(DIRECTORY_COUNT);
        DirectoryReader(tiff, bigEndian, ifds).readAll(firstOffset);
    }
}

void ExifHelper::initIFDs(uint8_t* tiff, uint8_t* ifd0) {
    if (tiff != nullptr && ifd0 != nullptr) {
        const std::span<uint8_t> bytes = tiffOfSegment(tiff);
        // An IFD0 outside the segment is skipped like one whose offset leads there.
        initIFDs(bytes, static_cast<uint32_t>(offsetIn(bytes, ifd0).value_or(UINT32_MAX)));
    }
}

void ExifHelper::readThumbnail(std::span<const uint8_t> app1) {
    // Both readers below index IFD1 unchecked, and a new object has no directories yet. If neither
    // finds a thumbnail, the one held stays, so init clears it beforehand.
    if (hasDirectory(IFD1)) {
        const ByteReader tiff(partOf(app1, kHeaderInSegment));
        if (!readJpegThumbnail(tiff)) {
            readStrips(tiff);
        }
    }
}

bool ExifHelper::readExif(ExifTag exifTag, IFDEntry& entry) {
    return std::as_const(*this).readExif(exifTag, entry);
}

bool ExifHelper::readExif(ExifTag exifTag, IFDEntry& entry) const {
    // A negative index fails hasDirectory as well, because it turns into a huge unsigned number
    // there.
    const IFDEntry* found = hasDirectory(exifTag.ifd) ? ifds[exifTag.ifd].findEntry(exifTag.tag) : nullptr;
    if (found == nullptr) {
        return false;
    }
    entry = *found;
    return true;
}

int ExifHelper::writeExif(int ifd, uint16_t tag, uint16_t type, uint32_t count, const void* data) {
    if (ifd < 0 || ifd >= DIRECTORY_COUNT) {
        return -1;
    }
    // Growing may move the directories in memory, so it must happen before a pointer to an entry
    // is taken.
    growDirectories(ifd + 1);
    if (IFDEntry* existing = ifds[ifd].findEntry(tag)) {
        return existing->updateValue(type, count, data) ? 0 : -1;
    }
    IFDEntry entry;
    entry.tag = tag;
    // The value is checked before the entry joins the directory, so a refused one leaves no empty
    // entry behind.
    if (!entry.updateValue(type, count, data)) {
        return -1;
    }
    ifds[ifd].entries.push_back(std::move(entry));
    return 0;
}

bool ExifHelper::updateExifOnOriginalJpeg(ExifTag exifTag, uint16_t type, uint32_t count, const void* data) {
    IFDEntry* entry = hasDirectory(exifTag.ifd) ? ifds[exifTag.ifd].findEntry(exifTag.tag) : nullptr;
    const uint64_t size = valueSize(type, count);
    const char* refusal = nullptr;
    // This test has to stay first, as the later ones dereference `entry`. The first reason that
    // applies is the one logged.
    if (entry == nullptr) {
        refusal = "the model has no such entry";
    } else if (isLocationTag(exifTag.tag)) {
        refusal = "its value says where something lies";
    } else if (entry->sourceValue == nullptr) {
        refusal = "its value has no place of its own in the bytes read";
    } else if (size > valueSize(entry->type, entry->count)) {
        refusal = "the new value is larger than the old";
    } else if (size > 0 && data == nullptr) {
        refusal = "no new value is given";
    }
    if (refusal != nullptr) {
        QIM_LOGE("exif tag 0x%04x of directory %d not changed in place: %s", exifTag.tag, exifTag.ifd,
                 refusal);
        return false;
    }
    entry->type = type;
    entry->count = count;
    if (size > 0) {
        // memmove allows `data` to overlap the target, for instance when it points into the same
        // JPEG.
        std::memmove(entry->sourceValue, data, size);
    }
    // `data` arrives in host order, so the bytes are swapped where they now lie, by the order of
    // the directory that holds the entry.
    if (ifds[exifTag.ifd].bigEndian) {
        ByteAlignUtils::swapValue({entry->sourceValue, static_cast<size_t>(size)}, type);
    }
    return true;
}
