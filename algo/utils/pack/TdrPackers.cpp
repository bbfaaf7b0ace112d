// Three-channel gain maps: always an Ultra HDR file from two JPEGs.
#include "algo/utils/pack/GainMapCapture.h"
#include "algo/utils/pack/JpegBlob.h"
#include "algo/utils/pack/Packer.h"
#include "algo/utils/pack/UltraHdrSteps.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/StreamIds.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

using enum PackRole;

// Has no way to report failure: when it leaves the main image unchosen, chooseImages refuses the
// job. It runs before the images are locked.
void chooseTdr(PackJob& job) {
    const auto forcedType = job.tags.read<int32_t>(job.settings, TAMO_PARAMETER_FORCE_PACK_TYPE);
    if (forcedType) {
        QIM_LOGI("[tdr debug] forcePackType:%d", *forcedType);
    }
    for (size_t i = 0; i < job.inputs.size(); ++i) {
        QIM_LOGD("[tdr debug] bokeh qimsteramid[%d] %s H:0x%016x", asInt(i),
                 StreamIdToString(streamIdOf(job.inputs[i])), firstHandleWordOf(job.input(i)));
    }
    QIM_LOGI("[tdr debug] inBufferList buffer number: %d,outBufferList buffer number: %d",
             asInt(job.inputs.size()), asInt(job.outputs.size()));

    if (job.type == JPG_PACK_TYPE_TDR) {
        choosePlainCapture(job);
    } else if (job.inputs.size() == kBokehInputCount) {
        // An empty optional is unequal to every value, so the flag is true without the tag and
        // false only when the tag forces JPG_PACK_TYPE_TDR.
        chooseBokehCapture(job, forcedType != JPG_PACK_TYPE_TDR);
    } else {
        // Nothing is chosen on this path, so the pack ends in logMissingImage and not in a wrong
        // pairing of inputs.
        QIM_LOGE("[tdr debug] JPG_PACK_TYPE_TDR_BOKEH inBufferList is not 5");
    }
}

// The payload sizes logged here are still claims, which is why they stand next to the capacity of
// their buffers.
void logTdrSizes(const PackJob& job, const Payload& master, const Payload& gainMap) {
    for (const PlaneExtent& plane : planesOf(job.image(Out))) {
        QIM_LOGI(
            "[tdr debug appJpgOut] outJpgPlaneCount %d, getStride %d getScanlines %d outbufferAllocSize:%d",
            plane.index, plane.stride, plane.scanlines, plane.bytes);
    }
    for (const PlaneExtent& plane : planesOf(job.image(Main))) {
        QIM_LOGI("[tdr debug jpg] masterJpgPlaneCount %d, getStride %d getScanlines %d", plane.index,
                 plane.stride, plane.scanlines);
    }
    QIM_LOGI("[tdr debug jpg] masterJpegInSize %u, masterbufferAllocSize %u", master.size,
             capacityOf(job.image(Main)));
    for (const PlaneExtent& plane : planesOf(job.image(GainMap))) {
        QIM_LOGI("[tdr debug gainmap] gainmapPlaneCount %d, getStride %d getScanlines %d", plane.index,
                 plane.stride, plane.scanlines);
    }
    QIM_LOGI("[tdr debug gainmap] gainmapJpegInSize %u gainmapBufferAllocSize %u", gainMap.size,
             capacityOf(job.image(GainMap)));
}

PackedSize packTdr(PackJob& job, PackEntry /*entry*/) {
    // Choosing must have entered a gain map by now: image() throws for an absent role, and the
    // frame itself insists only on the main image and the output.
    const Payload master = unloggedJpeg(job, Main);
    const Payload gainMap = unloggedJpeg(job, GainMap);
    logTdrSizes(job, master, gainMap);
    // The encoded file has to be complete first, because its size is what attachMixedData starts
    // from.
    PackedSize size = encodeThreeChannels(job, master, gainMap);
    if (!size) {
        return std::nullopt;
    }
    QIM_LOGD("[tdr debug] jpeg pack info to dak, outGainmapJpegPackSize %d mixedDataSize %d", *size,
             asInt(job.mixedDataSize));
    // Without mixed data the sub-images are not handed on either, and the encoded size is final.
    if (job.mixedDataSize != 0) {
        // Replaces the encoder's size, so a failure here fails the whole pack although an encoded
        // file exists. The log line then shows 0.
        size = attachMixedData(job, *size, subImagesOf(job));
        QIM_LOGD("[tdr debug] jpeg pack info from dak, outGainmapJpegPackSize %d", size.value_or(0));
    }
    return size;
}

// A role missing from this list would stay unlocked even if an image were chosen for it. With no
// unlock order given, the images are also unlocked in this order.
constexpr PackRole kLockOrder[] = {Main, GainMap, Mixed, Sub1, Sub2, Out};

// Both types share every step, and chooseTdr tells them apart by job.type. With isDue left null, a
// pack is always due.
constexpr Packer tdrPacker(JPG_PACK_TYPE type) {
    return {
        .type = type,
        .entries = kGainMapEntries,
        .choose = chooseTdr,
        .lockOrder = kLockOrder,
        .pack = packTdr,
        .readsAfterWriting = isAttachedAfterEncoding,
        .logOutputCount = logGainMapOutputCount,
        .logMissingImage = logMissingGainMapImage,
        .logDone = [](int n) { QIM_LOGD("[tdr debug] jpeg pack is done, outGainmapJpegPackSize %d", n); },
    };
}

// findPacker returns the first match, so a type must not appear in a second row or table.
constexpr Packer kPackers[] = {
    tdrPacker(JPG_PACK_TYPE_TDR),
    tdrPacker(JPG_PACK_TYPE_TDR_BOKEH),
};

}  // namespace

std::span<const Packer> tdrPackers() {
    return kPackers;
}

}  // namespace qim
