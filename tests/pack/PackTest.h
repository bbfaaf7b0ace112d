// The fixture through which every pack goes: configure the JPEG pack node, submit, wait for the completion.
#pragma once

#include <gmock/gmock.h>

#include <filesystem>
#include <map>
#include <vector>

#include "algo/utils/JpgPackType.h"
#include "config/StreamFormats.h"
#include "config/VendorTags.h"
#include "host/Host.h"
#include "host/plugins/packer/PackedStreams.h"
#include "tests/pack/Pictures.h"
#include "tests/support/EntranceTest.h"
#include "tests/support/LogCapture.h"

namespace qim::test {

using host::setTag;
using Images = std::vector<host::HostImagePtr>;
using Streams = std::map<uint32_t, Bytes>;

inline constexpr uint32_t kOutputCapacity = 16384;
inline constexpr int32_t kMixedSize = 100;
inline constexpr GainMapMetadata kThreeChannels{{4, 3, 2}, {1, 1, 1}, {1, 1, 1}, {}, {}, 1, 4, 1};

// The stream records behind a file, by key.
Streams streamsOf(const Bytes& file);

// What a packer takes from an image: a blob's JPEG, or the first kMixedSize bytes of any other.
Bytes contentOf(const host::HostImagePtr& image);

MATCHER_P(IsAbout, expected, "is about " + testing::PrintToString(expected)) {
    constexpr int kJpegError = 4;
    return std::equal(arg.begin(), arg.end(), expected.begin(),
                      [](int a, int b) { return std::abs(a - b) <= kJpegError; });
}

class PackTest : public EntranceTest {
protected:
    PackTest();
    ~PackTest() override;

    // Starts over: an output that still holds an earlier photo's trailer, and settings that switch every
    // packer on, with version 3, kMixedSize bytes of mixed data, and JPEGs for the Ultra HDR packs.
    void reset();

    // Whether the request completed with success. The second keeps `appSettings` as the test has left them.
    bool pack(int32_t type, const Images& inputs);
    bool pack(const Images& inputs);
    // Into `output` in place of `outputs`.
    bool pack(int32_t type, const Images& inputs, const ImagePtr& output);
    // The same with inputs of any kind, such as views of another image's memory.
    bool packViews(int32_t type, const std::vector<ImagePtr>& inputs, const ImagePtr& output);

    // The output up to the size in its trailer.
    Bytes file() const;

    // The request must complete as failed, with this in an ERROR line and no size claimed anywhere.
    void expectFailure(int32_t type, const Images& inputs, std::string_view reason);

    // The same with an output that shares memory with an input, which keeps every byte as it was. Null
    // inputs are passed as they are.
    void expectRefusal(int32_t type, const Images& inputs, const ImagePtr& output, std::string_view reason);

    // The request must complete with success, and the output not even be locked.
    void expectNothingPacked(int32_t type, const Images& inputs);

    void erase(VendorTagUtils::tagId tag) { settings->eraseEntry(host::locationOf(tag), 0); }

    const host::HostImagePtr master = blobOf(jpegOf(kRed));
    const host::HostImagePtr sub1 = blobOf(jpegOf(kGreen));
    const host::HostImagePtr sub2 = blobOf(jpegOf(kBlue));
    const host::HostImagePtr gainMap = blobOf(jpegOf({255, 255, 255}, kWidth / 4, kHeight / 4));
    const host::HostImagePtr yuv = sideImage(1);
    const host::HostImagePtr otherYuv = sideImage(2);

    Images outputs;
    MetadataPtr settings;
    LogCapture log;

private:
    bool packWith(const Buffers& inputBuffers, const Buffers& outputBuffers);
    // With this in an ERROR line, and no size reported in the settings.
    void expectFailureLogged(std::string_view reason);

    const std::filesystem::path m_deviceRoot = host::deviceRoot();
    uint32_t m_requestId = 0;
};

}  // namespace qim::test
