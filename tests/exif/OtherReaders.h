// What other programs read in a file. libexif has an ExifTag of its own, so its headers stay out of the
// tests.
#pragma once

#include <map>
#include <string>

#include "tests/exif/ExifFixtures.h"

namespace qim::test::fixture {

struct LibExifView {
    std::map<std::string, std::string> values;  // By tag name, as libexif prints them.
    Bytes thumbnail;
};

LibExifView readWithLibExif(const Bytes& file);

// What ExifTool prints. The test fails if it cannot be run.
std::string runExifTool(const std::string& options, const Bytes& file);

}  // namespace qim::test::fixture
