// Single-channel gain maps: as a stream record behind the main JPEG, or in an Ultra HDR file.
#include "algo/utils/StandardMediaInterface.h"
#include "algo/utils/pack/GainMapCapture.h"
#include "algo/utils/pack/JpegBlob.h"
#include "algo/utils/pack/Packer.h"
#include "algo/utils/pack/UltraHdrSteps.h"
#include "algo/utils/records/StreamRecordLayout.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/StreamIds.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

using enum PackRole;

// The version decides twice: chooseGainMap uses it to sort the inputs, and packGainMap to pick the
// output format. There, kStreamRecordVersion has its own path and the other two share the Ultra
// HDR one.
enum GainMapVersion : int32_t { kStreamRecordVersion = 2, kUltraHdrVersion = 3, kBokehVersion = 4 };

bool isGainMapOn(const PackJob& job) {
    // A location of 0 counts as a missing tag, which leaves the gain map off.
    const uint32_t location = job.tags.locate(TAMO_FEEDBACK_QRT_GAINMAP);
    return location != 0 && valueOf<int32_t>(findEntry(job.settings.get(), location)) != 0;
}

int32_t readVersion(const PackJob& job) {
    const auto version = job.tags.read<int32_t>(job.settings, TAMO_CONTROL_QRT_VERSION);
    if (version) {
        QIM_LOGI("Gainmap JpgPackUtil QRT2V0&QRT3V0 Version:%d", *version);
    }
    // The bokeh type wins over the tag: with a tag value of 2 the result is still 4. For the other
    // type a missing tag gives 0, which chooseGainMap rejects as unknown.
    if (job.type == JPG_PACK_TYPE_GAINMAP_BOKEH) {
        QIM_LOGD("[BokehJpgpack] enable QRT40 for BokehJpgpack");
        return kBokehVersion;
    }
    return version.value_or(0);
}

// The watermark may stand anywhere. Of the others, the master comes before the gain map.
void chooseAroundWatermark(PackJob& job) {
    const std::optional<size_t> waterId = job.findYuvInput();
    const ImagePtr watermark = waterId ? job.input(*waterId) : nullptr;
    if (waterId) {
        const uint32_t size = peekJpegSize(watermark);
        QIM_LOGI("Gainmap InBufferList waterMarkYuvIn buffer size: %d, waterId:%d", asInt(size),
                 asInt(*waterId));
    }
    // A watermark at 0 gives master 1 and gain map 2; at 1 it gives master 0 and gain map 2; at 2,
    // or with no watermark, it is master 0 and gain map 1. An empty optional never equals 0U, so
    // the missing case needs no test of its own here.
    const size_t masterId = waterId == 0U ? 1 : 0;
    const size_t gainMapId = waterId && *waterId <= 1 ? 2 : 1;
    chooseMasterAndGainMap(job, masterId, gainMapId, watermark);

    const uint32_t masterSize = peekJpegSize(job.images[Main]);
    QIM_LOGI("Gainmap InBufferList masterJpgIn buffer size: %d", asInt(masterSize));
    // gainMapId is worked out without regard to the number of inputs, so it has to be checked
    // before it indexes the list.
    if (const auto info = gainMapId < job.inputs.size() ? streamInfoOf(job.inputs[gainMapId]) : nullptr) {
        QIM_LOGI("Gainmap gainmapStreamInfo width: %d,height: %d format:%d", asInt(info->width),
                 asInt(info->height), asInt(info->format));
    }
}

void chooseForStreamRecord(PackJob& job) {
    // Two inputs leave no place for a watermark, so they are taken by position without a search
    // for a YUV image.
    if (job.inputs.size() == 2) {
        QIM_LOGI("Gainmap inBufferList back 0");
        chooseMasterAndGainMap(job, 0, 1, nullptr);
    } else {
        chooseAroundWatermark(job);
    }
    const uint32_t size = peekJpegSize(job.images[GainMap]);
    QIM_LOGI("Gainmap InBufferList gainmapJpgIn buffer size: %d", asInt(size));
}

void chooseGainMap(PackJob& job) {
    job.gainMapVersion = readVersion(job);
    const auto forcedType = job.tags.read<int32_t>(job.settings, TAMO_PARAMETER_FORCE_PACK_TYPE);
    if (forcedType) {
        QIM_LOGI("Gainmap JpgPackUtil forcePackType:%d", *forcedType);
    }
    for (size_t i = 0; i < job.inputs.size(); ++i) {
        QIM_LOGD("gainmap bokeh qimsteramid[%d] %s H:0x%016x", asInt(i),
                 StreamIdToString(streamIdOf(job.inputs[i])), firstHandleWordOf(job.input(i)));
    }
    QIM_LOGI("Gainmap inBufferList buffer number: %d,outBufferList buffer number: %d",
             asInt(job.inputs.size()), asInt(job.outputs.size()));

    // A bokeh capture with any other number of inputs is treated as a plain one. Without a forced
    // type the comparison with JPG_PACK_TYPE_GAINMAP is true, so the sub-images are attached
    // unless that very type is forced.
    if (job.gainMapVersion == kBokehVersion && job.inputs.size() == kBokehInputCount) {
        chooseBokehCapture(job, forcedType != JPG_PACK_TYPE_GAINMAP);
    } else if (job.gainMapVersion == kBokehVersion || job.gainMapVersion == kUltraHdrVersion) {
        choosePlainCapture(job);
    } else if (job.gainMapVersion == kStreamRecordVersion) {
        chooseForStreamRecord(job);
    } else {
        // No role is assigned on this path.
        QIM_LOGE("jpeg pack: unknown gain-map version %d", job.gainMapVersion);
    }
}

void logGainMapSizes(const PackJob& job, const Payload& master, const Payload& gainMap) {
    for (const PlaneExtent& plane : planesOf(job.image(Main))) {
        QIM_LOGI("masterJpg masterJpgPlaneCount %d, getStride %d getScanlines %d", plane.index, plane.stride,
                 plane.scanlines);
    }
    QIM_LOGI("Gainmap debug jpeg buffer size %u,new jpg buffer size %u", master.size,
             capacityOf(job.image(Main)));
    for (const PlaneExtent& plane : planesOf(job.image(GainMap))) {
        QIM_LOGI("Gainmap gainmapPlaneCount %d, getStride %d getScanlines %d", plane.index, plane.stride,
                 plane.scanlines);
    }
    QIM_LOGI("Gainmap JpegPackSize main %u, gainmapJpegInSize %u gainmapBufferAllocSize %u", master.size,
             gainMap.size, capacityOf(job.image(GainMap)));
    for (const PlaneExtent& plane : planesOf(job.image(Out))) {
        QIM_LOGI("Gainmap appOutputPlaneCount %d, getStride %d getScanlines %d", plane.index, plane.stride,
                 plane.scanlines);
    }
}

PackedSize appendGainMapRecord(const PackJob& job, const Payload& master, const Payload& gainMap) {
    // The room for both JPEGs, the record's overhead and the trailer is checked before the first
    // byte is copied, so a capture that does not fit leaves the output untouched.
    if (!job.fits({master, gainMap}, stream_record::kStreamOverhead + stream_record::kTrailerSize) ||
        !job.copyToOutput(master)) {
        return std::nullopt;
    }
    uint8_t* output = job.room().data();
    QIM_LOGI("Gainmap jpeg outPutBufferInVa address: 0x%x",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(output)));
    // The master must already be in the output, because the record is written behind its
    // master.size bytes.
    const int32_t growth = onWriteJpegStreamOne(output, master.size, kGainMapStreamKey, kGainMapStreamType,
                                                gainMap.size, gainMap.data);
    // A negative growth is an error code and is passed on as it is, not added to the size.
    // Otherwise a master of 3,000,000 bytes and a growth of 200,000 give 3,200,000. The sum is
    // formed in 64 bits, so it cannot wrap before checkedSize sees it.
    return job.checkedSize(growth < 0 ? growth : int64_t{master.size} + growth);
}

PackedSize packUltraHdr(const PackJob& job, const Payload& master, const Payload& gainMap) {
    QIM_LOGI("Gainmap JpegPackSize masterbufferAllocSize %u, gainmapBufferAllocSize %u outbufferAllocSize %u",
             capacityOf(job.image(Main)), capacityOf(job.image(GainMap)), lastPlaneSizeOf(job.image(Out)));
    const SubImages subImages = subImagesOf(job);
    PackedSize size =
        job.inputsAreCompressed ? encodeSingleChannel(job, master, gainMap) : encodeUncompressed(job);
    // The mixed data goes behind an encoded file of known size, so a failed encoding skips this
    // step and the empty result is returned.
    if (size && job.mixedDataSize != 0) {
        size = attachMixedData(job, *size, subImages);
    }
    if (size) {
        QIM_LOGD("jpeg pack to dak, outGainmapJpegPackSize %d mixedDataSize %d", *size,
                 asInt(job.mixedDataSize));
    }
    return size;
}

// The entry is ignored, as the version and the mixed data settle the route. Version 2 writes the
// stream record here when there is no mixed data, and otherwise calls the packing library through
// PackEntry::Qrt. The other versions go to packUltraHdr.
PackedSize packGainMap(PackJob& job, PackEntry /*entry*/) {
    const Payload master = unloggedJpeg(job, Main);
    const Payload gainMap = unloggedJpeg(job, GainMap);
    logGainMapSizes(job, master, gainMap);
    if (job.gainMapVersion != kStreamRecordVersion) {
        return packUltraHdr(job, master, gainMap);
    }
    return job.mixedDataSize == 0 ? appendGainMapRecord(job, master, gainMap)
                                  : job.callWithTwoJpegs(PackEntry::Qrt, master, gainMap);
}

// The stream record goes behind a copy of the master, as the packing library may put everything else.
bool readsGainMapAfterWriting(const PackJob& job, PackRole role) {
    if (job.gainMapVersion == kStreamRecordVersion) {
        // Without mixed data, appendGainMapRecord copies the master first and reads the gain map
        // only afterwards, so the gain map alone is still needed once the output has changed.
        return job.mixedDataSize == 0 ? role == GainMap : readsAllButTheMainJpegLate(job, role);
    }
    return isAttachedAfterEncoding(job, role);
}

// The two orders differ only in the place of the gain map, which is locked after the sub-images
// but unlocked before them. The output comes last in both.
constexpr PackRole kLockOrder[] = {Main, Sub1, Sub2, GainMap, Mixed, Out};
constexpr PackRole kUnlockOrder[] = {Main, GainMap, Sub1, Sub2, Mixed, Out};

// Both types share every hook. Where they differ, readVersion tells them apart by job.type.
constexpr Packer gainMapPacker(JPG_PACK_TYPE type) {
    return {
        .type = type,
        .entries = kGainMapEntries,
        .isDue = isGainMapOn,
        .choose = chooseGainMap,
        .lockOrder = kLockOrder,
        .unlockOrder = kUnlockOrder,
        .pack = packGainMap,
        .readsAfterWriting = readsGainMapAfterWriting,
        .logOutputCount = logGainMapOutputCount,
        .logMissingImage = logMissingGainMapImage,
        .logDone = [](int n) { QIM_LOGD("jpeg pack is done, outGainmapJpegPackSize %d", n); },
    };
}

constexpr Packer kPackers[] = {
    gainMapPacker(JPG_PACK_TYPE_GAINMAP),
    gainMapPacker(JPG_PACK_TYPE_GAINMAP_BOKEH),
};

}  // namespace

std::span<const Packer> gainMapPackers() {
    return kPackers;
}

}  // namespace qim
