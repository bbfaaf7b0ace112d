// Short ways to fill an ExifHelper and to look into it.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "algo/utils/exifHelper.h"
#include "tests/exif/ExifFixtures.h"

namespace qim::test::fixture {

inline const auto kByteOrders = testing::Values(ByteOrder::LittleEndian, ByteOrder::BigEndian);

inline std::string byteOrderName(const testing::TestParamInfo<ByteOrder>& info) {
    return info.param == ByteOrder::BigEndian ? "BigEndian" : "LittleEndian";
}

// A file that holds `app1`, and the model read from it.
struct OpenedFile {
    explicit OpenedFile(const Bytes& app1) : bytes(jpegWith({app1})) {
        EXPECT_EQ(exif.readFrom(bytes.data(), static_cast<int32_t>(bytes.size())), std::ssize(app1));
    }

    // Empty for a missing entry.
    template <typename T>
    std::vector<T> value(int32_t ifd, uint16_t tag) const {
        IFDEntry entry;
        exif.readExif({ifd, tag}, entry);
        std::vector<T> elements(entry.value.size() / sizeof(T));
        std::copy_n(entry.value.begin(), elements.size() * sizeof(T),
                    reinterpret_cast<uint8_t*>(elements.data()));
        return elements;
    }

    std::vector<uint16_t> tags(int32_t ifd) const {
        std::vector<uint16_t> found;
        for (const IFDEntry& entry : exif.ifds.at(ifd).entries) {
            found.push_back(entry.tag);
        }
        return found;
    }

    Bytes bytes;
    ExifHelper exif;
};

}  // namespace qim::test::fixture
