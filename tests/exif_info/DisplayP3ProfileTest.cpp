/*
 * Checks the Display P3 profile embedded in EXIF_ICC_INFO by opening it with Little CMS. The tests
 * go from the outside in: first the segment's framing and the profile's header, then the white
 * point and its adaptation matrix, and last the colours that a whole transform from sRGB gives.
 */
#include <gmock/gmock.h>
#include <lcms2.h>

#include <array>
#include <memory>
#include <string>

#include "algo/utils/exif_info.h"

namespace qim::test {
namespace {

using namespace std::string_literals;
using testing::DoubleNear;
using testing::Pointwise;

using Profile = std::unique_ptr<void, decltype(&cmsCloseProfile)>;
using Colour = std::array<double, 3>;

// The profile follows the marker (2 bytes), the length (2), the name with its terminator (12) and
// the chunk's number and count (2).
constexpr size_t kProfileOffset = 18;
constexpr size_t kProfileSize = 548;

Profile displayP3() {
    return {cmsOpenProfileFromMem(&EXIF_ICC_INFO[kProfileOffset], kProfileSize), cmsCloseProfile};
}

Colour xyzTag(const Profile& profile, cmsTagSignature tag) {
    const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), tag));
    // The tag's data belongs to the profile, so the numbers are copied out. A missing tag gives
    // zeros, which then fail the comparison.
    return xyz != nullptr ? Colour{xyz->X, xyz->Y, xyz->Z} : Colour{};
}

TEST(DisplayP3Profile, IsAVersion4DisplayProfileInOneSegment) {
    // The length 0x0234 is 564, that is 548 for the profile and 16 for the header without its
    // marker. The last four bytes are the profile's own size field, 0x0224 or 548.
    EXPECT_EQ(std::string(&EXIF_ICC_INFO[0], &EXIF_ICC_INFO[kProfileOffset + 4]),
              "\xFF\xE2\x02\x34ICC_PROFILE\0\1\1\0\0\x02\x24"s);

    const Profile profile = displayP3();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(cmsGetEncodedICCversion(profile.get()) >> 24, 4u);
    EXPECT_EQ(cmsGetDeviceClass(profile.get()), cmsSigDisplayClass);
    EXPECT_EQ(cmsGetColorSpace(profile.get()), cmsSigRgbData);
    EXPECT_EQ(cmsGetPCS(profile.get()), cmsSigXYZData);
    ASSERT_EQ(cmsGetTagCount(profile.get()), 10);
    for (int i = 0; i < 10; ++i) {
        // Reading a tag parses it, so a broken entry in the tag table shows up here.
        EXPECT_NE(cmsReadTag(profile.get(), cmsGetTagSignature(profile.get(), i)), nullptr) << "tag " << i;
    }
    std::array<char, 32> name{};
    cmsGetProfileInfoASCII(profile.get(), cmsInfoDescription, "en", "US", name.data(), name.size());
    EXPECT_STREQ(name.data(), "Display P3");
}

TEST(DisplayP3Profile, AdaptsItsD65WhiteToD50) {
    const Profile profile = displayP3();
    const Colour white = xyzTag(profile, cmsSigMediaWhitePointTag);
    EXPECT_THAT(white, Pointwise(DoubleNear(1e-4), {0.95046, 1.0, 1.08906}));

    const auto* matrix = static_cast<const double*>(cmsReadTag(profile.get(), cmsSigChromaticAdaptationTag));
    ASSERT_NE(matrix, nullptr);
    Colour adapted{};
    for (size_t i = 0; i < 9; ++i) {
        // The matrix is stored by rows: element 5 is row 1, column 2, and adds matrix[5] *
        // white[2] to adapted[1].
        adapted[i / 3] += matrix[i] * white[i % 3];
    }
    EXPECT_THAT(adapted, Pointwise(DoubleNear(1e-4), {cmsD50X, cmsD50Y, cmsD50Z}));
}

// The pure colours' values are those of CSS Color 4's conversion. Greys keep theirs, since the curve is the
// same.
TEST(DisplayP3Profile, TakesSrgbColoursToTheirPublishedValues) {
    const Profile srgb(cmsCreate_sRGBProfile(), cmsCloseProfile);
    // The Display P3 profile is a temporary that closes at the end of this statement. Little CMS
    // allows that once the transform has been created.
    const std::unique_ptr<void, decltype(&cmsDeleteTransform)> transform(
        cmsCreateTransform(srgb.get(), TYPE_RGB_DBL, displayP3().get(), TYPE_RGB_DBL,
                           INTENT_RELATIVE_COLORIMETRIC, 0),
        cmsDeleteTransform);
    ASSERT_NE(transform, nullptr);

    const std::pair<Colour, Colour> cases[] = {
        {{1, 0, 0}, {0.9175, 0.2003, 0.1386}}, {{0, 1, 0}, {0.4584, 0.9853, 0.2983}},
        {{0, 0, 1}, {0, 0, 0.9596}},           {{1, 1, 1}, {1, 1, 1}},
        {{0.5, 0.5, 0.5}, {0.5, 0.5, 0.5}},    {{0.02, 0.02, 0.02}, {0.02, 0.02, 0.02}},
    };
    for (const auto& [colour, expected] : cases) {
        Colour converted{};
        cmsDoTransform(transform.get(), colour.data(), converted.data(), 1);
        EXPECT_THAT(converted, Pointwise(DoubleNear(5e-4), expected));
    }
}

}  // namespace
}  // namespace qim::test
