// The configuration, the packing library, and the line between a pack that failed and one that was not due.
#include <dlfcn.h>

#include <cstring>

#include "algo/utils/JpgPackUtil.h"
#include "common/Log.h"
#include "tests/pack/PackTest.h"

namespace qim::test {
namespace {

using PackFaultsTest = PackTest;

// Hides the tag for as long as the object lives, so a test that stops half-way still gives the tag
// back. A copy's destructor would give it back too early, so build each object in place.
class HiddenTag {
public:
    explicit HiddenTag(VendorTagUtils::tagId tag) : m_tag(tag) { host::hideTag(tag); }
    ~HiddenTag() { host::hideTag(m_tag, false); }

private:
    const VendorTagUtils::tagId m_tag;
};

// Reasons for not being due: no type, an unknown type (15), an AIGC switch of 2 or none at all, a
// gain-map switch of 0 or a hidden tag. Each pack clears the log first, so the "no jpgPack" line
// belongs to type 15.
TEST_F(PackFaultsTest, NothingToPackIsASuccess) {
    expectNothingPacked(JPG_PACK_TYPE_NONE, {master, yuv});
    expectNothingPacked(15, {master, yuv});
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_DEBUG, "no jpgPack"));

    setTag(settings, TAMO_CONTROL_AIGC_ENABLE, 2);
    expectNothingPacked(JPG_PACK_TYPE_AIGC_STUDIO, {master, yuv});
    erase(TAMO_CONTROL_AIGC_ENABLE);
    expectNothingPacked(JPG_PACK_TYPE_AIGC_STUDIO_FRONT, {master, yuv});

    setTag(settings, TAMO_FEEDBACK_QRT_GAINMAP, 0);
    expectNothingPacked(JPG_PACK_TYPE_GAINMAP, {master, gainMap, yuv});
    setTag(settings, TAMO_FEEDBACK_QRT_GAINMAP, 1);
    // The value 1 is stored before the tag is hidden, so it is the hidden tag and not the value
    // that stops the pack.
    const HiddenTag hidden(TAMO_FEEDBACK_QRT_GAINMAP);
    expectNothingPacked(JPG_PACK_TYPE_GAINMAP_BOKEH, {master, gainMap, yuv});
}

// `appSettings` configures the node and `settings` travels with the request. The first pack writes
// no type, so the configured switch of 1 has to choose one, which shows in the stream key of the
// mixed data.
TEST_F(PackFaultsTest, TheGainMapSwitchChoosesType4AndFindsItsEntryPointLater) {
    erase(TAMO_FEEDBACK_QRT_GAINMAP);  // In a request, no value means on.
    setTag(appSettings, TAMO_FEEDBACK_QRT_GAINMAP, 1);
    ASSERT_TRUE(pack({master, gainMap, yuv})) << log;
    EXPECT_TRUE(streamsOf(file()).contains(host::STREAM_ULTRA_HDR_EXTRA));

    // A configuration that says nothing keeps the type.
    reset();
    // reset() leaves `appSettings` alone, so clearing the configuration takes a new object.
    appSettings = host::makeMetadata();
    ASSERT_TRUE(pack({master, gainMap, yuv}));
    EXPECT_TRUE(decodeUltraHdr(file()));

    reset();
    setTag(appSettings, TAMO_FEEDBACK_QRT_GAINMAP, 2);
    expectNothingPacked(JPG_PACK_TYPE_NONE, {master, gainMap, yuv});
}

TEST_F(PackFaultsTest, TagsThatTheFrameworkLacksCostNoPhoto) {
    // The fixture's constructor has already stored a mixed-data size of 100. With the tag hidden
    // that size is not found, and the file is the main JPEG byte for byte.
    const HiddenTag hidden[] = {HiddenTag(QIM_PARAMETER_PACK_MIXED_DATA_SIZE),
                                HiddenTag(TAMO_CAPABILITY_CAPTURE_ENCODE_SIZE)};
    ASSERT_TRUE(pack(JPG_PACK_TYPE_DOCUMENT, {master, yuv}));
    EXPECT_EQ(file(), contentOf(master));
    EXPECT_THAT(log.messages(QIM_LOG_LEVEL_ERROR),
                testing::IsSupersetOf(
                    {"query packMixedDataSize tag failed", "query capture.encode_size tag failed"}));
}

TEST_F(PackFaultsTest, WithoutTheLibraryThePacksThatAreDueFail) {
    // Packs that are not due succeed under the wrong root as well, which shows that they do
    // without the library.
    const std::filesystem::path root = host::deviceRoot();
    host::setDeviceRoot(root / "nowhere");
    expectNothingPacked(JPG_PACK_TYPE_NONE, {master, yuv});
    erase(TAMO_CONTROL_AIGC_ENABLE);
    expectNothingPacked(JPG_PACK_TYPE_AIGC_STUDIO, {master, yuv});

    expectFailure(JPG_PACK_TYPE_DOCUMENT, {master, yuv}, "the packing library is missing");
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_ERROR, "dlopen libtamo.gub.algo.common.so failed"));
    setTag(appSettings, TAMO_FEEDBACK_QRT_GAINMAP, 1);
    expectFailure(JPG_PACK_TYPE_NONE, {master, gainMap, yuv}, "the packing library is missing");

    // A failed open is not final: once the root is back, the next pack finds the library.
    host::setDeviceRoot(root);
    EXPECT_TRUE(pack(JPG_PACK_TYPE_DOCUMENT, {master, yuv}));
}

TEST_F(PackFaultsTest, OpeningTheLibraryAgainLeaksNoHandle) {
    const std::string path = host::resolveDevicePath(kPackLibraryPath);
    {
        // The inner scope destroys `util` before the check below. dlopen counts references, so one
        // handle left open would keep the library loaded.
        JpgPackUtil util;
        void* handle = util.openAlgo();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(util.openAlgo(), handle);
        util.init(appSettings);
    }
    // RTLD_NOLOAD loads nothing: it gives a handle if the library is still in the process, and
    // null otherwise.
    EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(PackFaultsTest, AMissingEntryPointFailsOnlyThePacksThatCallIt) {
    // The library under this root exports packDocmentJpegs_qim alone, so opening it works and
    // looking up the other entry points fails.
    host::setDeviceRoot(QIM_FAULTY_DEVICE_ROOT);
    expectFailure(JPG_PACK_TYPE_WATERMARK_TEXT, {master, yuv}, "dlsym failed, packWatermarkJpegs");
    expectFailure(JPG_PACK_TYPE_TDR, {master, gainMap, yuv}, "dlsym failed, packQrtJpegs_qim&packSpecial");

    // Without a mixed-data size these two packs call no entry point of the library, and the same
    // root no longer matters.
    erase(QIM_PARAMETER_PACK_MIXED_DATA_SIZE);
    EXPECT_TRUE(pack(JPG_PACK_TYPE_WATERMARK_TEXT, {master, yuv}));
    EXPECT_TRUE(pack(JPG_PACK_TYPE_TDR, {master, gainMap}));
}

TEST_F(PackFaultsTest, AReturnedSizeMustLieWithinTheRoom) {
    host::setDeviceRoot(QIM_FAULTY_DEVICE_ROOT);
    // The last 8 bytes of the output are the trailer, so 16384 - 8 = 16376 is the largest size
    // that may be returned, and 16377 is the first that is too large.
    constexpr int32_t kRoom = kOutputCapacity - 8;
    for (const int32_t returned : {-1, 0, kRoom + 1}) {
        reset();
        // The library returns the first four bytes of the mixed data, so writing a number there
        // chooses its result.
        std::memcpy(yuv->bytes().data(), &returned, sizeof(returned));
        expectFailure(JPG_PACK_TYPE_DOCUMENT, {master, yuv},
                      "the packer returned " + std::to_string(returned));
    }
    std::memcpy(yuv->bytes().data(), &kRoom, sizeof(kRoom));
    EXPECT_TRUE(pack(JPG_PACK_TYPE_DOCUMENT, {master, yuv}));
}

TEST_F(PackFaultsTest, TheRoomEndsWhereTheTrailerBegins) {
    // Checks a limit from both sides: with `room` + 7 bytes the trailer leaves one byte too few,
    // with `room` + 8 the pack just fits.
    const auto expectNeeds = [this](uint32_t room, int32_t type, const Images& inputs) {
        outputs = {blobOf({}, room + 7)};
        expectFailure(type, inputs, "no room");
        outputs = {blobOf({}, room + 8)};
        EXPECT_TRUE(pack(type, inputs)) << log;
    };
    expectNeeds(claimedSize(master) + kMixedSize + kPackOverhead, JPG_PACK_TYPE_AIGC_NIGHT, {master, yuv});

    erase(QIM_PARAMETER_PACK_MIXED_DATA_SIZE);
    expectNeeds(claimedSize(master), JPG_PACK_TYPE_REFOCUS, {master, yuv, sub1});
    setTag(settings, TAMO_CONTROL_QRT_VERSION, 2);
    expectNeeds(claimedSize(master) + claimedSize(gainMap) + 42, JPG_PACK_TYPE_GAINMAP, {master, gainMap});

    outputs = {blobOf({}, kOutputCapacity)};
    // The size of an Ultra HDR image is not a sum of its inputs' sizes, so a pack into a large
    // output measures it first. It must be read before expectNeeds() replaces `outputs`.
    ASSERT_TRUE(pack(JPG_PACK_TYPE_TDR, {master, gainMap}));
    const uint32_t ultraHdrSize = file().size();
    expectNeeds(ultraHdrSize, JPG_PACK_TYPE_TDR, {master, gainMap});
    setTag(settings, QIM_PARAMETER_PACK_MIXED_DATA_SIZE, kMixedSize);
    expectNeeds(ultraHdrSize + kMixedSize + kPackOverhead, JPG_PACK_TYPE_TDR, {master, gainMap, yuv});
}

TEST_F(PackFaultsTest, MixedDataMayFillItsBufferButNotBeNegative) {
    setTag(settings, QIM_PARAMETER_PACK_MIXED_DATA_SIZE, -1);
    expectFailure(JPG_PACK_TYPE_DOCUMENT, {master, yuv}, "the mixed data claims -1 bytes");
    expectFailure(JPG_PACK_TYPE_TDR, {master, gainMap, yuv}, "the mixed data claims -1 bytes");

    // The whole buffer is the upper limit, and a size equal to it is accepted.
    setTag(settings, QIM_PARAMETER_PACK_MIXED_DATA_SIZE, asInt(yuv->bytes().size()));
    EXPECT_TRUE(pack(JPG_PACK_TYPE_DOCUMENT, {master, yuv}));
}

TEST_F(PackFaultsTest, RequestsThatCannotBePackedFail) {
    expectFailure(JPG_PACK_TYPE_AIGC_STUDIO, {master, sub1, yuv}, "I/O stream is nullptr!");
    expectFailure(JPG_PACK_TYPE_TDR_BOKEH, {master, yuv, sub1, gainMap}, "inBufferList is not 5");
    expectFailure(JPG_PACK_TYPE_AIGC_NIGHT, {blobOf({}), yuv}, "the main JPEG claims 0 bytes");
    expectFailure(JPG_PACK_TYPE_AIGC_NIGHT, {host::makeImageWithoutMemory(4096, 1, Format_Jpeg), yuv},
                  "its buffer holds 0");

    // The third image is a JPEG where mixed data of 100 bytes calls for a YUV image. With a size
    // of 0 the same three inputs would pack.
    setTag(settings, TAMO_CONTROL_QRT_VERSION, 2);
    expectFailure(JPG_PACK_TYPE_GAINMAP, {master, gainMap, sub1}, "I/O stream is nullptr!");
    // A missing version reads as 0, which is refused instead of falling back to another version.
    erase(TAMO_CONTROL_QRT_VERSION);
    expectFailure(JPG_PACK_TYPE_GAINMAP, {master, gainMap, yuv}, "unknown gain-map version 0");
}

}  // namespace
}  // namespace qim::test
