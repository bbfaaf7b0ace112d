// A fuzzer is Fuzzer.cpp and one file that defines these two functions.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <span>
#include <vector>

#include "tests/exif/ExifFixtures.h"

#define QIM_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::qim::test::fuzz::fail(#condition, __FILE_NAME__, __LINE__))

namespace qim::test::fuzz {

using fixture::Bytes;

// The inputs to start from.
std::vector<Bytes> seeds();

// `file` is a copy of the input with no spare room behind it. `choices` reads the same input, taking its
// numbers from the end, so that a plain file makes a good seed.
void run(Bytes file, FuzzedDataProvider& choices);

// Files with every kind of segment that the EXIF functions tell apart.
std::vector<Bytes> jpegSeeds();

bool liesWithin(std::span<const uint8_t> part, std::span<const uint8_t> whole);

[[noreturn]] void fail(const char* condition, const char* file, int line);

}  // namespace qim::test::fuzz
