// The EXIF editor as the framework's other libraries are compiled against it. A static function that they
// call as a member has the same symbol, so the export list cannot see it, but it takes its arguments from
// the wrong registers. This is checked here at compile time, on every target that the library is built for.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "algo/utils/exifHelper.h"

namespace qim::test {
namespace {

// What the callers call on an object, with the types that they give. A static function, a const member or
// another parameter type does not convert, and the program does not compile.
template <typename Class, typename Function>
using Member = Function Class::*;

template <typename Class, typename Function>
constexpr bool isMember(Member<Class, Function> member) {
    return member != nullptr;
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
