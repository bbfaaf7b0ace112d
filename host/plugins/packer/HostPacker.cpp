// A packing library for the host: every entry point leaves the main JPEG as it is, and puts whatever else it
// is given behind it as stream records.
#include <cstring>
#include <vector>

#include "algo/utils/PackLibraryInterface.h"
#include "algo/utils/StandardMediaInterface.h"
#include "algo/utils/records/StreamRecordLayout.h"
#include "host/plugins/packer/PackedStreams.h"

using namespace qim::host;

namespace {

// The most streams that one entry point passes, which is what packRefocusQrtJpegs_qim does. An
// entry point with a fourth needs this raised, as pack() does not check the count.
constexpr size_t kMaxStreams = 3;
// Holds the record overhead of a full set of streams, plus one trailer, within kPackOverhead. The
// payloads themselves are not part of this sum.
static_assert(kMaxStreams * qim::stream_record::kStreamOverhead + qim::stream_record::kTrailerSize <=
              qim::kPackOverhead);

streamParamters stream(PackedStreamKey key, const uint8_t* data, uint32_t size) {
    return {key, kPackedStreamType, size, data};
}

// A stream without data is left out; one without bytes is written.
int32_t pack(const uint8_t* jpeg, uint32_t size, uint8_t* output, std::vector<streamParamters> streams) {
    // Must come before the count is looked at below: if all the side data is null, the list is
    // empty and no record is written.
    std::erase_if(streams, [](const streamParamters& side) { return side.streamData == nullptr; });
    // A caller may pack in place by passing the same pointer twice. Otherwise memmove also copes
    // with buffers that overlap in part.
    if (jpeg != output) {
        std::memmove(output, jpeg, size);
    }
    // The records start at offset `size`, right behind the JPEG. A JPEG of 1000 bytes with a
    // growth of 250 returns 1250, one without streams returns 1000, and a negative growth is
    // returned unchanged as the error. By then the JPEG has already been copied to the output.
    const int32_t growth = streams.empty() ? 0 : onWriteJpegStreamEx(output, size, streams);
    return growth < 0 ? growth : static_cast<int32_t>(size) + growth;
}

}  // namespace

// Like the other entry points with one side stream, it returns just `size` when `mixed` is null.
int32_t packDocmentJpegs_qim(const uint8_t* jpeg, uint32_t size, const uint8_t* mixed, uint32_t mixedSize,
                             uint8_t* output) {
    return pack(jpeg, size, output, {stream(STREAM_DOCUMENT, mixed, mixedSize)});
}

int32_t packWatermarkTextJpegs_qim(const uint8_t* jpeg, uint32_t size, const uint8_t* mixed,
                                   uint32_t mixedSize, uint8_t* output) {
    return pack(jpeg, size, output, {stream(STREAM_WATERMARK_TEXT, mixed, mixedSize)});
}

int32_t packWatermarkFrameJpegs_qim(const uint8_t* jpeg, uint32_t size, const uint8_t* mixed,
                                    uint32_t mixedSize, uint8_t* output) {
    return pack(jpeg, size, output, {stream(STREAM_WATERMARK_FRAME, mixed, mixedSize)});
}

int32_t packDeglareJpegs_qim(const uint8_t* jpeg, uint32_t size, const uint8_t* mixed, uint32_t mixedSize,
                             uint8_t* output) {
    return pack(jpeg, size, output, {stream(STREAM_DEGLARE, mixed, mixedSize)});
}

int32_t packAIGCPortrait_qim(const uint8_t* jpeg, uint32_t size, const uint8_t* mixed, uint32_t mixedSize,
                             uint8_t* output) {
    return pack(jpeg, size, output, {stream(STREAM_AIGC_PORTRAIT, mixed, mixedSize)});
}

int32_t packAIGCNight_qim(const uint8_t* jpeg, uint32_t size, const uint8_t* mixed, uint32_t mixedSize,
                          uint8_t* output) {
    return pack(jpeg, size, output, {stream(STREAM_AIGC_NIGHT, mixed, mixedSize)});
}

// The two streams are independent: if `second` is null, the depth is still written, and the other
// way round.
int32_t packRefocusJpegs_qim(const uint8_t* jpeg, uint32_t size, const uint8_t* second, uint32_t secondSize,
                             const uint8_t* mixed, uint32_t mixedSize, uint8_t* output) {
    return pack(
        jpeg, size, output,
        {stream(STREAM_SUB_IMAGE_1, second, secondSize), stream(STREAM_REFOCUS_DEPTH, mixed, mixedSize)});
}

int32_t packAIGCStudio_qim(const uint8_t* jpeg, uint32_t size, const uint8_t* second, uint32_t secondSize,
                           const uint8_t* mixed, uint32_t mixedSize, uint8_t* output) {
    return pack(
        jpeg, size, output,
        {stream(STREAM_SUB_IMAGE_1, second, secondSize), stream(STREAM_AIGC_STUDIO, mixed, mixedSize)});
}

// Differs from packAIGCStudio_qim only in the key of the mixed data, so a reader has to look for
// the right one of the two.
int32_t packAIGCStudioFront_qim(const uint8_t* jpeg, uint32_t size, const uint8_t* second,
                                uint32_t secondSize, const uint8_t* mixed, uint32_t mixedSize,
                                uint8_t* output) {
    return pack(
        jpeg, size, output,
        {stream(STREAM_SUB_IMAGE_1, second, secondSize), stream(STREAM_AIGC_STUDIO_FRONT, mixed, mixedSize)});
}

// Here the second payload is a gain map and goes under kGainMapStreamKey, not under the sub-image
// key that the other entry points with a `second` use.
int32_t packQrtJpegs_qim(const uint8_t* jpeg, uint32_t size, const uint8_t* second, uint32_t secondSize,
                         const uint8_t* mixed, uint32_t mixedSize, uint8_t* output) {
    return pack(
        jpeg, size, output,
        {stream(STREAM_GAIN_MAP, second, secondSize), stream(STREAM_GAIN_MAP_WATERMARK, mixed, mixedSize)});
}

// The results are the sizes of the two JPEGs.
int32_t packStarARJpegs_qim(const uint8_t* jpeg, uint32_t size, const uint8_t* second, uint32_t secondSize,
                            const uint8_t* third, uint32_t mixedSize, uint8_t* output, int32_t* resultA,
                            int32_t* resultB) {
    *resultA = static_cast<int32_t>(size);
    *resultB = static_cast<int32_t>(secondSize);
    // Both sizes are set before packing, so they are filled in even when this returns an error.
    // The return value is the size of the whole file, records included.
    return pack(jpeg, size, output,
                {stream(STREAM_SUB_IMAGE_1, second, secondSize), stream(STREAM_STAR_AR, third, mixedSize)});
}

// The JPEG already lies in `output`, so pack() skips the copy and only appends. The buffer needs
// room behind `size` for the record.
int32_t packSpecialQrtJpegs_qim(uint8_t* output, uint32_t size, const uint8_t* mixed, uint32_t mixedSize) {
    return pack(output, size, output, {stream(STREAM_ULTRA_HDR_EXTRA, mixed, mixedSize)});
}

// The two sub-images have keys of their own, so a reader can tell them apart even when one was
// null and left out.
int32_t packRefocusQrtJpegs_qim(const uint8_t* ultraHdr, uint32_t size, const uint8_t* sub1,
                                uint32_t sub1Size, const uint8_t* sub2, uint32_t sub2Size,
                                const uint8_t* mixed, uint32_t mixedSize, uint8_t* output) {
    return pack(ultraHdr, size, output,
                {stream(STREAM_SUB_IMAGE_1, sub1, sub1Size), stream(STREAM_SUB_IMAGE_2, sub2, sub2Size),
                 stream(STREAM_ULTRA_HDR_DEPTH, mixed, mixedSize)});
}
