/*
 * Checks the memory layout, locking and copying of images on the host, and the images that a
 * stream buffer hands out. The copy tests fill images with repeated text and compare all of their
 * memory as one string, so that a byte written into the padding shows. Plane addresses are there
 * only while an image is locked. The lock counters are not tied to one image, so they are compared
 * with their values from before.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <unistd.h>

#include <algorithm>

#include "common/ImageAccess.h"
#include "config/StreamFormats.h"
#include "host/HostImage.h"
#include "host/HostStreamBuffer.h"

namespace qim::host {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// An NV21 image whose memory, padding included, is `text` over and over.
HostImagePtr textImage(uint32_t width, uint32_t height, uint32_t stride, uint32_t scanline,
                       std::string_view text) {
    HostImagePtr image = makeImage(width, height, Format_YUV420NV21, stride, scanline);
    size_t next = 0;
    std::generate(image->bytes().begin(), image->bytes().end(), [&] { return text[next++ % text.size()]; });
    return image;
}

std::string textOf(const HostImagePtr& image) {
    return {image->bytes().begin(), image->bytes().end()};
}

TEST(Image, PlanesFollowOneAnotherAndFillTheFd) {
    // A stride or scanline of 0 is derived from the size. P010 at 6x4 has two bytes a sample, 12 *
    // 4 = 48 for luma and half of that for chroma. NV12 at 5x3 is rounded up to a stride of 6 and
    // two chroma lines, which gives 18 and 12. For JPEG the given stride is the size in bytes, and
    // width and height play no part.
    const struct {
        uint32_t format, width, height, stride, scanline;
        std::vector<uint32_t> planeSizes;
    } cases[] = {
        {Format_YCBCR_420_888, 6, 4, 16, 8, {128, 64}},
        {Format_YUV420NV12, 5, 3, 0, 0, {18, 12}},
        {Format_P010, 6, 4, 0, 0, {48, 24}},
        {Format_YUV420YV12, 8, 4, 0, 0, {32, 8, 8}},
        {Format_RawPlain16, 6, 4, 0, 0, {48}},
        {Format_RawPlain10, 8, 4, 0, 0, {40}},
        {Format_Jpeg, 4000, 3000, 999, 1, {999}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.format);
        const HostImagePtr image = makeImage(row.width, row.height, row.format, row.stride, row.scanline);
        const ScopedImageLock lock(image, "test");
        ASSERT_EQ(ImageBufferUtils::getNumberOfPlanes(row.format), row.planeSizes.size());

        uint32_t offset = 0;
        for (uint32_t plane = 0; plane < row.planeSizes.size(); ++plane) {
            EXPECT_EQ(image->getPlaneAddr(plane), image->bytes().data() + offset);
            EXPECT_EQ(image->getStride(plane) * image->getScanline(plane), row.planeSizes[plane]);
            offset += row.planeSizes[plane];
        }
        EXPECT_EQ(ImageBufferUtils::getFdSize(row.format, image->getStride(0), image->getScanline(0)),
                  offset);
        EXPECT_EQ(lseek(image->fd(), 0, SEEK_END), offset);
    }
}

TEST(Image, TheFdAloneReachesThePixelsUntilTheImageEnds) {
    HostImagePtr image = textImage(2, 2, 0, 0, "abcdef");
    const int fd = fdOf(image).value_or(-1);

    std::string seen(4, ' ');
    ASSERT_EQ(pread(fd, seen.data(), seen.size(), 0), 4);
    // NV21 at 2x2 has four luma bytes, so offset 4 is the colour pair.
    ASSERT_EQ(pwrite(fd, "UV", 2, 4), 2);

    EXPECT_EQ(seen, "abcd");
    EXPECT_EQ(textOf(image), "abcdUV");
    // This was the last owner, so the descriptor must be closed with it.
    image.reset();
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

TEST(Image, LocksAreCountedByUser) {
    const HostImagePtr image = makeImage(2, 2, Format_Y8);
    const size_t held = heldLockCount();
    const size_t unbalanced = unbalancedUnlockCount();
    image->lock("road", false);
    image->lock("road", false);
    image->lock("algo", false);

    // An unlock by a user without a lock is counted and releases nothing.
    image->unlock("stranger", false);
    EXPECT_EQ(unbalancedUnlockCount(), unbalanced + 1);
    EXPECT_EQ(heldLockCount(), held + 3);

    image->unlock("algo", true);
    EXPECT_THAT(image->lockHolders(), ElementsAre("road", "algo"));
    image->unlock("algo", false);
    EXPECT_NE(image->getPlaneAddr(0), nullptr);

    // algo holds nothing by now. Its calls with true still end what road holds, and they are not
    // counted as unbalanced.
    image->unlock("algo", true);
    image->unlock("algo", true);
    EXPECT_THAT(image->lockHolders(), IsEmpty());
    EXPECT_EQ(image->getPlaneAddr(0), nullptr);
    EXPECT_EQ(heldLockCount(), held);
    EXPECT_EQ(unbalancedUnlockCount(), unbalanced + 1);
}

TEST(Image, ACopyTakesWhatFitsAndLeavesThePadding) {
    const HostImagePtr source = textImage(4, 2, 5, 0, "abcd-efgh-UVWX-");
    const HostImagePtr padded = textImage(4, 2, 6, 4, ".");
    const HostImagePtr narrow = textImage(2, 2, 0, 0, ".");

    EXPECT_TRUE(ImageBufferUtils::copyBuffer(source, padded));
    source->transferTo(narrow, 0);

    // Two rows of 4 in a stride of 6 and two whole lines of padding come before the chroma, which
    // begins at 4 * 6 = 24.
    EXPECT_EQ(textOf(padded), "abcd..efgh..............UVWX........");
    // The narrower target gets the left two columns of each row.
    EXPECT_EQ(textOf(narrow), "abefUV");
    EXPECT_THAT(source->lockHolders(), IsEmpty());
    EXPECT_THAT(padded->lockHolders(), IsEmpty());
}

TEST(Image, TwoImagesAreJoinedSideBySideWithoutPartingAColourPair) {
    const HostImagePtr output = textImage(6, 2, 7, 0, ".");

    EXPECT_TRUE(ImageBufferUtils::catBuffer(textImage(4, 2, 0, 0, "abcdefghuvwx"),
                                            textImage(4, 2, 0, 0, "ABCDEFGHUVWX"), output));

    // Half of 6 is 3, which would cut a colour pair, so the left image gives 2 columns and the
    // right one all 4. The seventh byte of each row is padding.
    EXPECT_EQ(textOf(output), "abABCD.efEFGH.uvUVWX.");
}

TEST(Image, NothingIsCopiedFromOrToWhatHasNoMemory) {
    const ImagePtr image = makeImage(2, 2, Format_Y8);
    for (const ImagePtr& missing : {ImagePtr(), ImagePtr(makeImageWithoutMemory(2, 2, Format_Y8))}) {
        EXPECT_EQ(fdOf(missing), std::nullopt);
        EXPECT_FALSE(ImageBufferUtils::copyBuffer(missing, image));
        EXPECT_FALSE(ImageBufferUtils::copyBuffer(image, missing));
        EXPECT_FALSE(ImageBufferUtils::catBuffer(image, missing, image));
    }
}

TEST(StreamBuffer, AsksForAnImageLikeItsStreamUnlessToldOtherwise) {
    const HostStreamBufferPtr buffer = makeStreamBuffer({.width = 6, .height = 4, .format = Format_P010});

    const HostImagePtr image = asHostImage(buffer->onReqBuffer());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->bytes().size(), 72u);
    // Asking for an image does not attach it to the buffer. The allocator below returns this null,
    // which shows that it replaces the default.
    EXPECT_EQ(buffer->getImageBuffer(), nullptr);

    buffer->setAllocator([&] { return buffer->getImageBuffer(); });
    EXPECT_EQ(buffer->onReqBuffer(), nullptr);
    EXPECT_EQ(makeStreamBuffer(StreamInfo{})->onReqBuffer(), nullptr);
}

}  // namespace
}  // namespace qim::host
