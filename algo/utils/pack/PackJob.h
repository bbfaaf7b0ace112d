// One request on its way through a packer, with the steps that the packers have in common.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>

#include "algo/utils/JpgPackType.h"
#include "algo/utils/PackLibraryInterface.h"
#include "algo/utils/pack/PackLibrary.h"
#include "config/TagAccess.h"
#include "platform/StreamBuffer.h"

namespace qim {

inline constexpr const char* kPackLockUser = "jpeg pack";

// What an image is to a pack.
enum class PackRole { Main, GainMap, Sub1, Sub2, Mixed, Out };

// For the log lines.
const char* nameOf(PackRole role);

// The bytes in the output, or nothing after a failure whose reason has been logged.
using PackedSize = std::optional<int32_t>;

// An input as the request describes it. Its bytes may be read only once it has been found sound.
struct Payload {
    const char* name = "";
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    size_t minSize = 0;
    size_t maxSize = 0;

    // Logs why not.
    bool isSound() const;
    std::span<const uint8_t> bytes() const { return {data, size}; }
};

struct PackJob {
    const JPG_PACK_TYPE type;
    const StreamBufferList& inputs;
    const StreamBufferList& outputs;
    const MetadataPtr& settings;
    const TagAccess& tags;
    PackLibrary& library;
    const uint32_t mixedDataSize;
    const bool inputsAreCompressed;  // The master and the gain map of an Ultra HDR pack.

    // The images that the packer has chosen. The pack needs each of them: a null one makes it fail.
    std::map<PackRole, ImagePtr> images{};

    // What a packer's steps hand on to each other.
    int32_t gainMapVersion = 0;
    bool attachesSubImages = false;
    int32_t starARSubJpegSize = 0;

    // Null beyond the end of the list.
    ImagePtr input(size_t position) const;

    // Whether the input has the format of depth data and YUV images.
    bool isYuvInput(size_t position) const;
    std::optional<size_t> findYuvInput(size_t from = 0) const;

    // The rest needs the chosen images locked.

    const ImageBuffer& image(PackRole role) const { return *images.at(role); }

    // The image's JPEG, with the size that its trailer claims, or with the given one.
    Payload jpeg(PackRole role) const;
    Payload jpeg(PackRole role, uint32_t size) const;

    // Without an image in that role, an empty payload.
    Payload mixedData() const;

    // Ends where the output's trailer begins.
    std::span<uint8_t> room() const;

    // Whether the payloads are sound, and the room holds them and `overhead` bytes more. Logs why not.
    bool fits(std::initializer_list<Payload> payloads, uint32_t overhead) const;

    PackedSize copyToOutput(const Payload& payload) const;

    // Calls an entry point of the packing library, if it is there and the payloads among `arguments` fit.
    template <typename Function, typename... Arguments>
    PackedSize call(PackEntry entry, std::initializer_list<Payload> payloads, Arguments... arguments) const {
        auto* function = reinterpret_cast<Function*>(library.addressOf(entry));
        if (function == nullptr || !fits(payloads, kPackOverhead)) {
            return std::nullopt;
        }
        return checkedSize(function(arguments...));
    }

    // The two usual calls, both with the mixed data.
    PackedSize callWithOneJpeg(PackEntry entry, const Payload& main) const;
    PackedSize callWithTwoJpegs(PackEntry entry, const Payload& main, const Payload& second) const;

    // A size that somebody has returned, unless the output cannot hold a JPEG of that size.
    PackedSize checkedSize(int64_t size) const;
};

// What the trailer of an image that is not locked claims; 0 for a null image.
uint32_t peekJpegSize(const ImagePtr& image);

}  // namespace qim
