// The pack types that the packing library assembles by itself.
#include "algo/utils/pack/JpegBlob.h"
#include "algo/utils/pack/Packer.h"
#include "common/ImageAccess.h"
#include "common/Log.h"
#include "config/StreamIds.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

using enum PackRole;

// For the log lines alone.
void locateTrailers(const PackJob& job, std::initializer_list<PackRole> roles) {
    // The size that each trailer gives is dropped here; locate is called for the planes that it
    // logs.
    for (const PackRole role : roles) {
        BlobTrailer::locate(job.image(role));
    }
}

// The size goes back to the caller through the settings. A failed write is only logged and does
// not undo the packing.
void reportEncodeSize(const PackJob& job, int32_t size) {
    if (!job.tags.write(job.settings, TAMO_CAPABILITY_CAPTURE_ENCODE_SIZE, size)) {
        QIM_LOGE("query capture.encode_size tag failed");
    }
}

// Without mixed data the packing library is not called, and the photo is the main JPEG alone.
bool copiesTheMainJpegAlone(const PackJob& job) {
    return job.mixedDataSize == 0;
}

// That copy reads nothing once it has begun to write; the packing library may.
bool readsLateUnlessItCopiesTheMainJpeg(const PackJob& job, PackRole role) {
    // The answer must match the branch that the pack function takes, so both sides ask
    // copiesTheMainJpegAlone. If one of them changed its test alone, this would describe reads
    // that do not happen, or miss some that do.
    return !copiesTheMainJpegAlone(job) && readsAllButTheMainJpegLate(job, role);
}

// Refocus: the main JPEG first, the sub JPEG last, and the depth data behind the first.

void chooseRefocus(PackJob& job) {
    // With a single input, the first and the last position are the same, so Main and Sub1 name the
    // same image. Mixed is entered as null, so the role is present even when no depth image is
    // found.
    job.images = {{Main, job.input(0)}, {Sub1, job.input(job.inputs.size() - 1)}, {Mixed, nullptr}};
    // The search starts behind position 0, which already belongs to the main JPEG.
    if (const auto depth = job.findYuvInput(1)) {
        QIM_LOGD("bokehDepthIn qimsteramid %s", StreamIdToString(streamIdOf(job.inputs[*depth])));
        job.images[Mixed] = job.input(*depth);
    }
}

PackedSize packRefocus(PackJob& job, PackEntry entry) {
    const Payload main = job.jpeg(Main);
    const Payload sub = job.jpeg(Sub1);
    locateTrailers(job, {Mixed, Out});
    QIM_LOGD("mainJpegInSize %d, subJpegInSize %d", asInt(main.size), asInt(sub.size));
    // The sub JPEG is left out of the photo on this path, although its size has been read and
    // logged.
    if (copiesTheMainJpegAlone(job)) {
        QIM_LOGD("unable use packRefocusJpegs");
        return job.copyToOutput(main);
    }
    return job.callWithTwoJpegs(entry, main, sub);
}

// Document: the last YUV image and the last of the others.

void chooseDocument(PackJob& job) {
    // Both roles start out null, so a kind that is absent from the inputs stays null.
    job.images = {{Main, nullptr}, {Mixed, nullptr}};
    for (size_t position = 0; position < job.inputs.size(); ++position) {
        // Later inputs overwrite earlier ones: for YUV, JPEG, JPEG the mixed image is position 0
        // and the main one is position 2.
        job.images[job.isYuvInput(position) ? Mixed : Main] = job.input(position);
    }
}

PackedSize packDocument(PackJob& job, PackEntry entry) {
    const Payload main = job.jpeg(Main);
    QIM_LOGD("mainJpegInSize %d", asInt(main.size));
    if (copiesTheMainJpegAlone(job)) {
        QIM_LOGD("unable use packDocmentJpegs");
        return job.copyToOutput(main);
    }
    return job.callWithOneJpeg(entry, main);
}

// Watermarks and deglare: the first YUV image and the first of the rest, whatever its format.

void chooseWatermark(PackJob& job) {
    if (job.type == JPG_PACK_TYPE_WATERMARK_FRAME) {
        QIM_LOGD("hbx JPG_PACK_TYPE_WATERMARK_FRAME");
    }
    ImagePtr& jpeg = job.images[Main];
    ImagePtr& yuv = job.images[Mixed];
    for (size_t position = 0; position < job.inputs.size(); ++position) {
        // The check stands at the top of the loop, so it is reached with both roles filled only
        // when a further input exists. Exactly two inputs end the loop without the log line.
        if (jpeg && yuv) {
            QIM_LOGD("more than 1 yuv and 1 jpg input for waterMark pack type");
            return;
        }
        if (!yuv && job.isYuvInput(position)) {
            yuv = job.input(position);
        } else if (!jpeg) {
            // A second YUV image lands here when no main image has been chosen yet. For YUV, YUV,
            // JPEG, position 0 becomes the mixed image, position 1 the main one, and position 2 is
            // ignored.
            jpeg = job.input(position);
        }
    }
}

PackedSize packWatermark(PackJob& job, PackEntry entry) {
    const Payload main = job.jpeg(Main);
    locateTrailers(job, {Mixed, Out});
    QIM_LOGD("mainJpegInSize %d", asInt(main.size));
    if (copiesTheMainJpegAlone(job)) {
        QIM_LOGD("unable use packWatermarkJpegs");
        return job.copyToOutput(main);
    }
    return job.callWithOneJpeg(entry, main);
}

// Star AR: two JPEGs, and a third image when that is all that follows them.

void chooseStarAR(PackJob& job) {
    constexpr size_t kInputsWithThirdImage = 3;
    QIM_LOGD("JPG_PACK_TYPE_STAR_AR E");
    job.images = {{Main, job.input(0)}, {Sub1, job.input(1)}};
    // Both conditions are needed: with four inputs, or with a mixed size of 0, the Mixed role is
    // not entered at all.
    if (job.inputs.size() == kInputsWithThirdImage && job.mixedDataSize != 0) {
        job.images[Mixed] = job.input(2);
    }
}

PackedSize packStarAR(PackJob& job, PackEntry entry) {
    const Payload main = job.jpeg(Main);
    const Payload second = job.jpeg(Sub1);
    const Payload third = job.mixedData();
    // The library call needs a place for this value, but nothing here reads it. Success and size
    // come from what job.call returns.
    int32_t unusedResult = 0;
    // The call also fills job.starARSubJpegSize. reportStarAR reads that field, so it has to run
    // after this on the same job.
    return job.call<PackStarAR>(entry, {main, second, third}, main.data, main.size, second.data, second.size,
                                third.data, job.mixedDataSize, job.room().data(), &unusedResult,
                                &job.starARSubJpegSize);
}

void reportStarAR(const PackJob& job, int32_t size) {
    QIM_LOGD("starARParameters outStarARJpegPackSize is %d, subJpegInSize is %d", size,
             job.starARSubJpegSize);
    // Both sizes are written under one tag, the whole output first and the sub JPEG second.
    if (!job.tags.write(job.settings, TAMO_FEEDBACK_STAR_AR_PARAMETERS, size, job.starARSubJpegSize)) {
        QIM_LOGE("query starArParamters tag failed");
    }
    QIM_LOGD("JPG_PACK_TYPE_STAR_AR X");
}

// AIGC portrait and night: the main JPEG, then the mixed data.

void chooseAigc(PackJob& job) {
    job.images = {{Main, job.input(0)}, {Mixed, job.input(1)}};
}

PackedSize packAigc(PackJob& job, PackEntry entry) {
    const Payload main = job.jpeg(Main);
    // This size is only logged. The library call below is given the main JPEG's payload and takes
    // no size from here.
    const int mixedTrailerSize = asInt(BlobTrailer::locate(job.image(Mixed)).jpegSize());
    // The two types differ in the log text alone; the entry passed in selects the library
    // function.
    if (job.type == JPG_PACK_TYPE_AIGC_PORTRAIT) {
        QIM_LOGI("portrait aigc jpeg main buffer size %d mixedDataInSize %d", asInt(main.size),
                 mixedTrailerSize);
    } else {
        QIM_LOGI("night aigc jpeg main buffer size %d mixedDataInSize %d", asInt(main.size),
                 mixedTrailerSize);
    }
    return job.callWithOneJpeg(entry, main);
}

// AIGC studio: the main JPEG and the depth data in the first two positions, either way round.

bool isAigcOn(const PackJob& job) {
    QIM_LOGI("aigc inBufferList buffer number: %d,outBufferList buffer number: %d", asInt(job.inputs.size()),
             asInt(job.outputs.size()));
    const auto enable = job.tags.read<int32_t>(job.settings, TAMO_CONTROL_AIGC_ENABLE);
    if (enable) {
        QIM_LOGI("AIGC1V0 aigcEnable:%d", *enable);
    }
    // An empty optional is unequal to 1, so a missing tag means off, and so does any value other
    // than 1, such as 0 or 2.
    return enable == 1;
}

void chooseStudio(PackJob& job) {
    const auto found = job.findYuvInput();
    // When no YUV image is found, position 0 is taken for the depth data and position 1 for the
    // main JPEG.
    const size_t depthId = found.value_or(0);
    if (found) {
        const uint32_t size = peekJpegSize(job.input(depthId));
        QIM_LOGI("aigc InBufferList depthId buffer size: %d, depthId:%d", asInt(size), asInt(depthId));
    }
    // Only 0 and 1 can be swapped by 1 - depthId: a depth image at 0 gives the main JPEG at 1, and
    // the reverse. At 2 the unsigned subtraction would wrap to a huge index, so no role is
    // assigned then.
    if (depthId <= 1) {
        job.images = {{Main, job.input(1 - depthId)}, {Mixed, job.input(depthId)}};
    }
}

PackedSize packStudio(PackJob& job, PackEntry entry) {
    const Payload main = job.jpeg(Main);
    const int depthTrailerSize = asInt(BlobTrailer::locate(job.image(Mixed)).jpegSize());
    QIM_LOGI("aigc jpeg main buffer size %d, mixedDataInSize:%d", asInt(main.size), depthTrailerSize);
    // The call takes two JPEGs, and a studio capture has only one, so an empty payload fills the
    // second place.
    return job.callWithTwoJpegs(entry, main, Payload{});
}

// A span does not own its elements, so each entry gets a constant array of its own that lives as
// long as the program.
template <PackEntry entry>
constexpr PackEntry kOnly[] = {entry};

// One order serves packers with different sets of roles; the watermark and studio packers, for
// example, assign no Sub1.
constexpr PackRole kOutputLast[] = {Main, Sub1, Mixed, Out};
// Star AR takes its optional third image after the output, unlike the other types here.
constexpr PackRole kThirdImageLast[] = {Main, Sub1, Out, Mixed};

// The three watermark-like types differ only in their type and entry. With no isDue given, that
// field keeps its default.
constexpr Packer watermarkPacker(JPG_PACK_TYPE type, std::span<const PackEntry> entries) {
    return {
        .type = type,
        .entries = entries,
        .choose = chooseWatermark,
        .lockOrder = kOutputLast,
        .pack = packWatermark,
        .readsAfterWriting = readsLateUnlessItCopiesTheMainJpeg,
        .report = reportEncodeSize,
        .logOutputCount = [](int n) { QIM_LOGE("packWatermark output buffer size(%d)", n); },
        .logMissingImage = [] { QIM_LOGE("watermark jpgPack I/O stream is nullptr!"); },
        .logDone = [](int n) { QIM_LOGD("Watermark jpeg pack is done, outWatermarkJpegPackSize %d", n); },
    };
}

// Studio packing hangs on isAigcOn, the only such condition in this table. It sets no
// readsAfterWriting, since packStudio has no branch that copies the main JPEG alone.
constexpr Packer studioPacker(JPG_PACK_TYPE type, std::span<const PackEntry> entries) {
    return {
        .type = type,
        .entries = entries,
        .isDue = isAigcOn,
        .choose = chooseStudio,
        .lockOrder = kOutputLast,
        .pack = packStudio,
        .logOutputCount = [](int n) { QIM_LOGE("aigc bokeh jpeg pack output buffer size(%d)", n); },
        .logMissingImage = [] { QIM_LOGE("aigc bokeh jpgPack I/O stream is nullptr!"); },
        .logDone = [](int n) { QIM_LOGD("jpeg pack is done, outRefocusJpegPackSize %d", n); },
    };
}

// Each row ties a pack type to its library entry, the function that assigns roles, and the one
// that packs them. To add a type, keep these in step: the pack function may ask only for roles
// that the choose function assigns, and the lock order must name them too. The lambdas capture
// nothing, which lets them stand in a constant table as plain functions.
constexpr Packer kPackers[] = {
    {
        .type = JPG_PACK_TYPE_REFOCUS,
        .entries = kOnly<PackEntry::Refocus>,
        .choose = chooseRefocus,
        .lockOrder = kOutputLast,
        .pack = packRefocus,
        .readsAfterWriting = readsLateUnlessItCopiesTheMainJpeg,
        .logOutputCount = [](int n) { QIM_LOGE("bokeh jpeg pack output buffer size(%d)", n); },
        .logMissingImage = [] { QIM_LOGE("bokeh jpgPack I/O stream is nullptr!"); },
        .logDone = [](int n) { QIM_LOGD("jpeg pack is done, outRefocusJpegPackSize %d", n); },
    },
    {
        .type = JPG_PACK_TYPE_DOCUMENT,
        .entries = kOnly<PackEntry::Document>,
        .choose = chooseDocument,
        .lockOrder = kOutputLast,
        .pack = packDocument,
        .readsAfterWriting = readsLateUnlessItCopiesTheMainJpeg,
        .report = reportEncodeSize,
        .logOutputCount = [](int n) { QIM_LOGE("document jpeg pack output buffer size(%d)", n); },
        .logMissingImage = [] { QIM_LOGE("document jpgPack I/O stream is nullptr!"); },
        .logDone = [](int n) { QIM_LOGD("jpeg pack is done, outDocumentJpegPackSize %d", n); },
    },
    {
        .type = JPG_PACK_TYPE_STAR_AR,
        .entries = kOnly<PackEntry::StarAR>,
        .choose = chooseStarAR,
        .lockOrder = kThirdImageLast,
        .pack = packStarAR,
        .report = reportStarAR,
        .logOutputCount = [](int n) { QIM_LOGE("motion jpeg pack output buffer size(%d)", n); },
        .logMissingImage = [] { QIM_LOGE("motion jpgPack I/O stream is nullptr!"); },
        .logDone = [](int n) { QIM_LOGD("jpeg pack is done, outStarARJpegPackSize %d", n); },
    },
    {
        .type = JPG_PACK_TYPE_AIGC_PORTRAIT,
        .entries = kOnly<PackEntry::AIGCPortrait>,
        .choose = chooseAigc,
        .lockOrder = kOutputLast,
        .pack = packAigc,
        .logOutputCount = [](int n) { QIM_LOGE("aigc portrait jpeg pack output buffer size(%d)", n); },
        .logMissingImage = [] { QIM_LOGE("aigc portrait jpgPack I/O stream is nullptr!"); },
        .logDone = [](int n) { QIM_LOGD("jpeg pack is done, outAIGCPortraitJpegPackSize %d", n); },
    },
    {
        .type = JPG_PACK_TYPE_AIGC_NIGHT,
        .entries = kOnly<PackEntry::AIGCNight>,
        .choose = chooseAigc,
        .lockOrder = kOutputLast,
        .pack = packAigc,
        .logOutputCount = [](int n) { QIM_LOGE("aigc jpeg pack output buffer size(%d)", n); },
        .logMissingImage = [] { QIM_LOGE("aigc jpgPack I/O stream is nullptr!"); },
        .logDone = [](int n) { QIM_LOGD("jpeg pack is done, outAIGCNightJpegPackSize %d", n); },
    },
    watermarkPacker(JPG_PACK_TYPE_WATERMARK_TEXT, kOnly<PackEntry::WatermarkText>),
    watermarkPacker(JPG_PACK_TYPE_WATERMARK_FRAME, kOnly<PackEntry::WatermarkFrame>),
    watermarkPacker(JPG_PACK_TYPE_DEGLARE, kOnly<PackEntry::Deglare>),
    studioPacker(JPG_PACK_TYPE_AIGC_STUDIO, kOnly<PackEntry::AIGCStudio>),
    studioPacker(JPG_PACK_TYPE_AIGC_STUDIO_FRONT, kOnly<PackEntry::AIGCStudioFront>),
};

}  // namespace

// The span refers to a constant table with static lifetime, so a caller may keep it.
std::span<const Packer> multiImagePackers() {
    return kPackers;
}

}  // namespace qim
