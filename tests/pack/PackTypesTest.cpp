// Which images each pack type takes, and the file that it makes of them.
#include "common/Log.h"
#include "common/OneOf.h"
#include "tests/pack/PackTest.h"

namespace qim::test {
namespace {

using namespace host;

// Another image with the same layout and bytes.
HostImagePtr copyOf(const HostImagePtr& image) {
    // Takes over stride and scanline too, so both buffers have the same size and the copy, which
    // covers the trailer as well, fits.
    HostImagePtr copy = makeImage(image->getWidth(), image->getHeight(), image->getFormat(),
                                  image->getStride(0), image->getScanline(0));
    std::copy(image->bytes().begin(), image->bytes().end(), copy->bytes().begin());
    return copy;
}

// A blob in part of another image's memory, as when the framework gives out parts of one allocation.
class MemoryWindow final : public ImageBuffer {
public:
    // Shares ownership of the whole image, which keeps the memory alive while the window exists.
    // `offset` + `size` must lie within that image; nothing here checks it.
    MemoryWindow(HostImagePtr whole, uint32_t offset, uint32_t size)
        : m_whole(std::move(whole)), m_offset(offset), m_size(size) {}

    uint32_t getHeight() const override { return 1; }
    // Looks like any blob: one row, as wide as the window has bytes, so that its trailer is taken
    // to be in the window's last 8 bytes.
    uint32_t getWidth() const override { return m_size; }
    uint32_t getFormat() const override { return Format_Jpeg; }
    // Descriptor, file descriptor index and handle are those of the whole image. What sets a
    // window apart is its plane address and its size.
    std::shared_ptr<BufferDesc> getBufferDesc() const override { return m_whole->getBufferDesc(); }
    void setBufferDesc(const std::shared_ptr<BufferDesc>& desc) override { m_whole->setBufferDesc(desc); }
    int32_t getFdIndex() const override { return m_whole->getFdIndex(); }
    const NativeHandle* getNativeHandle() const override { return m_whole->getNativeHandle(); }
    bool loadFromFile(const char* /*devicePath*/) override { return false; }
    void notifyNoLock() override { m_whole->notifyNoLock(); }
    // Locks go to the whole image, so using a window and its image in one pack locks that image
    // twice, and each lock needs its own unlock.
    void lock(const char* user, bool flag) override { m_whole->lock(user, flag); }
    void unlock(const char* user, bool flag) override { m_whole->unlock(user, flag); }
    uint8_t* getPlaneAddr(uint32_t plane) const override {
        uint8_t* start = m_whole->getPlaneAddr(plane);
        // Null is passed on before the offset is added; otherwise an image without memory would
        // seem to have an address.
        return plane == 0 && start != nullptr ? start + m_offset : nullptr;
    }
    uint32_t getStride(uint32_t plane) const override { return plane == 0 ? m_size : 0; }
    uint32_t getScanline(uint32_t plane) const override { return plane == 0 ? 1 : 0; }
    void setIntParam(int32_t value) override { m_whole->setIntParam(value); }
    void transferTo(const ImagePtr& /*destination*/, int /*flag*/) override {}

private:
    const HostImagePtr m_whole;
    const uint32_t m_offset;
    const uint32_t m_size;
};

// One pack and what its file must hold. `attached` maps each stream key to the image whose content
// is expected under it; left empty, it means that the file has no streams.
struct Case {
    int32_t type;
    Images inputs;
    std::map<uint32_t, HostImagePtr> attached;
};

// Adds a table with one working set of inputs for each of the types 1 to 14, so that a test can
// put them all through the same change.
class PackTypesTest : public PackTest {
protected:
    // Every case's photo is the red one.
    void expectPacked(const Case& c) {
        // A failed pack ends this function but not the test that called it, so later cases still
        // run.
        SCOPED_TRACE(testing::Message() << "type " << c.type << " with " << c.inputs.size() << " inputs");
        ASSERT_TRUE(pack(c.type, c.inputs)) << log;
        EXPECT_THAT(decodeJpeg(file()).at(0, 0), IsAbout(kRed));
        Streams expected;
        for (const auto& [key, image] : c.attached) {
            expected[key] = contentOf(image);
        }
        // Whole maps are compared, so a stream too many fails as surely as one that is missing or
        // altered.
        EXPECT_EQ(streamsOf(file()), expected);
    }

    void expectPacked(const std::vector<Case>& cases) {
        // Nothing is reset between cases. Settings made before the call hold for the whole list,
        // and after it `outputs` has the file of the last case.
        for (const Case& c : cases) {
            expectPacked(c);
        }
    }

    // The log holds lines with these levels and beginnings, in this order.
    void expectLines(std::initializer_list<std::pair<QIM_LOG_LEVEL, std::string_view>> expected) {
        // One pass over the log: `next` moves on when its line is found, and other lines may stand
        // between. A line that comes too early is passed over, so a wrong order leaves `next`
        // short of the end.
        const auto* next = expected.begin();
        for (const LogCapture::Line& line : log.lines()) {
            if (next != expected.end() && line.level == next->first &&
                line.message.starts_with(next->second)) {
                ++next;
            }
        }
        // The message is built only when the check fails, and so `next` is not read when it is at
        // the end.
        EXPECT_EQ(next, expected.end()) << "missing: " << next->second << "\n" << log;
    }

    // Bokeh packs take five images in this order. The gain map has no entry in the streams below,
    // as it becomes part of the Ultra HDR image.
    const Images bokehInputs = {master, yuv, sub1, gainMap, sub2};
    const std::map<uint32_t, HostImagePtr> bokehStreams = {
        {STREAM_SUB_IMAGE_1, sub1}, {STREAM_SUB_IMAGE_2, sub2}, {STREAM_ULTRA_HDR_DEPTH, yuv}};

    // Members are initialised in order of declaration, so this table must stay below `bokehInputs`
    // and `bokehStreams`, which it copies.
    const std::vector<Case> everyType = {
        {1, {master, yuv, sub1}, {{STREAM_SUB_IMAGE_1, sub1}, {STREAM_REFOCUS_DEPTH, yuv}}},
        {2, {master, yuv}, {{STREAM_DOCUMENT, yuv}}},
        {3, {master, yuv}, {{STREAM_WATERMARK_TEXT, yuv}}},
        {4, {master, gainMap, yuv}, {{STREAM_ULTRA_HDR_EXTRA, yuv}}},
        {5, {master, sub1, yuv}, {{STREAM_SUB_IMAGE_1, sub1}, {STREAM_STAR_AR, yuv}}},
        {6, {master, yuv}, {{STREAM_WATERMARK_FRAME, yuv}}},
        {7, {master, yuv}, {{STREAM_AIGC_PORTRAIT, yuv}}},
        {8, {master, yuv}, {{STREAM_AIGC_NIGHT, yuv}}},
        {9, {master, yuv}, {{STREAM_AIGC_STUDIO, yuv}}},
        {10, {master, yuv}, {{STREAM_AIGC_STUDIO_FRONT, yuv}}},
        {11, {master, yuv}, {{STREAM_DEGLARE, yuv}}},
        {12, bokehInputs, bokehStreams},
        {13, {master, gainMap, yuv}, {{STREAM_ULTRA_HDR_EXTRA, yuv}}},
        {14, bokehInputs, bokehStreams},
    };
};

TEST_F(PackTypesTest, EveryTypeMakesAPhotoWithItsSideDataAndItsTags) {
    for (const Case& c : everyType) {
        SCOPED_TRACE(c.type);
        // Needed in each round: the size that type 3 reports would otherwise still be in the
        // settings when type 4 is expected to report none.
        reset();
        expectPacked(c);

        const std::vector<int32_t> none;
        const std::vector<int32_t> size{asInt(file().size())};
        // Type 5 reports two numbers, the size of the whole file and that of the sub-image's JPEG.
        const std::vector<int32_t> starAR{size[0], asInt(claimedSize(sub1))};
        EXPECT_EQ(getTag<int32_t>(settings, TAMO_CAPABILITY_CAPTURE_ENCODE_SIZE),
                  isOneOf(c.type, {2, 3, 6, 11}) ? size : none);
        EXPECT_EQ(getTag<int32_t>(settings, TAMO_FEEDBACK_STAR_AR_PARAMETERS), c.type == 5 ? starAR : none);
        // The streams say nothing about the gain map, so the four types that take one are checked
        // by decoding the file as Ultra HDR.
        EXPECT_EQ(decodeUltraHdr(file()).has_value(), isOneOf(c.type, {4, 12, 13, 14}));
    }
}

TEST_F(PackTypesTest, EveryTypeWritesOnlyTheFirstOfTwoOutputs) {
    for (const Case& c : everyType) {
        reset();
        // A second output is logged as an error, yet the pack goes ahead with the first and
        // succeeds.
        outputs.push_back(blobOf({}));
        expectPacked(c);
        EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_ERROR, "output buffer size(2)")) << c.type;
        EXPECT_EQ(outputs[1]->lockCount(), 0U);
    }
}

TEST_F(PackTypesTest, EveryTypeFailsWhenAnImageIsMissingOrClaimsTooMuch) {
    for (const Case& c : everyType) {
        // First no image at all, then the first one alone. Every case has at least two inputs, so
        // neither count is enough.
        for (size_t count = 0; count < 2; ++count) {
            reset();
            expectFailure(c.type, Images(c.inputs.begin(), c.inputs.begin() + count),
                          "I/O stream is nullptr!");
        }
        for (size_t position = 0; position < c.inputs.size(); ++position) {
            SCOPED_TRACE(position);
            Images inputs = c.inputs;
            inputs[position] = nullptr;
            reset();
            expectFailure(c.type, inputs, "I/O stream is nullptr!");

            reset();
            inputs[position] = c.inputs[position];
            // A YUV image has no trailer to claim a size, so the setting is made one byte larger
            // than its buffer instead.
            if (inputs[position] == yuv) {
                setTag(settings, QIM_PARAMETER_PACK_MIXED_DATA_SIZE, asInt(yuv->bytes().size() + 1));
            } else {
                // The claim goes into a fresh blob, because the fixture's images are shared by all
                // the cases and a false size would stay in them.
                inputs[position] = blobOf(contentOf(inputs[position]));
                // In a buffer of 4096 bytes, 4088 lie before the trailer, and the claim is 4089.
                claimSize(inputs[position], inputs[position]->bytes().size() - 7);  // One into the trailer.
            }
            expectFailure(c.type, inputs, "bytes, and its buffer holds");
        }
    }
}

TEST_F(PackTypesTest, EveryTypeFailsWithoutAnOutputThatHoldsThePhoto) {
    for (const Case& c : everyType) {
        // No reset is needed between these packs, as each must fail and leave no reported size
        // behind.
        outputs = {};
        expectFailure(c.type, c.inputs, "I/O stream is nullptr!");
        outputs = {nullptr};
        expectFailure(c.type, c.inputs, "I/O stream is nullptr!");
        // The first output has room for the main JPEG and the trailer, but not for what these
        // types add. The second is shorter than a trailer, and the third has no memory.
        for (const HostImagePtr& output :
             {blobOf(Bytes(1), claimedSize(master) + 8), makeImage(4, 1, Format_Jpeg),
              makeImageWithoutMemory(kOutputCapacity, 1, Format_Jpeg)}) {
            outputs = {output};
            expectFailure(c.type, c.inputs, "no room");
        }
    }
}

// Type 1 takes the later of two sub-images and type 2 the last image of each format, while type 3
// takes the first. Type 5 attaches a YUV image when it is the third of three inputs, but not when
// there are four. Type 12 with three inputs packs like a plain Ultra HDR photo.
TEST_F(PackTypesTest, ChoosesImagesByFormatAndPosition) {
    expectPacked({
        {1, {master, sub2, yuv, otherYuv, sub1}, {{STREAM_SUB_IMAGE_1, sub1}, {STREAM_REFOCUS_DEPTH, yuv}}},
        {2, {otherYuv, sub1, yuv, master}, {{STREAM_DOCUMENT, yuv}}},
        {3, {master, sub1, yuv, otherYuv}, {{STREAM_WATERMARK_TEXT, yuv}}},
        {5, {master, sub1}, {{STREAM_SUB_IMAGE_1, sub1}}},
        {5, {master, sub1, yuv, otherYuv}, {{STREAM_SUB_IMAGE_1, sub1}}},
        {9, {yuv, master}, {{STREAM_AIGC_STUDIO, yuv}}},
        {12, {master, gainMap, yuv}, {{STREAM_ULTRA_HDR_EXTRA, yuv}}},
    });
    reset();
    // Type 1 needs the main JPEG in front: the same kinds of image fail when the YUV image comes
    // first.
    expectFailure(1, {yuv, master, sub1}, "bokeh jpgPack I/O stream is nullptr!");
}

TEST_F(PackTypesTest, WatermarkTakesASecondYuvImageForItsJpeg) {
    // The second YUV image gets the red JPEG and a trailer that claims its size. That the photo
    // comes out red shows that it was used, although a real JPEG, the green `sub1`, was there too.
    const Bytes jpeg = contentOf(master);
    std::copy(jpeg.begin(), jpeg.end(), otherYuv->bytes().begin());
    claimSize(otherYuv, jpeg.size());
    expectPacked({6, {yuv, otherYuv, sub1}, {{STREAM_WATERMARK_FRAME, yuv}}});
    EXPECT_TRUE(log.contains("more than 1 yuv and 1 jpg input"));

    expectPacked({6, {master, yuv}, {{STREAM_WATERMARK_FRAME, yuv}}});
    // The log was cleared by the second pack, so this looks at the usual pair of inputs alone.
    EXPECT_FALSE(log.contains("more than 1 yuv and 1 jpg input"));
}

// Each forced value works on one bokeh type: 4 turns type 12 into a plain Ultra HDR pack and 13
// does so for type 14, while the other type keeps its streams. The YUV image then appears under
// the extra key and not as depth.
TEST_F(PackTypesTest, AForcedTypeLeavesOutTheSubImages) {
    setTag(settings, TAMO_PARAMETER_FORCE_PACK_TYPE, 4);
    expectPacked({{12, bokehInputs, {{STREAM_ULTRA_HDR_EXTRA, yuv}}}, {14, bokehInputs, bokehStreams}});
    setTag(settings, TAMO_PARAMETER_FORCE_PACK_TYPE, 13);
    expectPacked({{14, bokehInputs, {{STREAM_ULTRA_HDR_EXTRA, yuv}}}, {12, bokehInputs, bokehStreams}});
}

TEST_F(PackTypesTest, WithoutMixedDataMostTypesDeliverThePhotoAlone) {
    for (const Case& c : everyType) {
        SCOPED_TRACE(c.type);
        reset();
        erase(QIM_PARAMETER_PACK_MIXED_DATA_SIZE);
        ASSERT_TRUE(pack(c.type, c.inputs)) << log;
        // These five types copy the main JPEG byte for byte. The four Ultra HDR types still build
        // a new image from two JPEGs, but attach no stream to it.
        EXPECT_EQ(file() == contentOf(master), isOneOf(c.type, {1, 2, 3, 6, 11}));
        // These still go to the packing library, with the second JPEG or with no bytes of mixed data.
        EXPECT_EQ(streamsOf(file()).size(), isOneOf(c.type, {5, 7, 8, 9, 10}) ? 1U : 0U);
    }
}

// The sole image that such a pack reads is the main JPEG, so writing over any of the inputs, even
// the main JPEG itself, must still give the right photo.
TEST_F(PackTypesTest, WithoutMixedDataTheTypesThatCopyTheMainJpegPackIntoAnyOfTheirInputs) {
    for (const Case& c : everyType) {
        for (size_t position = 0; position < c.inputs.size() && isOneOf(c.type, {1, 2, 3, 6, 11});
             ++position) {
            SCOPED_TRACE(testing::Message() << "type " << c.type << " into input " << position);
            reset();
            setTag(settings, QIM_PARAMETER_PACK_MIXED_DATA_SIZE, 0);
            Images inputs = c.inputs;
            // The copy is overwritten in place of the fixture's image, and `master` stays intact
            // for the comparison.
            inputs[position] = copyOf(inputs[position]);
            outputs = {inputs[position]};

            // Records the failure and goes on, so that one bad position does not hide the others.
            if (!pack(c.type, inputs)) {
                ADD_FAILURE() << log;
                continue;
            }
            // Reads the output directly, as file() would return just the first 100 bytes when the
            // output is a YUV image.
            const std::span<const uint8_t> output = outputs[0]->bytes();
            EXPECT_EQ(claimedSize(outputs[0]), claimedSize(master));
            EXPECT_EQ(Bytes(output.begin(), output.begin() + claimedSize(master)), contentOf(master));
        }
    }
}

TEST_F(PackTypesTest, Version2PutsTheGainMapBehindTheMasterWhereverTheWatermarkStands) {
    setTag(settings, TAMO_CONTROL_QRT_VERSION, 2);
    const std::map<uint32_t, HostImagePtr> both{{0x00030001, gainMap}, {STREAM_GAIN_MAP_WATERMARK, yuv}};
    expectPacked({
        {4, {yuv, master, gainMap}, both},
        {4, {master, yuv, gainMap}, both},
        {4, {master, gainMap, yuv}, both},
        {12, bokehInputs, bokehStreams},  // Always version 4.
    });

    // With no mixed data a third image is ignored, even a JPEG, and the file is the same as with
    // two.
    setTag(settings, QIM_PARAMETER_PACK_MIXED_DATA_SIZE, 0);
    expectPacked({{4, {master, gainMap, sub1}, {{0x00030001, gainMap}}},
                  {4, {master, gainMap}, {{0x00030001, gainMap}}}});
    // The gain map adds 42 bytes besides its own JPEG.
    EXPECT_EQ(file().size(), claimedSize(master) + claimedSize(gainMap) + 42);
}

// Whether sharing is allowed depends on the version and on the mixed data as well as on the type,
// so each row fixes all three.
TEST_F(PackTypesTest, AnOutputMayBeAnInputOnlyIfItIsReadBeforeTheOutputIsWritten) {
    struct Aliased {
        Case pack;
        int32_t version;
        int32_t mixedDataSize;
        size_t output;               // The position of the input that is also the output.
        std::string_view refusedAs;  // Empty: the pack succeeds.
    };
    for (const Aliased& c : {
             // Put behind a copy of the master, or behind the Ultra HDR image.
             Aliased{{4, {master, gainMap}, {}}, 2, 0, 1, "gain map"},
             Aliased{{12, bokehInputs, {}}, 4, kMixedSize, 2, "sub-image"},
             Aliased{{13, {master, gainMap, yuv}, {}}, 3, kMixedSize, 2, "mixed data"},
             // The packing library may copy the master into the output before it reads the others.
             Aliased{{4, {master, gainMap, yuv}, {}}, 2, kMixedSize, 1, "gain map"},
             Aliased{{1, {master, yuv, sub1}, {}}, 2, kMixedSize, 2, "sub-image"},
             Aliased{{7, {master, yuv}, {}}, 2, kMixedSize, 1, "mixed data"},
             // The master is read whole before anything is written.
             Aliased{{4, {master, gainMap}, {{0x00030001, gainMap}}}, 2, 0, 0, ""},
             Aliased{{4, {master, gainMap, yuv}, {{STREAM_ULTRA_HDR_EXTRA, yuv}}}, 3, kMixedSize, 0, ""},
         }) {
        reset();
        setTag(settings, TAMO_CONTROL_QRT_VERSION, c.version);
        setTag(settings, QIM_PARAMETER_PACK_MIXED_DATA_SIZE, c.mixedDataSize);
        Images inputs = c.pack.inputs;
        // The replacement is a blob in every case. A YUV image is reduced to its first 100 bytes,
        // which are then the blob's claimed content.
        inputs[c.output] = blobOf(contentOf(inputs[c.output]), kOutputCapacity);  // With room for the photo.
        outputs = {inputs[c.output]};
        if (c.refusedAs.empty()) {
            // The expected streams come from the fixture's own images, which the pack cannot have
            // overwritten.
            expectPacked({c.pack.type, inputs, c.pack.attached});
            continue;
        }
        expectRefusal(c.pack.type, inputs, outputs[0], "the output is also the " + std::string(c.refusedAs));
    }
}

TEST_F(PackTypesTest, AnOutputThatOverlapsAnInputInPartIsRefusedAndWritesNothing) {
    setTag(settings, TAMO_CONTROL_QRT_VERSION, 2);
    setTag(settings, QIM_PARAMETER_PACK_MIXED_DATA_SIZE, 0);
    // The first window starts at the gain map's own address and the second does not, so comparing
    // start addresses would miss the second. The first is also far too small for the photo, and
    // yet the overlap must be the reason given.
    const uint32_t half = claimedSize(gainMap) / 2;
    // One ends within the gain map's JPEG, the other begins there and ends with the gain map's trailer.
    for (const auto& [offset, size] : {std::pair{0U, half}, std::pair{half, kOutputCapacity - half}}) {
        // A new gain map for each window, with room enough that the second window could hold the
        // whole photo.
        const HostImagePtr roomyGainMap = blobOf(contentOf(gainMap), kOutputCapacity);
        expectRefusal(JPG_PACK_TYPE_GAINMAP, {master, roomyGainMap},
                      std::make_shared<MemoryWindow>(roomyGainMap, offset, size),
                      "the output is also the gain map");
    }
}

TEST_F(PackTypesTest, ARefusedOutputThatReachesBeyondAnInputClaimsNoSize) {
    setTag(settings, TAMO_CONTROL_QRT_VERSION, 2);
    setTag(settings, QIM_PARAMETER_PACK_MIXED_DATA_SIZE, 0);
    // The gain map is the first half of the output, whose own trailer still claims an earlier photo's size.
    const HostImagePtr output = blobOf(Bytes(1), 2 * kOutputCapacity);
    // Copies all 16384 bytes, so the gain map's trailer ends the first half while the output's own
    // trailer ends the second, at byte 32768.
    std::ranges::copy(blobOf(contentOf(gainMap), kOutputCapacity)->bytes(), output->bytes().begin());
    const Bytes gainMapBefore(output->bytes().begin(), output->bytes().begin() + kOutputCapacity);

    // Goes through packViews(), as a window is not a host image.
    EXPECT_FALSE(packViews(JPG_PACK_TYPE_GAINMAP,
                           {master, std::make_shared<MemoryWindow>(output, 0, kOutputCapacity)}, output));
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_ERROR, "the output is also the gain map")) << log;
    EXPECT_TRUE(std::ranges::equal(output->bytes().first(kOutputCapacity), gainMapBefore));
    // The output's trailer lies outside the gain map, so it can be cleared without changing an
    // input, and must be.
    EXPECT_EQ(claimedSize(output), 0U);
}

// A pack that fails for another reason writes nothing into an input either, not even the trailer of an
// output that is one, though a failed pack's trailer claims no size when it is no input's.
TEST_F(PackTypesTest, AFailedPackIntoAnInputLeavesThatInputAsItWas) {
    // One failing pack whose output is also an input. expectRefusal() compares the inputs before
    // and after, so it would notice even a cleared trailer.
    struct Failure {
        int32_t type;
        int32_t version;
        int32_t mixedDataSize;
        Images inputs;
        uint32_t capacity;  // Of the input that is also the output, which holds the main JPEG's bytes.
        size_t output;      // Its position.
        bool withoutLibrary;
        std::string_view reason;
    };
    constexpr uint32_t kTrailerSize = 8;
    // Room for the main JPEG, but not for the mixed data and the library's overhead besides.
    const uint32_t mainJpegAlone = claimedSize(master) + kTrailerSize + kMixedSize / 2;
    const std::filesystem::path root = deviceRoot();
    // Without the library first, as a library once opened stays open.
    for (const Failure& c : {
             Failure{7, 3, kMixedSize, {master, master}, kOutputCapacity, 1, true, "library is missing"},
             // Without a YUV image, and without the master.
             Failure{3, 3, 0, {master}, kOutputCapacity, 0, false, "I/O stream is nullptr!"},
             Failure{4, 2, 0, {nullptr, gainMap}, kOutputCapacity, 1, false, "I/O stream is nullptr!"},
             // The output may be the main JPEG, but has no room.
             Failure{2, 3, kMixedSize, {master, yuv}, mainJpegAlone, 0, false, "no room"},
         }) {
        reset();
        // Set in every round, so that the missing library of the first case does not carry over to
        // the others.
        setDeviceRoot(c.withoutLibrary ? root / "nowhere" : root);
        setTag(settings, TAMO_CONTROL_QRT_VERSION, c.version);
        setTag(settings, QIM_PARAMETER_PACK_MIXED_DATA_SIZE, c.mixedDataSize);
        Images inputs = c.inputs;
        // A fresh blob serves as input and output at once, and its capacity decides whether the
        // photo would fit.
        inputs[c.output] = blobOf(contentOf(inputs[c.output]), c.capacity);
        expectRefusal(c.type, inputs, inputs[c.output], c.reason);
    }
}

TEST_F(PackTypesTest, WritesTheTrailerAndNothingBetweenItsFields) {
    // The span points into the output, and stays valid because this form of pack() does not
    // replace `outputs`.
    const std::span<uint8_t> trailer = outputs[0]->bytes().last(8);
    std::fill(trailer.begin(), trailer.end(), 0xAA);
    erase(QIM_PARAMETER_PACK_MIXED_DATA_SIZE);

    // 300 zero bytes are no JPEG, but without mixed data the content is copied and not decoded.
    ASSERT_TRUE(pack(JPG_PACK_TYPE_DOCUMENT, {blobOf(Bytes(300)), yuv}));

    // The size is stored with its lowest byte first: 300 is 0x012C, hence 0x2C, 1, 0, 0. The two
    // 0xAA bytes before it lie between the fields and keep their filling.
    EXPECT_THAT(Bytes(trailer.begin(), trailer.end()), ElementsAre(0xFF, 0, 0xAA, 0xAA, 0x2C, 1, 0, 0));
    EXPECT_TRUE(log.contains("processJpegPack return 300"));
}

TEST_F(PackTypesTest, LogsAPackStepByStep) {
    constexpr QIM_LOG_LEVEL I = QIM_LOG_LEVEL_INFO;
    constexpr QIM_LOG_LEVEL D = QIM_LOG_LEVEL_DEBUG;
    ASSERT_TRUE(pack(JPG_PACK_TYPE_GAINMAP_BOKEH, bokehInputs));
    // Only beginnings are compared, so the two lines that end in a packed size are cut before the
    // number. The values 4096, 16384 and 100 follow from the fixture's buffers and mixed data, and
    // change with them. Version 3 is what reset() requests, though a bokeh pack goes on with
    // QRT40.
    expectLines({
        {D, "JpgPackType is 12"},
        {D, "mixedDataSize is 100"},
        {I, "Gainmap JpgPackUtil QRT2V0&QRT3V0 Version:3"},
        {D, "[BokehJpgpack] enable QRT40 for BokehJpgpack"},
        {D, "gainmap bokeh qimsteramid[4] "},
        {I, "Gainmap inBufferList buffer number: 5,outBufferList buffer number: 1"},
        {I, "masterJpg masterJpgPlaneCount 0, getStride 4096 getScanlines 1"},
        {I, "Gainmap gainmapPlaneCount 0, getStride 4096 getScanlines 1"},
        {I, "Gainmap appOutputPlaneCount 0, getStride 16384 getScanlines 1"},
        {I,
         "Gainmap JpegPackSize masterbufferAllocSize 4096, gainmapBufferAllocSize 4096 outbufferAllocSize "
         "16384"},
        {I, "Gainmap gainmapJpgIn i:0 getStride:4096 getScanlines:1 buffer size: 4096"},
        {D, "maxContentBoost:4.926108, minContentBoost:1.000000, gamma:1.000000"},
        {D, "jpeg pack to dak, outGainmapJpegPackSize "},
        {I, "Gainmap gainmapJpgIn i:0 getStride:16384 getScanlines:1 buffer size: 16384"},
        {D, "jpeg pack is done, outGainmapJpegPackSize "},
    });
}

}  // namespace
}  // namespace qim::test
