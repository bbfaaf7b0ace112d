// The three ways to an Ultra HDR file, read back by libultrahdr's decoder and by libjpeg.
#include "algo/utils/exif_info.h"
#include "tests/pack/PackTest.h"

namespace qim::test {
namespace {

using namespace std::string_view_literals;
using testing::Each;
using testing::FloatNear;
using testing::Pointwise;

constexpr float kPrecision = 0.001F;

class UltraHdrTest : public PackTest {
protected:
    UltraHdrTest() { erase(QIM_PARAMETER_PACK_MIXED_DATA_SIZE); }

    // With this switch off, JPG_PACK_TYPE_GAINMAP reads a raw SDR and a raw HDR image instead of
    // two finished JPEGs. Tests that pass nv12 or brightHdr() to be packed call it first.
    static void useUncompressedInputs() { ConfigLoader::setInt("ENABLE_QRT3V0_HWENCODE", 0); }

    // Packs, then reads the result back through libultrahdr. A failure is recorded but does not
    // end the test: the caller gets an empty view, whose pixels throw when they are asked for by
    // at().
    UltraHdrView packAndDecode(int32_t type, const Images& inputs) {
        EXPECT_TRUE(pack(type, inputs)) << log;
        const std::optional<UltraHdrView> view = decodeUltraHdr(file());
        EXPECT_TRUE(view) << "libultrahdr does not take the file";
        return view.value_or(UltraHdrView{});
    }

    const host::HostImagePtr nv12 = quarteredSdr(Format_YUV420NV12, ChromaOrder::CbFirst);
};

TEST_F(UltraHdrTest, SingleChannelMetadataHasDefaultsThatTheRequestMayReplace) {
    const auto defaults = packAndDecode(JPG_PACK_TYPE_GAINMAP, {master, gainMap}).metadata;
    EXPECT_THAT(defaults.max_content_boost, Each(FloatNear(4.926108F, kPrecision)));
    EXPECT_NEAR(defaults.hdr_capacity_max, 4.926108F, kPrecision);

    // The other switch does the same.
    useUncompressedInputs();
    // Set after the first switch was turned off, so it alone must be what makes the packer accept
    // JPEGs again.
    ConfigLoader::setInt("ENABLE_QRT4V0_PURE_HWENCODE", 1);
    // Seven floats in the order of the array below: largest boost, smallest boost, gamma, SDR
    // offset, HDR offset, and the smallest and largest capacity.
    setTag(settings, TAMO_FEEDBACK_ULTRA_HDR_METADATA, 8.0F, 0.5F, 2.0F, 0.25F, 0.125F, 1.5F, 6.0F);
    const auto m = packAndDecode(JPG_PACK_TYPE_GAINMAP, {master, gainMap}).metadata;
    // Index 2 is the last channel, so the check also shows that one value from the request reaches
    // beyond the first channel.
    EXPECT_THAT((std::array{m.max_content_boost[2], m.min_content_boost[2], m.gamma[2], m.offset_sdr[2],
                            m.offset_hdr[2], m.hdr_capacity_min, m.hdr_capacity_max}),
                Pointwise(FloatNear(kPrecision), {8.0F, 0.5F, 2.0F, 0.25F, 0.125F, 1.5F, 6.0F}));
}

TEST_F(UltraHdrTest, ThreeChannelsAreBoostedEachByItsOwnFactor) {
    useUncompressedInputs();  // Makes no difference to this type.
    // White is 1 in linear light, so each channel that comes out is the factor itself.
    const auto light = packAndDecode(JPG_PACK_TYPE_TDR, {blobOf(jpegOf({255, 255, 255})), gainMap}).light;
    EXPECT_THAT(light.at(8, 8), Pointwise(FloatNear(0.05F), kThreeChannels.max_content_boost));
}

TEST_F(UltraHdrTest, UnusableMetadataAndJpegsFail) {
    // Six floats are 24 bytes, one float short of the seven that are needed.
    setTag(settings, TAMO_FEEDBACK_ULTRA_HDR_METADATA, std::vector<float>(6, 1));
    expectFailure(JPG_PACK_TYPE_GAINMAP, {master, gainMap}, "ultraHdrMetadata holds 24 bytes instead of 28");

    // This case has to come before the tag is changed: the metadata from the fixture is still
    // good, so the refusal is due to the 100 bytes that are no JPEG.
    expectFailure(JPG_PACK_TYPE_TDR, {blobOf(Bytes(100, 7)), gainMap}, "libultrahdr failed");
    // Has the right size and so passes the length check; it is libultrahdr that refuses the
    // values.
    setTag(settings, QIM_PARAMETER_TDR_GAIN_MAP_METADATA, GainMapMetadata{});
    expectFailure(JPG_PACK_TYPE_TDR, {master, gainMap}, "libultrahdr failed");
    setTag(settings, QIM_PARAMETER_TDR_GAIN_MAP_METADATA, Bytes(71, 1));
    expectFailure(JPG_PACK_TYPE_TDR, {master, gainMap}, "tdrGainMapMetadata holds 71 bytes instead of 72");
    erase(QIM_PARAMETER_TDR_GAIN_MAP_METADATA);
    expectFailure(JPG_PACK_TYPE_TDR, {master, gainMap}, "query tdrGainMapMetadata tag failed");
}

TEST_F(UltraHdrTest, KeepsTheMastersExifWhateverComesBeforeIt) {
    // The smallest Exif block: its signature, a little-endian TIFF header that points to offset 8,
    // and a directory with no entries there. It is full of zeros, which a view made from a plain C
    // string would stop at.
    constexpr auto kExif = "Exif\0\0II*\0\x08\0\0\0\0\0\0\0\0\0"sv;
    const Bytes exif = segmentOf(0xE1, kExif);
    // Each entry goes between the start marker and the Exif segment. The last is no segment but
    // two fill bytes, which JPEG allows in front of any marker.
    for (const Bytes& before : {
             Bytes{},
             segmentOf(0xE0, "JFIF\0\1\1\0\0\1\0\1\0\0"sv),
             segmentOf(0xFE, "a comment"),
             segmentOf(0xED, "Photoshop 3.0\0"sv),
             segmentOf(0xEE, "Adobe\0\x64\0\0\0\0\1"sv),
             Bytes{0xFF, 0xFF},
         }) {
        SCOPED_TRACE(testing::PrintToString(before));
        Bytes jpeg = jpegOf(kRed);
        jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
        // Inserted second at the same offset, so it lands in front of the Exif segment: start
        // marker, `before`, Exif, then the rest.
        jpeg.insert(jpeg.begin() + 2, before.begin(), before.end());
        const host::HostImagePtr input = blobOf(jpeg);

        ASSERT_EQ(packAndDecode(JPG_PACK_TYPE_TDR, {input, gainMap}).exif, Bytes(kExif.begin(), kExif.end()));
        EXPECT_THAT(decodeJpeg(file()).at(0, 0), IsAbout(kRed));
        // The packer must take the Exif data out of a copy and leave the caller's JPEG as it was.
        EXPECT_EQ(contentOf(input), jpeg);
    }
}

TEST_F(UltraHdrTest, EverySdrLayoutKeepsItsColours) {
    useUncompressedInputs();
    for (const host::HostImagePtr& sdr : {nv12, quarteredSdr(Format_YCBCR_420_888, ChromaOrder::CbFirst),
                                          quarteredSdr(Format_YUV420NV21, ChromaOrder::CrFirst),
                                          quarteredSdr(Format_YUV420YV12, ChromaOrder::CrFirst)}) {
        SCOPED_TRACE(sdr->getFormat());
        const UltraHdrView view = packAndDecode(JPG_PACK_TYPE_GAINMAP, {sdr, brightHdr()});
        const Picture<Colour> base = decodeJpeg(file());

        // One point near each outer corner, well inside its quarter, so that neither a swapped
        // chroma order nor a misread plane offset can go unnoticed.
        EXPECT_THAT((std::array{base.at(4, 4), base.at(60, 4), base.at(4, 44), base.at(60, 44)}),
                    ElementsAre(IsAbout(kRed), IsAbout(kGreen), IsAbout(kBlue), IsAbout(kGrey)));
        // The SDR quarter here is mid-grey, but the HDR picture is as bright as SDR white
        // everywhere, so the gain map must lift it to 1.
        EXPECT_THAT(view.light.at(60, 44), Each(FloatNear(1.0F, 0.05F)));
        EXPECT_EQ(view.gainMapWidth, kWidth / 4);
    }
}

TEST_F(UltraHdrTest, AnHdrRowHoldsAWholeNumberOfSamples) {
    useUncompressedInputs();
    struct Case {
        uint32_t stride;
        const char* refusal;  // Null: the pack reads every row from its first sample.
    };
    for (const Case& c :
         {Case{2 * kWidth + 2, nullptr},
          Case{2 * kWidth + 1, "a stride of 129 bytes holds no whole number of 2-byte samples"}}) {
        SCOPED_TRACE(c.stride);
        const host::HostImagePtr hdr = brightHdr(kWidth, kHeight, c.stride);
        if (c.refusal != nullptr) {
            expectFailure(JPG_PACK_TYPE_GAINMAP, {nv12, hdr}, c.refusal);
        } else {
            EXPECT_THAT(packAndDecode(JPG_PACK_TYPE_GAINMAP, {nv12, hdr}).light.at(60, 44),
                        Each(FloatNear(1.0F, 0.05F)));
        }
    }
}

TEST_F(UltraHdrTest, TheExifSegmentIsAsLongAsItsData) {
    useUncompressedInputs();
    const Bytes exif = packAndDecode(JPG_PACK_TYPE_GAINMAP, {nv12, brightHdr()}).exif;

    std::array<uint8_t, kJpegRExifBufferSize> segment{};
    ASSERT_EQ(packageJpegR(segment.data(), kWidth, kHeight, settings), 0);
    // Bytes 2 and 3 hold the segment's length, high byte first. It counts itself but not the
    // marker, hence the 2 added to the decoded data.
    EXPECT_EQ(exif.size() + 2, size_t{segment[2]} << 8 | segment[3]);  // The contents differ in their times.
}

TEST_F(UltraHdrTest, UnusableImagesFail) {
    useUncompressedInputs();
    // Even, so that the refusal cannot be put down to the odd width that another case tries.
    constexpr uint32_t kTooWide = 8194;
    const auto sdr = [](uint32_t width, uint32_t format, uint32_t scanline = 0) {
        return host::makeImage(width, kHeight, format, 0, scanline);
    };
    // The stride is 64 bytes, but a row of 64 two-byte samples needs 128.
    expectFailure(4, {nv12, host::makeImage(kWidth, kHeight, Format_P010, kWidth)},
                  "is no 10-bit 4:2:0 image");
    // Their planes are large enough, but hold something else.
    for (const uint32_t format : {Format_YUV420NV12, Format_Pack_P010, Format_AFBC_YUV_P010, Format_P210}) {
        // Here the stride does suffice, so the format alone must lead to the refusal.
        expectFailure(4, {nv12, host::makeImage(kWidth, kHeight, format, 2 * kWidth)},
                      "is no 10-bit 4:2:0 image");
    }
    expectFailure(4, {nv12, host::makeImageWithoutMemory(kWidth, kHeight, Format_P010)},
                  "is no 10-bit 4:2:0 image");
    expectFailure(4, {master, brightHdr()}, "is no 8-bit 4:2:0 image");
    expectFailure(4, {sdr(kWidth, Format_YUV422NV16), brightHdr()}, "is no 8-bit 4:2:0 image");
    // The luma plane is given 24 rows for a picture 48 high.
    expectFailure(4, {sdr(kWidth, Format_YUV420NV12, kHeight / 2), brightHdr()}, "is no 8-bit 4:2:0 image");
    // From here on each image passes the packer's own checks, and it is libultrahdr that refuses:
    // sizes that differ, an odd width, and too great a width.
    expectFailure(4, {nv12, brightHdr(kWidth / 2)}, "libultrahdr failed");
    expectFailure(4, {sdr(kWidth + 1, Format_YUV420NV12), brightHdr(kWidth + 1)}, "libultrahdr failed");
    expectFailure(4, {sdr(kTooWide, Format_YUV420NV12), brightHdr(kTooWide)}, "libultrahdr failed");
}

}  // namespace
}  // namespace qim::test
