// The EXIF editor as the framework's other libraries are compiled against it. A static function that they
// call as a member has the same symbol, so the export list cannot see it, but it takes its arguments from
// the wrong registers. This is checked here at compile time, on every target that the library is built for.
#include <gmock/gmock.h>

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

// An APP1 segment with a TIFF header and an empty IFD0.
std::vector<uint8_t> segmentOfOrder(ByteOrder order) {
    std::vector<uint8_t> app1{0xFF, 0xE1, 0, 22, 'E', 'x', 'i', 'f', 0, 0};
    const auto& header = order == ByteOrder::BigEndian ? tiff::kBigEndianHeader : tiff::kLittleEndianHeader;
    app1.insert(app1.end(), header.begin(), header.end());
    app1.resize(app1.size() + tiff::kEntryCountSize + tiff::kNextOffsetSize);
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

}  // namespace
}  // namespace qim::test
