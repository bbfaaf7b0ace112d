// Plays the sensor and the image processor: turns the scene into the two images of an HDR capture.
#pragma once

#include <cstdint>

#include "host/HostImage.h"

namespace qim::demo {

struct Exposure {
    host::HostImagePtr sdr;  // NV12 in full range, with the sRGB curve.
    host::HostImagePtr hdr;  // P010 in limited range, with the HLG curve.
};

// Both sizes are even. Without memory for them, the images are null.
Exposure exposeScene(uint32_t width, uint32_t height);

}  // namespace qim::demo
