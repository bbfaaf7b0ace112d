/*
 * Puts an Ultra HDR image at the start of the job's output by one of three routes, then has the
 * packing library extend it there. Two routes join a compressed master and gain map and differ
 * only in where their metadata comes from. The third takes raw images and builds the EXIF data
 * itself before it encodes. The encode must come before attachMixedData, which needs the encoded
 * size and reads the image back from the output.
 */
#include "algo/utils/pack/UltraHdrSteps.h"

#include <algorithm>
#include <array>

#include "algo/utils/ByteReader.h"
#include "algo/utils/JpegSegments.h"
#include "algo/utils/exif_info.h"
#include "algo/utils/pack/JpegBlob.h"
#include "algo/utils/pack/UltraHdrEncoder.h"
#include "common/Log.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

using enum PackRole;

// An HLG peak of 1000 nits over an SDR white of 203.
constexpr float kDefaultMaxBoost = 4.926108F;

// The bytes of the tag "tamo.feedback-ultraHdrMetadata".
struct SingleChannelMetadata {
    float maxContentBoost = kDefaultMaxBoost;
    float minContentBoost = 1.0F;
    float gamma = 1.0F;
    float offsetSdr = 0.0F;
    float offsetHdr = 0.0F;
    float hdrCapacityMin = 1.0F;
    float hdrCapacityMax = kDefaultMaxBoost;
};
// Seven floats of 4 bytes, without padding. The tag's bytes are read straight into the struct, so
// the order of the fields is part of the format.
static_assert(sizeof(SingleChannelMetadata) == 28);

// Lets a single-channel gain map use the encoder's per-channel form: a gamma of 1.0 becomes {1.0,
// 1.0, 1.0}. The two capacities are single values in both forms and pass through unchanged.
GainMapMetadata onEveryChannel(const SingleChannelMetadata& m) {
    const auto thrice = [](float value) { return std::array{value, value, value}; };
    return {.max_content_boost = thrice(m.maxContentBoost),
            .min_content_boost = thrice(m.minContentBoost),
            .gamma = thrice(m.gamma),
            .offset_sdr = thrice(m.offsetSdr),
            .offset_hdr = thrice(m.offsetHdr),
            .hdr_capacity_min = m.hdrCapacityMin,
            .hdr_capacity_max = m.hdrCapacityMax,
            .use_base_cg = 1};
}

// The log names the expected size beside the size found, so a 72-byte value read as
// SingleChannelMetadata is reported as 72 bytes instead of 28.
template <typename T>
std::optional<T> wholeValueOf(const MetadataEntry& entry, const char* tagName) {
    const std::optional<T> value = valueOf<T>(entry);
    if (!value) {
        QIM_LOGE("jpeg pack: %s holds %zu bytes instead of %zu", tagName, bytesOf(entry).size(), sizeof(T));
    }
    return value;
}

// No more than the size of the output's last plane, and never its trailer.
std::span<uint8_t> encoderRoomOf(const PackJob& job) {
    // The minimum also keeps first() within its precondition, as it may not ask for more than the
    // span holds. With 10 MB of room and a last plane of 4 MB, the encoder gets the first 4 MB.
    return job.room().first(std::min<size_t>(job.room().size(), lastPlaneSizeOf(job.image(Out))));
}

PackedSize encodeCompressed(const PackJob& job, const Payload& master, const Payload& gainMap,
                            const GainMapMetadata& metadata) {
    if (!master.isSound() || !gainMap.isSound()) {
        return std::nullopt;
    }
    return encodeUltraHdr(master.bytes(), gainMap.bytes(), metadata, encoderRoomOf(job));
}

// Writes the capture's APP1 segment into `buffer`, and returns the data behind its marker and length.
std::optional<std::span<const uint8_t>> buildExif(const PackJob& job, std::span<uint8_t> buffer) {
    const uint32_t width = job.image(Main).getWidth();
    const uint32_t height = job.image(Main).getHeight();
    QIM_LOGI("Gainmap width: %d, height: %d", asInt(width), asInt(height));
    if (packageJpegR(buffer.data(), width, height, job.settings) < 0) {
        return std::nullopt;
    }
    // The buffer is larger than the segment, so the segment's own length field tells how much of
    // it counts. The returned payload points into `buffer`, which must therefore outlive it.
    const std::optional<jpeg::Segment> segment = jpeg::segmentAt(ByteReader(buffer), 0);
    if (!segment) {
        return std::nullopt;
    }
    QIM_LOGI("Gainmap exif size: %d", asInt(segment->payload.size()));
    return segment->payload;
}

}  // namespace

SubImages subImagesOf(const PackJob& job) {
    return job.attachesSubImages ? SubImages{job.jpeg(Sub1), job.jpeg(Sub2)} : SubImages{};
}

PackedSize encodeSingleChannel(const PackJob& job, const Payload& master, const Payload& gainMap) {
    const uint32_t location = job.tags.locate(TAMO_FEEDBACK_ULTRA_HDR_METADATA);
    QIM_LOGD("ultraHdrMetadataTag:%d", asInt(location));
    const MetadataEntry entry = findEntry(job.settings.get(), location);
    // A tag without an entry is no error here and gives the defaults. An entry that is there but
    // cannot be read whole fails the encode instead of falling back to them.
    const std::optional<SingleChannelMetadata> m =
        entry.count > 0 ? wholeValueOf<SingleChannelMetadata>(entry, "ultraHdrMetadata")
                        : SingleChannelMetadata{};
    if (!m) {
        return std::nullopt;
    }
    QIM_LOGD(
        "maxContentBoost:%f, minContentBoost:%f, gamma:%f, offsetSdr:%f, offsetHdr:%f, hdrCapacityMin:%f, "
        "hdrCapacityMax:%f",
        m->maxContentBoost, m->minContentBoost, m->gamma, m->offsetSdr, m->offsetHdr, m->hdrCapacityMin,
        m->hdrCapacityMax);
    return encodeCompressed(job, master, gainMap, onEveryChannel(*m));
}

PackedSize encodeThreeChannels(const PackJob& job, const Payload& master, const Payload& gainMap) {
    const MetadataEntry entry = job.tags.find(job.settings, QIM_PARAMETER_TDR_GAIN_MAP_METADATA);
    // This route has no defaults, so a missing tag ends it, unlike in encodeSingleChannel.
    if (entry.count <= 0) {
        QIM_LOGE("query tdrGainMapMetadata tag failed");
        return std::nullopt;
    }
    const std::optional<GainMapMetadata> m = wholeValueOf<GainMapMetadata>(entry, "tdrGainMapMetadata");
    if (!m) {
        return std::nullopt;
    }
    QIM_LOGD(
        "[tdr debug] max_content_boost: [%f, %f, %f], min_content_boost: [%f, %f, %f], gamma: [%f, %f, %f], "
        "offset_sdr: [%f, %f, %f], offset_hdr: [%f, %f, %f], hdr_capacity_min: %f, hdr_capacity_max: %f, "
        "use_base_cg: %d",
        m->max_content_boost[0], m->max_content_boost[1], m->max_content_boost[2], m->min_content_boost[0],
        m->min_content_boost[1], m->min_content_boost[2], m->gamma[0], m->gamma[1], m->gamma[2],
        m->offset_sdr[0], m->offset_sdr[1], m->offset_sdr[2], m->offset_hdr[0], m->offset_hdr[1],
        m->offset_hdr[2], m->hdr_capacity_min, m->hdr_capacity_max, m->use_base_cg);
    return encodeCompressed(job, master, gainMap, *m);
}

// The master is the SDR image here, and the image in the gain map's place the HDR image.
PackedSize encodeUncompressed(const PackJob& job) {
    // Must live until the encoder returns, because `exif` is only a view into it.
    std::array<uint8_t, kJpegRExifBufferSize> exifBuffer{};
    const auto exif = buildExif(job, exifBuffer);
    if (!exif) {
        QIM_LOGE("jpeg pack: the EXIF segment could not be built");
        return std::nullopt;
    }
    // Both conversions run before either result is tested, so two unfit images are both logged.
    // The planes point into the job's locked images, except for chroma that had to be split.
    const std::optional<Yuv420Image> hdr = asP010(job.image(GainMap));
    const std::optional<Yuv420Image> sdr = asPlanar8Bit(job.image(Main));
    return hdr && sdr ? encodeUltraHdr(*hdr, *sdr, *exif, encoderRoomOf(job)) : std::nullopt;
}

PackedSize attachMixedData(const PackJob& job, int32_t ultraHdrSize, const SubImages& subImages) {
    uint8_t* output = job.room().data();
    // Describes the image that was just encoded, at the start of the same memory that the library
    // writes to. `ultraHdrSize` must be the size from a successful encode, as the cast would turn
    // a negative one into a huge length.
    const Payload photo{"Ultra HDR image", output, static_cast<uint32_t>(ultraHdrSize), 0, job.room().size()};
    const Payload mixed = job.mixedData();
    if (!job.attachesSubImages) {
        return job.call<ExtendUltraHdr>(PackEntry::SpecialQrt, {photo, mixed}, output, photo.size, mixed.data,
                                        mixed.size);
    }
    const auto& [first, second] = subImages;
    return job.call<ExtendUltraHdrBokeh>(PackEntry::RefocusQrt, {photo, first, second, mixed}, output,
                                         photo.size, first.data, first.size, second.data, second.size,
                                         mixed.data, mixed.size, output);
}

bool isAttachedAfterEncoding(const PackJob& job, PackRole role) {
    // Without mixed data the sub-images do not count either: Sub1 gives false here even when the
    // job attaches sub-images.
    if (job.mixedDataSize == 0) {
        return false;
    }
    return role == Mixed || (job.attachesSubImages && (role == Sub1 || role == Sub2));
}

}  // namespace qim
