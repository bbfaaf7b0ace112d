// The demo's photo, as three other programs see it.
#include "examples/capture/Photo.h"

#include <unistd.h>

#include <fstream>

#include "examples/capture/Scene.h"
#include "tests/exif/OtherReaders.h"
#include "tests/pack/PackTest.h"

namespace qim::test {
namespace {

using PhotoTest = EntranceTest;

struct Spot {
    const char* name;
    uint32_t x;
    uint32_t y;
};

constexpr Spot kSun{"sun", 960, 192};
constexpr Spot kSky{"sky", 64, 32};
constexpr Spot kMeadow{"meadow", 380, 520};
constexpr Spot kHull{"hull", 464, 780};
constexpr Spot kSail{"sail", 500, 700};

template <typename Pixel>
Pixel pixelAt(const Picture<Pixel>& picture, const Spot& spot) {
    return picture.at(spot.x, spot.y);
}

// Compares the decoded light at a spot with what the scene's own light function gives there. The
// allowance is a share of the strongest channel: 25 % for the sun and 8 % elsewhere. The sun is
// told by its address, so the caller must pass kSun itself and not a copy.
void expectTheScenesLight(const UltraHdrView& view, const Spot& spot) {
    constexpr float kPixelSize = demo::kSceneWidth / demo::kPhotoWidth;
    const demo::Light drawn =
        demo::lightAt(static_cast<float>(spot.x) * kPixelSize, static_cast<float>(spot.y) * kPixelSize);
    // A gain map with one channel brings back the brightness, but not a tint that the SDR image has lost.
    const float tolerance = (&spot == &kSun ? 0.25F : 0.08F) * std::max({drawn.r, drawn.g, drawn.b});
    EXPECT_THAT(pixelAt(view.light, spot),
                testing::Pointwise(testing::FloatNear(tolerance), {drawn.r, drawn.g, drawn.b}))
        << spot.name;
}

TEST_F(PhotoTest, IsAnUltraHdrFileWithTheExposureValues) {
    const std::string path = testing::TempDir() + "qim_photo_" + std::to_string(getpid()) + ".jpg";
    ASSERT_TRUE(demo::takePhoto(*manager, path));
    std::ifstream stream(path, std::ios::binary);
    const Bytes file(std::istreambuf_iterator<char>(stream), {});
    // Removed before the checks, so that a failed assertion below leaves no file behind.
    std::remove(path.c_str());

    const Picture<Colour> base = decodeJpeg(file);
    ASSERT_EQ(base.width, demo::kPhotoWidth);
    // The sun is clipped to plain white in the SDR image; its extra brightness can only come from
    // the gain map, which the loop below checks.
    EXPECT_THAT(pixelAt(base, kSun), IsAbout(Colour{255, 255, 255}));
    EXPECT_THAT(pixelAt(base, kMeadow), IsAbout(Colour{111, 162, 69}));
    EXPECT_THAT(pixelAt(base, kHull), IsAbout(Colour{206, 48, 39}));

    const std::optional<UltraHdrView> hdr = decodeUltraHdr(file);
    ASSERT_TRUE(hdr);
    // Pointers keep each constant's address, which the choice of tolerance depends on.
    for (const Spot* spot : {&kSun, &kSky, &kMeadow, &kHull, &kSail}) {
        expectTheScenesLight(*hdr, *spot);
    }

    // With -s3, ExifTool prints bare values, one to a line. The last one counts two images: the
    // base and its gain map.
    EXPECT_EQ(
        fixture::runExifTool("-q -q -s3 -ExposureTime -ISO -FNumber -FocalLength -NumberOfImages", file),
        "1/500\n100\n1.8\n6.5 mm\n2\n");
    const std::string second = fixture::runExifTool("-q -q -b -MPImage2", file);
    EXPECT_EQ(decodeJpeg(Bytes(second.begin(), second.end())).width, demo::kPhotoWidth / 4);
}

}  // namespace
}  // namespace qim::test
