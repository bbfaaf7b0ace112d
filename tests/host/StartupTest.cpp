/*
 * Checks that properties from a file can already be read while the program's own globals are being
 * initialised, ahead of main.
 */
#include <gtest/gtest.h>

#include "common/StringProperty.h"

namespace qim {
namespace {

const int32_t readAtLoad = property_get_int32("test.early", -1);

TEST(Startup, ReadsThePropertyFileBeforeMain) {
    EXPECT_EQ(readAtLoad, 16);
    // Only the first = separates name and value.
    EXPECT_EQ(getStringProperty("test.text", ""), "a=b c");
    EXPECT_EQ(getStringProperty("# test.comment", "unset"), "unset");
    EXPECT_TRUE(property_get_bool("test.last", false));
}

}  // namespace
}  // namespace qim
