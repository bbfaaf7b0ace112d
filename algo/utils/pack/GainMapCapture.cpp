/*
 * Maps the positions of a capture's inputs to pack roles, and holds small helpers for reading and
 * logging them. The plain and bokeh layouts both go through chooseMasterAndGainMap.
 */
#include "algo/utils/pack/GainMapCapture.h"

#include "algo/utils/pack/JpegBlob.h"
#include "common/Log.h"

namespace qim {

using enum PackRole;

void chooseMasterAndGainMap(PackJob& job, size_t master, size_t gainMap, const ImagePtr& mixed) {
    // This replaces the whole map, so roles beyond these must be added after the call, as
    // chooseBokehCapture does with its sub-images.
    job.images = {{Main, job.input(master)}, {GainMap, job.input(gainMap)}};
    if (job.mixedDataSize != 0) {
        job.images[Mixed] = mixed;
    }
}

void choosePlainCapture(PackJob& job) {
    chooseMasterAndGainMap(job, 0, 1, job.input(2));
}

void chooseBokehCapture(PackJob& job, bool attachesSubImages) {
    chooseMasterAndGainMap(job, 0, 3, job.input(1));
    job.images[Sub1] = job.input(2);
    job.images[Sub2] = job.input(4);
    job.attachesSubImages = attachesSubImages;
}

unsigned firstHandleWordOf(const ImagePtr& image) {
    const NativeHandle* handle = image ? image->getNativeHandle() : nullptr;
    return handle != nullptr ? static_cast<unsigned>(handle->version) : 0;
}

Payload unloggedJpeg(const PackJob& job, PackRole role) {
    // The size comes from the trailer in the image's memory, so the image must be locked by now.
    return job.jpeg(role, BlobTrailer(job.image(role)).jpegSize());
}

void logGainMapOutputCount(int count) {
    QIM_LOGE("jpeg pack output buffer size(%d)", count);
}

void logMissingGainMapImage() {
    QIM_LOGE("gainmap jpgPack I/O stream is nullptr!");
}

}  // namespace qim
