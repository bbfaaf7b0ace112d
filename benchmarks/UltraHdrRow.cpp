// The demo's scene at 12 megapixels, through the JPEG pack node and through libultrahdr alone.
#include <ultrahdr_api.h>

#include <vector>

#include "algo/AlgoManager.h"
#include "algo/utils/exif_info.h"
#include "benchmarks/Measure.h"
#include "benchmarks/Rows.h"
#include "config/StreamFormats.h"
#include "examples/capture/Exposure.h"
#include "examples/capture/Photo.h"
#include "host/Host.h"

namespace qim::bench {
namespace {

constexpr uint32_t kWidth = 4000;
constexpr uint32_t kHeight = 3000;

// What the pack node asks of libultrahdr.
constexpr int kBaseQuality = 90;
constexpr int kGainMapQuality = 85;
// A factor of 4 makes the gain map of a 4000 by 3000 photo 1000 by 750.
constexpr int kGainMapScaleFactor = 4;

void check(const uhdr_error_info_t& status) {
    require(status.error_code == UHDR_CODEC_OK, "libultrahdr succeeds");
}

// libultrahdr takes no interleaved 8-bit chroma. The node splits it on the clock, and this side off it.
class BareEncoder {
public:
    explicit BareEncoder(const demo::Exposure& exposure) : m_exposure(exposure) {
        // Plane 1 holds chroma in pairs, Cb first: bytes 0 and 1 become m_cb[0] and m_cr[0]. The
        // encoder is later given a stride of kWidth / 2 for each half, so the rows must follow one
        // another without padding.
        const std::span<const uint8_t> pairs = exposure.sdr->planeBytes(1);
        for (size_t i = 0; i < pairs.size(); i += 2) {
            m_cb.push_back(pairs[i]);
            m_cr.push_back(pairs[i + 1]);
        }
    }

    // Returns the size of the file.
    size_t encode() {
        uhdr_codec_private_t* encoder = uhdr_create_encoder();
        setImages(encoder);
        check(uhdr_enc_set_quality(encoder, kBaseQuality, UHDR_BASE_IMG));
        check(uhdr_enc_set_quality(encoder, kGainMapQuality, UHDR_GAIN_MAP_IMG));
        check(uhdr_enc_set_gainmap_scale_factor(encoder, kGainMapScaleFactor));
        // Zero asks for a gain map of one channel.
        check(uhdr_enc_set_using_multi_channel_gainmap(encoder, 0));
        check(uhdr_enc_set_preset(encoder, UHDR_USAGE_REALTIME));
        check(uhdr_encode(encoder));
        // The stream belongs to the encoder, so its size is read before the release frees it.
        const size_t size = uhdr_get_encoded_stream(encoder)->data_sz;
        uhdr_release_encoder(encoder);
        return size;
    }

private:
    void setImages(uhdr_codec_private_t* encoder) {
        // Strides count pixels, not bytes: a P010 luma row is 4000 although each sample takes two
        // bytes, and so is a chroma row, with 2000 interleaved pairs.
        uhdr_raw_image_t hdr{UHDR_IMG_FMT_24bppYCbCrP010,
                             UHDR_CG_DISPLAY_P3,
                             UHDR_CT_HLG,
                             UHDR_CR_LIMITED_RANGE,
                             kWidth,
                             kHeight,
                             {m_exposure.hdr->planeBytes(0).data(), m_exposure.hdr->planeBytes(1).data()},
                             {kWidth, kWidth}};
        uhdr_raw_image_t sdr{UHDR_IMG_FMT_12bppYCbCr420,
                             UHDR_CG_DISPLAY_P3,
                             UHDR_CT_SRGB,
                             UHDR_CR_FULL_RANGE,
                             kWidth,
                             kHeight,
                             {m_exposure.sdr->planeBytes(0).data(), m_cb.data(), m_cr.data()},
                             {kWidth, kWidth / 2, kWidth / 2}};
        check(uhdr_enc_set_raw_image(encoder, &hdr, UHDR_HDR_IMG));
        check(uhdr_enc_set_raw_image(encoder, &sdr, UHDR_SDR_IMG));
    }

    // Held by reference and read on each encode, so the exposure must outlive the encoder.
    const demo::Exposure& m_exposure;
    std::vector<uint8_t> m_cb;
    std::vector<uint8_t> m_cr;
};

}  // namespace

// Both sides encode the same exposure, one call to a timing.
void ultraHdr(benchmark::State& state) {
    const demo::Exposure exposure = demo::exposeScene(kWidth, kHeight);
    // A JPEG blob has no rows of pixels, so it is made 12,000,000 wide and 1 high.
    const host::HostImagePtr blob = host::makeImage(kWidth * kHeight, 1, Format_Jpeg);
    // Must come before the BareEncoder, whose constructor reads through exposure.sdr.
    require(exposure.sdr && blob, "there is memory for the images");
    BareEncoder bare(exposure);

    AlgoUtils::AlgoManager manager;
    manager.init(0);
    const std::shared_ptr<IAlgoEntrance> node = manager.getAlgoEntrance(JPGPACK_NODE);
    require(node != nullptr, "node 20 has an entrance");
    demo::configureForUltraHdr(*node);

    // Keeps the size from the last encode for the check that follows the rounds.
    size_t bareSize = 0;
    const auto pack = [&] { require(demo::pack(*node, exposure, blob), "the pack succeeds"); };
    const auto encode = [&] { bareSize = bare.encode(); };
    compare(
        state, [&] { return timeOf(1, pack); }, [&] { return timeOf(1, encode); });
    // The subtraction is unsigned, so a packed file smaller than the bare one wraps to a huge
    // value and fails the check too.
    require(demo::jpegIn(*blob).size() - bareSize <= kJpegRExifBufferSize,
            "the two files differ by EXIF alone");
    manager.uninit();
}

}  // namespace qim::bench
