/*
 * Checks how the text of a property is read as a number, a flag or a string, and where the default
 * or the size limit applies.
 */
#include <gtest/gtest.h>

#include <optional>

#include "common/StringProperty.h"

namespace qim {
namespace {

constexpr const char* kName = "test.property";

TEST(Properties, WhatCannotBeParsedGivesTheDefault) {
    // None of the texts parses to 7, so a 7 can only be the default.
    constexpr int32_t kDefault = 7;
    const struct {
        const char* text;
        int32_t number;
        std::optional<bool> flag;
    } cases[] = {
        {"1", 1, true},           {"0", 0, false},
        {"-12", -12, {}},         {"0x1f", 31, {}},
        {"true", kDefault, true}, {"off", kDefault, false},
        {"12abc", kDefault, {}},  {"2147483648", kDefault, {}},
        {nullptr, kDefault, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        ASSERT_EQ(property_set(kName, row.text), 0);
        EXPECT_EQ(property_get_int32(kName, kDefault), row.number);
        // An empty flag means that the text is no boolean, so either default has to come back as
        // given.
        EXPECT_EQ(property_get_bool(kName, true), row.flag.value_or(true));
        EXPECT_EQ(property_get_bool(kName, false), row.flag.value_or(false));
    }
}

TEST(Properties, NothingOverrunsTheCallersBuffer) {
    // PROPERTY_VALUE_MAX counts the terminating zero, so the longest text has one character less.
    // A longer default is cut to that length, which substr(1) has as well.
    const std::string longest(PROPERTY_VALUE_MAX - 1, 'a');
    const std::string tooLong(PROPERTY_VALUE_MAX, 'b');

    EXPECT_EQ(property_set(kName, longest.c_str()), 0);
    EXPECT_NE(property_set(kName, tooLong.c_str()), 0);

    EXPECT_EQ(getStringProperty(kName, nullptr), longest);
    EXPECT_EQ(getStringProperty("test.unset", tooLong.c_str()), tooLong.substr(1));
}

}  // namespace
}  // namespace qim
