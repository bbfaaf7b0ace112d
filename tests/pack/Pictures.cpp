/*
 * Makes the packers' input pictures in memory and turns their output back into pixels that a test
 * can compare. JPEGs come from libjpeg as plain bytes, and blobOf puts them into a larger buffer
 * that ends in a trailer with the claimed size. Raw SDR and HDR pictures are written sample by
 * sample through the host image's rows, with padding, so that code which ignores a stride or a
 * plane offset reads the wrong samples. The two decoders share no state, and what they return is
 * copied out before their library objects are released.
 */
#include "tests/pack/Pictures.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <ultrahdr_api.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "config/StreamFormats.h"

namespace qim::test {
namespace {

// Counted in samples across and in rows down, so brightHdr doubles it to get bytes.
constexpr uint32_t kPadding = 16;

// By the equations of JFIF.
Colour toYCbCr(Colour rgb) {
    // Red {200, 40, 30} gives y = 86.7, hence the bytes 87, 96 and 209. Chroma is taken from the
    // unrounded y, so that rounding happens just once per byte.
    const double y = 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
    const auto byte = [](double value) { return static_cast<uint8_t>(std::lround(value)); };
    return {byte(y), byte(128 + (rgb[2] - y) / 1.772), byte(128 + (rgb[0] - y) / 1.402)};
}

// Of a half-precision number that is finite and not negative.
float toFloat(uint16_t half) {
    // The shift lines the 10 mantissa bits up with the 23 of a float, but leaves an exponent with
    // a bias of 15 where a float has 127; scaling by 2^112 makes up for it. 0x3C00 becomes 2^-112
    // and then 1. Subnormal halves come out right too, as they turn into subnormal floats first.
    return std::ldexp(std::bit_cast<float>(uint32_t{half} << 13), 127 - 15);
}

Picture<std::array<float, 3>> lightOf(const uhdr_raw_image_t& image) {
    Picture<std::array<float, 3>> picture{image.w, image.h};
    const auto* rows = static_cast<const std::array<uint16_t, 4>*>(image.planes[UHDR_PLANE_PACKED]);
    for (size_t y = 0; y < image.h; ++y) {
        // The stride counts whole pixels of four halves, not bytes. Alpha is dropped.
        for (const auto& rgba : std::span(rows + y * image.stride[UHDR_PLANE_PACKED], image.w)) {
            picture.pixels.push_back({toFloat(rgba[0]), toFloat(rgba[1]), toFloat(rgba[2])});
        }
    }
    return picture;
}

}  // namespace

Bytes jpegOf(Colour colour, uint32_t width, uint32_t height) {
    jpeg_error_mgr errors{};
    jpeg_compress_struct encoder{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* data = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer itself and may replace it as it grows, so `data` and `size` are
    // valid only after jpeg_finish_compress, and the buffer must go back through free().
    jpeg_mem_dest(&encoder, &data, &size);
    encoder.image_width = width;
    encoder.image_height = height;
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder);
    // Must follow jpeg_set_defaults, which turns the header on again. Without it the tests can put
    // segments of their own right behind the start marker.
    encoder.write_JFIF_header = FALSE;
    jpeg_start_compress(&encoder, TRUE);
    std::vector<Colour> pixels(width, colour);
    // One row of pixels serves for the whole height; libjpeg moves next_scanline on with each row
    // that it takes.
    for (JSAMPROW row = pixels.front().data(); encoder.next_scanline < height;) {
        jpeg_write_scanlines(&encoder, &row, 1);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    Bytes file(data, data + size);
    std::free(data);
    return file;
}

Bytes segmentOf(uint8_t marker, std::string_view data) {
    // The length field counts its own two bytes but not the marker: the 9 bytes of "a comment" are
    // stored as 11. The data may be at most 65533 bytes long.
    const size_t length = data.size() + 2;
    Bytes segment{0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
    std::copy(data.begin(), data.end(), std::back_inserter(segment));
    return segment;
}

host::HostImagePtr blobOf(const Bytes& jpeg, uint32_t capacity) {
    host::HostImagePtr blob = host::makeImage(capacity, 1, Format_Jpeg);
    std::copy(jpeg.begin(), jpeg.end(), blob->bytes().begin());
    // The trailer is the last eight bytes of the buffer: 0xFF in front and the size in the final
    // four. The JPEG must therefore be at least eight bytes shorter than the capacity, or the
    // trailer overwrites its end.
    blob->bytes().last(8).front() = 0xFF;
    claimSize(blob, jpeg.size());
    return blob;
}

void claimSize(const host::HostImagePtr& image, uint32_t size) {
    // Copied bytewise in the host's byte order, because the end of the buffer need not be aligned
    // for a uint32_t.
    std::memcpy(image->bytes().last(sizeof(size)).data(), &size, sizeof(size));
}

uint32_t claimedSize(const host::HostImagePtr& image) {
    uint32_t size = 0;
    std::memcpy(&size, image->bytes().last(sizeof(size)).data(), sizeof(size));
    return size;
}

host::HostImagePtr sideImage(uint8_t seed) {
    host::HostImagePtr image = host::makeImage(kWidth, kHeight, Format_YCBCR_420_888);
    // The values wrap after 255, so two seeds give different bytes at every position.
    std::iota(image->bytes().begin(), image->bytes().end(), seed);
    return image;
}

host::HostImagePtr quarteredSdr(uint32_t format, ChromaOrder order) {
    constexpr Colour kQuarters[2][2] = {{kRed, kGreen}, {kBlue, kGrey}};
    host::HostImagePtr image =
        host::makeImage(kWidth, kHeight, format, kWidth + kPadding, kHeight + kPadding);
    const bool planar = image->layout().planeCount == 3;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            // Doubling before the division picks the half: rows 0 to 23 give 0 and rows 24 to 47
            // give 1.
            Colour pixel = toYCbCr(kQuarters[2 * y / kHeight][2 * x / kWidth]);
            if (order == ChromaOrder::CrFirst) {
                std::swap(pixel[1], pixel[2]);
            }
            image->row(0, y)[x] = pixel[0];
            // Four pixels write the same chroma sample. They agree, since the quarters meet at
            // even coordinates (32 and 24). For x = 5 a planar image uses index 2, and an
            // interleaved one uses 4 and 5 for the pair.
            image->row(1, y / 2)[planar ? x / 2 : x / 2 * 2] = pixel[1];
            image->row(planar ? 2 : 1, y / 2)[planar ? x / 2 : x / 2 * 2 + 1] = pixel[2];
        }
    }
    return image;
}

// Grey, at HLG's 75 %: as bright as SDR white. A row may begin between two samples.
host::HostImagePtr brightHdr(uint32_t width, uint32_t height, uint32_t stride) {
    // P010 keeps its ten bits at the top of each 16-bit sample, hence the shift by 6. In narrow
    // range black is 64 and white lies 876 steps above it, of which 657 are 75 %; 512 is neutral
    // chroma.
    constexpr uint16_t kSamples[] = {(64 + 657) << 6, 512 << 6};
    host::HostImagePtr image = host::makeImage(
        width, height, Format_P010, stride != 0 ? stride : 2 * (width + kPadding), height + kPadding);
    for (uint32_t plane = 0; plane < 2; ++plane) {
        for (uint32_t y = 0; y < image->layout().planes[plane].rows; ++y) {
            uint8_t* row = image->row(plane, y).data();
            // `width` samples are right for the chroma plane as well: it has half as many pairs,
            // but two samples in each.
            for (uint32_t x = 0; x < width; ++x) {
                std::memcpy(row + x * sizeof(uint16_t), &kSamples[plane], sizeof(uint16_t));
            }
        }
    }
    return image;
}

Picture<Colour> decodeJpeg(std::span<const uint8_t> file) {
    jpeg_error_mgr errors{};
    jpeg_decompress_struct decoder{};
    decoder.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, file.data(), file.size());
    jpeg_read_header(&decoder, TRUE);
    // Must stand between reading the header, which chooses a default, and the start of
    // decompression, which fixes the output format.
    decoder.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder);
    Picture<Colour> picture{decoder.output_width, decoder.output_height};
    picture.pixels.resize(size_t{picture.width} * picture.height);
    while (decoder.output_scanline < picture.height) {
        JSAMPROW row = picture.pixels[size_t{decoder.output_scanline} * picture.width].data();
        jpeg_read_scanlines(&decoder, &row, 1);
    }
    jpeg_finish_decompress(&decoder);
    jpeg_destroy_decompress(&decoder);
    // libjpeg repairs damaged data where it can and merely counts a warning, so without this check
    // a broken file could pass as a picture.
    EXPECT_EQ(errors.num_warnings, 0) << "libjpeg found the file damaged";
    return picture;
}

// Takes the file by value because libultrahdr wants a pointer to mutable data, which has to stay
// valid until decoding is done.
std::optional<UltraHdrView> decodeUltraHdr(Bytes file) {
    const std::unique_ptr<uhdr_codec_private_t, decltype(&uhdr_release_decoder)> owner(uhdr_create_decoder(),
                                                                                       uhdr_release_decoder);
    uhdr_codec_private_t* decoder = owner.get();
    uhdr_compressed_image_t image{file.data(),         file.size(),         file.size(),
                                  UHDR_CG_UNSPECIFIED, UHDR_CT_UNSPECIFIED, UHDR_CR_UNSPECIFIED};
    uhdr_dec_set_image(decoder, &image);
    uhdr_dec_set_out_img_format(decoder, UHDR_IMG_FMT_64bppRGBAHalfFloat);
    uhdr_dec_set_out_color_transfer(decoder, UHDR_CT_LINEAR);
    if (uhdr_decode(decoder).error_code != UHDR_CODEC_OK) {
        return std::nullopt;
    }
    // The Exif block, the image and the metadata belong to the decoder, so all of them are copied
    // into the view before `owner` releases it.
    const uhdr_mem_block_t& exif = *uhdr_dec_get_exif(decoder);
    const auto* exifData = static_cast<const uint8_t*>(exif.data);
    return UltraHdrView{lightOf(*uhdr_get_decoded_image(decoder)),
                        std::bit_cast<GainMapMetadata>(*uhdr_dec_get_gainmap_metadata(decoder)),
                        static_cast<uint32_t>(uhdr_dec_get_gainmap_width(decoder)),
                        Bytes(exifData, exifData + exif.data_sz)};
}

}  // namespace qim::test
