/*
 * Builds an Ultra HDR JPEG with libultrahdr, either from a finished base JPEG and gain map JPEG
 * with metadata, or from an HDR and an SDR rendition of the same picture. Both ways fill records
 * that merely point at the caller's memory, give them to a fresh encoder and meet in encodeInto,
 * which applies the settings, encodes and copies the result. The output is first written by that
 * copy, after the inputs have been used. A failed library call is logged and ends the encode with
 * nullopt.
 */
#include "algo/utils/pack/UltraHdrEncoder.h"

#include <ultrahdr_api.h>

#include <bit>
#include <cstring>
#include <limits>
#include <memory>

#include "algo/utils/pack/ExifPlacement.h"
#include "common/Log.h"

namespace qim {
namespace {

constexpr int kBaseQuality = 90;
constexpr int kGainMapQuality = 85;
// Divides each side of a computed gain map: a 4000x3000 photo gets one of 1000x750.
constexpr int kGainMapScaleFactor = 4;
constexpr float kGainMapGamma = 1.0F;

using Encoder = std::unique_ptr<uhdr_codec_private_t, decltype(&uhdr_release_encoder)>;

// A null encoder is refused by every call, like any other bad argument.
Encoder createEncoder() {
    return {uhdr_create_encoder(), uhdr_release_encoder};
}

// Reduces a status to a bool so that calls can be chained with &&: the chain stops at the first
// failure, and that one is logged.
bool succeeded(const uhdr_error_info_t& status) {
    if (status.error_code != UHDR_CODEC_OK) {
        QIM_LOGE("jpeg pack: libultrahdr failed with error %d: %s", asInt(status.error_code),
                 status.has_detail != 0 ? status.detail : "no detail");
    }
    return status.error_code == UHDR_CODEC_OK;
}

// The target display's peak brightness is left to the library.
bool applySettings(uhdr_codec_private_t* encoder) {
    // The 0 asks for a single channel in a gain map that the library computes. The boost limits
    // span all positive normal floats, as min() is the smallest of these and not a negative
    // number, so they hardly constrain the content.
    return succeeded(uhdr_enc_set_quality(encoder, kBaseQuality, UHDR_BASE_IMG)) &&
           succeeded(uhdr_enc_set_quality(encoder, kGainMapQuality, UHDR_GAIN_MAP_IMG)) &&
           succeeded(uhdr_enc_set_gainmap_scale_factor(encoder, kGainMapScaleFactor)) &&
           succeeded(uhdr_enc_set_using_multi_channel_gainmap(encoder, 0)) &&
           succeeded(uhdr_enc_set_gainmap_gamma(encoder, kGainMapGamma)) &&
           succeeded(uhdr_enc_set_preset(encoder, UHDR_USAGE_REALTIME)) &&
           succeeded(uhdr_enc_set_min_max_content_boost(encoder, std::numeric_limits<float>::min(),
                                                        std::numeric_limits<float>::max()));
}

// The library's records have no const pointers, but it only reads its inputs.
void* inputPointer(const uint8_t* data) {
    return const_cast<uint8_t*>(data);
}

uhdr_compressed_image_t compressedImage(std::span<const uint8_t> jpeg) {
    // The size appears twice, as the length of the data and as the capacity of its buffer.
    return {inputPointer(jpeg.data()), jpeg.size(),         jpeg.size(),
            UHDR_CG_DISPLAY_P3,        UHDR_CT_UNSPECIFIED, UHDR_CR_UNSPECIFIED};
}

uhdr_raw_image_t rawImage(const Yuv420Image& image, uhdr_img_fmt_t format, uhdr_color_transfer_t transfer,
                          uhdr_color_range_t range) {
    uhdr_raw_image_t raw{format, UHDR_CG_DISPLAY_P3, transfer, range, image.width, image.height, {}, {}};
    // The planes must come in the library's order, luma first, and number at most three. The
    // library counts strides in pixels, so a P010 row of 8192 bytes has a stride of 4096.
    for (size_t i = 0; i < image.planes.size(); ++i) {
        raw.planes[i] = inputPointer(image.planes[i].data);
        raw.stride[i] = image.planes[i].stride;
    }
    return raw;
}

std::optional<int32_t> encodeInto(uhdr_codec_private_t* encoder, std::span<uint8_t> output) {
    // Settings have to precede uhdr_encode, since an encoder takes no more configuration once it
    // has run.
    if (!applySettings(encoder) || !succeeded(uhdr_encode(encoder))) {
        return std::nullopt;
    }
    // The stream belongs to the encoder and goes away with it, hence the copy below. It is there
    // to dereference because the encode has succeeded.
    const uhdr_compressed_image_t& file = *uhdr_get_encoded_stream(encoder);
    // Checked before copying, so a file that is too large leaves the output untouched.
    if (file.data_sz > output.size()) {
        QIM_LOGE("jpeg pack: no room, the Ultra HDR image has %zu bytes and the output %zu", file.data_sz,
                 output.size());
        return std::nullopt;
    }
    std::memcpy(output.data(), file.data, file.data_sz);
    return static_cast<int32_t>(file.data_sz);
}

}  // namespace

std::optional<int32_t> encodeUltraHdr(std::span<const uint8_t> baseJpeg, std::span<const uint8_t> gainMapJpeg,
                                      const GainMapMetadata& metadata, std::span<uint8_t> output) {
    // Must outlive the encode, because base points into these bytes when there are any. Otherwise
    // the caller's JPEG is used as it is.
    const auto reordered = withExifFirst(baseJpeg);
    uhdr_compressed_image_t base = compressedImage(reordered ? std::span(*reordered) : baseJpeg);
    uhdr_compressed_image_t gainMap = compressedImage(gainMapJpeg);
    // The compiler checks only that both types have the same size and can be copied bytewise. The
    // order and meaning of the fields must be kept equal by hand.
    auto gainMapMetadata = std::bit_cast<uhdr_gainmap_metadata_t>(metadata);

    const Encoder encoder = createEncoder();
    if (!succeeded(uhdr_enc_set_compressed_image(encoder.get(), &base, UHDR_BASE_IMG)) ||
        !succeeded(uhdr_enc_set_gainmap_image(encoder.get(), &gainMap, &gainMapMetadata))) {
        return std::nullopt;
    }
    return encodeInto(encoder.get(), output);
}

std::optional<int32_t> encodeUltraHdr(const Yuv420Image& hdr, const Yuv420Image& sdr,
                                      std::span<const uint8_t> exif, std::span<uint8_t> output) {
    // The formats are declared, not detected: 10-bit HLG in limited range against 8-bit sRGB in
    // full range. Pixels of another kind would still encode, but with wrong brightness or colours.
    uhdr_raw_image_t hdrImage =
        rawImage(hdr, UHDR_IMG_FMT_24bppYCbCrP010, UHDR_CT_HLG, UHDR_CR_LIMITED_RANGE);
    uhdr_raw_image_t sdrImage = rawImage(sdr, UHDR_IMG_FMT_12bppYCbCr420, UHDR_CT_SRGB, UHDR_CR_FULL_RANGE);
    uhdr_mem_block_t exifBlock{inputPointer(exif.data()), exif.size(), exif.size()};

    const Encoder encoder = createEncoder();
    // All three inputs are required. If the EXIF block is refused, there is no second attempt
    // without it.
    if (!succeeded(uhdr_enc_set_raw_image(encoder.get(), &hdrImage, UHDR_HDR_IMG)) ||
        !succeeded(uhdr_enc_set_raw_image(encoder.get(), &sdrImage, UHDR_SDR_IMG)) ||
        !succeeded(uhdr_enc_set_exif_data(encoder.get(), &exifBlock))) {
        return std::nullopt;
    }
    return encodeInto(encoder.get(), output);
}

}  // namespace qim
