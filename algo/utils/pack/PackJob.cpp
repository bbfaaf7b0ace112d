/*
 * Turns the chosen images of a request into checked payloads and guards every write to the output
 * by size. A payload starts as a claim: jpeg and mixedData pair a stated size with the memory
 * behind it, and fits compares the two before anything is copied or handed to the packing library.
 * What the library returns passes through checkedSize. The steps from jpeg onwards expect locked
 * images, while peekJpegSize takes its own lock.
 */
#include "algo/utils/pack/PackJob.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "algo/utils/pack/JpegBlob.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/StreamFormats.h"

namespace qim {

const char* nameOf(PackRole role) {
    switch (role) {
        case PackRole::Main:
            return "main JPEG";
        case PackRole::GainMap:
            return "gain map";
        case PackRole::Sub1:
        case PackRole::Sub2:
            return "sub-image";
        case PackRole::Mixed:
            return "mixed data";
        case PackRole::Out:
            return "output";
    }
    return "image";
}

bool Payload::isSound() const {
    // A default payload has 0 for all three sizes and so passes, which lets a pack without mixed
    // data go through the same check.
    if (size < minSize || size > maxSize) {
        QIM_LOGE("jpeg pack: the %s claims %d bytes, and its buffer holds %zu", name, asInt(size), maxSize);
        return false;
    }
    return true;
}

ImagePtr PackJob::input(size_t position) const {
    return position < inputs.size() ? imageOf(inputs[position]) : nullptr;
}

bool PackJob::isYuvInput(size_t position) const {
    const ImagePtr candidate = input(position);
    return candidate && candidate->getFormat() == Format_YCBCR_420_888;
}

std::optional<size_t> PackJob::findYuvInput(size_t from) const {
    for (size_t position = from; position < inputs.size(); ++position) {
        if (isYuvInput(position)) {
            return position;
        }
    }
    return std::nullopt;
}

Payload PackJob::jpeg(PackRole role) const {
    return jpeg(role, BlobTrailer::locate(image(role)).jpegSize());
}

Payload PackJob::jpeg(PackRole role, uint32_t size) const {
    const std::span<const uint8_t> memory = jpegRoomOf(image(role));
    // There is a photo without a sub-image, but none without the other two.
    const size_t minSize = role == PackRole::Main || role == PackRole::GainMap ? 1 : 0;
    // With a claimed size of 0, a main JPEG fails isSound because 0 is below 1, whereas a
    // sub-image passes.
    return {nameOf(role), memory.data(), size, minSize, memory.size()};
}

Payload PackJob::mixedData() const {
    if (!images.contains(PackRole::Mixed)) {
        // Dropping the image also drops mixedDataSize: the packing function then gets a null
        // pointer with size 0.
        return {};
    }
    const std::span<const uint8_t> memory = memoryOf(image(PackRole::Mixed));
    return {nameOf(PackRole::Mixed), memory.data(), mixedDataSize, 0, memory.size()};
}

std::span<uint8_t> PackJob::room() const {
    const std::span<uint8_t> memory = jpegRoomOf(image(PackRole::Out));
    // The cap keeps every size that fits within int32_t, so the casts in copyToOutput and
    // checkedSize lose nothing.
    return memory.first(std::min<size_t>(memory.size(), std::numeric_limits<int32_t>::max()));
}

bool PackJob::fits(std::initializer_list<Payload> payloads, uint32_t overhead) const {
    // 64 bits keep the sum from wrapping: two payloads of 3,000,000,000 bytes need 6,000,000,000,
    // which 32 bits would turn into 1,705,032,704.
    uint64_t needed = overhead;
    for (const Payload& payload : payloads) {
        if (!payload.isSound()) {
            return false;
        }
        needed += payload.size;
    }
    if (needed > room().size()) {
        QIM_LOGE("jpeg pack: no room, %llu bytes are needed and the output has %zu", asLlu(needed),
                 room().size());
        return false;
    }
    return true;
}

PackedSize PackJob::copyToOutput(const Payload& payload) const {
    if (!fits({payload}, 0)) {
        return std::nullopt;
    }
    // The framework may have given one image as both input and output.
    std::memmove(room().data(), payload.data, payload.size);
    // An empty payload with minSize 0 gives a size of 0 here, which is not the same as nullopt.
    return static_cast<int32_t>(payload.size);
}

PackedSize PackJob::callWithOneJpeg(PackEntry entry, const Payload& main) const {
    const Payload mixed = mixedData();
    // The output goes in as a bare address, so its capacity counts only in the fits check that
    // call makes beforehand.
    return call<PackOneJpeg>(entry, {main, mixed}, main.data, main.size, mixed.data, mixed.size,
                             room().data());
}

PackedSize PackJob::callWithTwoJpegs(PackEntry entry, const Payload& main, const Payload& second) const {
    const Payload mixed = mixedData();
    return call<PackTwoJpegs>(entry, {main, second, mixed}, main.data, main.size, second.data, second.size,
                              mixed.data, mixed.size, room().data());
}

PackedSize PackJob::checkedSize(int64_t size) const {
    // The sign is tested first, since -1 cast to uint64_t would become a huge size. Zero counts as
    // a failure too.
    if (size <= 0 || static_cast<uint64_t>(size) > room().size()) {
        QIM_LOGE("jpeg pack: the packer returned %lld for an output with room for %zu bytes", asLld(size),
                 room().size());
        return std::nullopt;
    }
    return static_cast<int32_t>(size);
}

uint32_t peekJpegSize(const ImagePtr& image) {
    if (!image) {
        return 0;
    }
    // The lock lasts until the size has been read. An image that the caller already holds locked
    // must not come here, as locks need not nest.
    const ScopedImageLock lock(image, kPackLockUser);
    return BlobTrailer::locate(*image).jpegSize();
}

}  // namespace qim
