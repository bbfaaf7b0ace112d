// Every pack type goes through one frame: choose the images, lock them, pack, write the trailer, unlock.
// A packer is what a type puts into that frame.
#pragma once

#include <cstdint>
#include <span>

#include "algo/utils/pack/PackJob.h"

namespace qim {

// What the packing library may read after it has begun to write the output: all but the main JPEG.
constexpr bool readsAllButTheMainJpegLate(const PackJob& /*job*/, PackRole role) {
    return role != PackRole::Main;
}

struct Packer {
    JPG_PACK_TYPE type;

    // The packing library's entry points that the type may call.
    std::span<const PackEntry> entries;

    // Whether the request wants a pack at all. Null: always.
    bool (*isDue)(const PackJob& job) = nullptr;

    // Fills in the job's images, all but the output.
    void (*choose)(PackJob& job);

    // Roles without a chosen image are passed over. Without an unlock order, it is the lock order.
    std::span<const PackRole> lockOrder;
    std::span<const PackRole> unlockOrder{};

    // Fills the output. `entry` is the first of `entries`, for the packers that have only one.
    PackedSize (*pack)(PackJob& job, PackEntry entry);

    // Whether `pack` reads the image in `role` after it has begun to write the output, so that an output
    // sharing that image's memory would be read in its place. The packing library may do so with anything
    // but the main JPEG, which it may have copied into the output first.
    bool (*readsAfterWriting)(const PackJob& job, PackRole role) = readsAllButTheMainJpegLate;

    // Tells the framework more about a pack that has succeeded. May be null.
    void (*report)(const PackJob& job, int32_t size) = nullptr;

    void (*logOutputCount)(int count);
    void (*logMissingImage)();
    void (*logDone)(int size);
};

std::span<const Packer> multiImagePackers();
std::span<const Packer> gainMapPackers();
std::span<const Packer> tdrPackers();

// Null for a number that names no pack type, and for JPG_PACK_TYPE_NONE.
const Packer* findPacker(int32_t type);

// 0 when the request wants no pack. After a failure the output's trailer claims no size, unless it lies in an
// input's memory, where it stays as it was: a refusal writes nothing into an input.
PackedSize runPacker(const Packer& packer, PackJob& job);

}  // namespace qim
