// The EXIF editor as the framework's other libraries are compiled against it. Neither a static function
// that they call as a member nor a field that sits elsewhere changes a symbol, so the export list cannot see
// them: the first takes its arguments from the wrong registers, the second lets the editor write past the
// callers' objects. Both are checked here at compile time, on every target that the library is built for.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "algo/utils/exifHelper.h"

namespace qim::test {
namespace {

// The fields that the callers' declarations list, in their order.
struct CallersExifTag {
    int32_t ifd;
    uint16_t tag;
};

struct CallersIFDEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    std::vector<uint8_t> value;
    uint8_t* sourceValue;
};

struct CallersImageFileDirectory {
    std::vector<CallersIFDEntry> entries;
    bool bigEndian;
};

struct CallersExifHelper {
    std::array<uint8_t, 2> marker;
    std::array<uint8_t, 6> exifHeader;
    std::array<uint8_t, 8> tiffHeader;
    uint16_t app1Length;
    bool bigEndian;
    uint32_t ifd0Offset;
    std::vector<CallersImageFileDirectory> ifds;
    int32_t exifDataOffset;
    int32_t iccDataOffset;
    std::vector<uint8_t> thumbnail;
};

// offsetof needs a standard layout, which also rules out hidden fields such as a table of virtual functions.
#define QIM_EXPECT_CALLERS_SIZE(Ours)                                                                 \
    static_assert(sizeof(Ours) == sizeof(Callers##Ours) && alignof(Ours) == alignof(Callers##Ours) && \
                      std::is_standard_layout_v<Ours>,                                                \
                  #Ours " is not of the size that callers set aside for it")

#define QIM_EXPECT_FIELD_AT_CALLERS_PLACE(Ours, field) \
    static_assert(offsetof(Ours, field) == offsetof(Callers##Ours, field), #Ours "::" #field " has moved")

QIM_EXPECT_CALLERS_SIZE(ExifTag);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ExifTag, ifd);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ExifTag, tag);

QIM_EXPECT_CALLERS_SIZE(IFDEntry);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(IFDEntry, tag);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(IFDEntry, type);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(IFDEntry, count);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(IFDEntry, value);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(IFDEntry, sourceValue);

QIM_EXPECT_CALLERS_SIZE(ImageFileDirectory);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ImageFileDirectory, entries);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ImageFileDirectory, bigEndian);

QIM_EXPECT_CALLERS_SIZE(ExifHelper);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ExifHelper, marker);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ExifHelper, exifHeader);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ExifHelper, tiffHeader);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ExifHelper, app1Length);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ExifHelper, bigEndian);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ExifHelper, ifd0Offset);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ExifHelper, ifds);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ExifHelper, exifDataOffset);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ExifHelper, iccDataOffset);
QIM_EXPECT_FIELD_AT_CALLERS_PLACE(ExifHelper, thumbnail);

// What the callers call on an object, with the types that they give. A static function, a const member or
// another parameter type does not convert, and the program does not compile.
template <typename Class, typename Function>
using Member = Function Class::*;

// Compiles only for an argument that converts.
template <typename Class, typename Function>
constexpr bool isMember(Member<Class, Function> /*member*/) {
    return true;
}

constexpr Member<ExifHelper, int32_t(uint8_t*, int32_t)> kReadFrom = &ExifHelper::readFrom;
constexpr Member<ExifHelper, bool(uint8_t*)> kNeedSwapBytes = &ExifHelper::needSwapBytes;
constexpr Member<ByteAlignUtils, void(uint8_t*, size_t)> kSwapBytes = &ByteAlignUtils::swapBytes;
constexpr Member<ExifHelper, void(uint8_t*, uint8_t*)> kInitIFDs = &ExifHelper::initIFDs;
constexpr Member<ImageFileDirectory, bool(uint8_t*, uint8_t*, IFDEntry&)> kReadEntryValue =
    &ImageFileDirectory::readEntryValue;

static_assert(isMember<ExifHelper, void()>(&ExifHelper::init));
static_assert(isMember<ExifHelper, void(uint8_t*)>(&ExifHelper::init));
static_assert(isMember<ExifHelper, void(uint8_t*)>(&ExifHelper::readThumbnail));
static_assert(isMember<ExifHelper, bool(ExifTag, IFDEntry&)>(&ExifHelper::readExif));
static_assert(
    isMember<ExifHelper, int(int, uint16_t, uint16_t, uint32_t, const void*)>(&ExifHelper::writeExif));
static_assert(isMember<ExifHelper, bool(ExifTag, uint16_t, uint32_t, const void*)>(
    &ExifHelper::updateExifOnOriginalJpeg));
static_assert(isMember<ExifHelper, std::vector<uint8_t>()>(&ExifHelper::write));
static_assert(isMember<ExifHelper, int(const uint8_t*, int32_t)>(&ExifHelper::readHeaderInfo));
static_assert(isMember<ExifHelper, int(uint8_t*, int32_t)>(&ExifHelper::readAndRepairJPGA));
static_assert(isMember<ExifHelper, int()>(&ExifHelper::currentByteAlign));
static_assert(isMember<ExifHelper, char()>(&ExifHelper::getByteAlignInfo));
static_assert(isMember<ExifHelper, int32_t()>(&ExifHelper::getExifDataOffset));
static_assert(isMember<ExifHelper, int32_t()>(&ExifHelper::getICCDataOffset));
static_assert(isMember<ImageFileDirectory, IFDEntry*(uint16_t)>(&ImageFileDirectory::findEntry));
static_assert(isMember<IFDEntry, bool(uint16_t, uint32_t, const void*)>(&IFDEntry::updateValue));
static_assert(isMember<ByteAlignUtils, void(uint8_t*)>(&ByteAlignUtils::swapRationalBytes));
static_assert(std::is_constructible_v<ImageFileDirectory, bool>);
static_assert(std::is_constructible_v<ImageFileDirectory, uint8_t*, uint8_t*, bool>);

// An APP1 segment with a TIFF header and an empty IFD0.
std::vector<uint8_t> segmentOfOrder(ByteOrder order) {
    constexpr std::array<uint8_t, tiff::kHeaderInSegment> kHead{0xFF, 0xE1, 0, 22, 'E', 'x', 'i', 'f', 0, 0};
    const auto& header = order == ByteOrder::BigEndian ? tiff::kBigEndianHeader : tiff::kLittleEndianHeader;
    std::vector<uint8_t> app1(kHead.size() + header.size() + tiff::kEntryCountSize + tiff::kNextOffsetSize);
    std::copy(kHead.begin(), kHead.end(), app1.begin());
    std::copy(header.begin(), header.end(), app1.begin() + kHead.size());
    return app1;
}

TEST(ExifInterface, MembersAreCalledOnAnObject) {
    ExifHelper exif;
    for (const ByteOrder order : {ByteOrder::BigEndian, ByteOrder::LittleEndian}) {
        std::vector<uint8_t> app1 = segmentOfOrder(order);
        EXPECT_EQ((exif.*kNeedSwapBytes)(app1.data()), order == ByteOrder::BigEndian);
        std::vector<uint8_t> file = app1;
        file.insert(file.begin(), {jpeg::kMarkerPrefix, jpeg::SOI});
        file.resize(file.size() + jpeg::kMinScanLength);
        EXPECT_EQ((exif.*kReadFrom)(file.data(), static_cast<int32_t>(file.size())), std::ssize(app1));
        EXPECT_EQ(exif.bigEndian, order == ByteOrder::BigEndian);
    }
    ByteAlignUtils utils;
    std::vector<uint8_t> number{1, 2, 3, 4};
    (utils.*kSwapBytes)(number.data(), number.size());
    EXPECT_EQ(number, (std::vector<uint8_t>{4, 3, 2, 1}));
}

TEST(ExifInterface, PartsOfASegmentAreReadThroughTheirAddresses) {
    std::vector<uint8_t> app1 = segmentOfOrder(ByteOrder::LittleEndian);
    uint8_t* tiff = app1.data() + tiff::kHeaderInSegment;
    ExifHelper exif;
    (exif.*kInitIFDs)(tiff, tiff + tiff::kHeaderSize);
    EXPECT_EQ(exif.ifds.size(), tiff::DIRECTORY_COUNT);

    ImageFileDirectory directory(tiff, tiff + tiff::kHeaderSize, false);
    IFDEntry entry;
    entry.type = tiff::BYTE;
    entry.count = 2;
    // Any four bytes of the segment can be taken as a value field, here those of the header's 42.
    EXPECT_TRUE((directory.*kReadEntryValue)(tiff, tiff + 2, entry));
    EXPECT_EQ(entry.value, (std::vector<uint8_t>{42, 0}));
    EXPECT_EQ(entry.sourceValue, tiff + 2);
}

}  // namespace
}  // namespace qim::test
