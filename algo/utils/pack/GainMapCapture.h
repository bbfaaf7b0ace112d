// The inputs of a capture with a gain map, as the single-channel and the three-channel packers both see them.
#pragma once

#include <cstddef>

#include "algo/utils/pack/PackJob.h"

namespace qim {

inline constexpr PackEntry kGainMapEntries[] = {PackEntry::Qrt, PackEntry::SpecialQrt, PackEntry::RefocusQrt};

inline constexpr size_t kBokehInputCount = 5;

// By position. The mixed image is chosen only when the request gives it a size.
void chooseMasterAndGainMap(PackJob& job, size_t master, size_t gainMap, const ImagePtr& mixed);

// Master, gain map, mixed data.
void choosePlainCapture(PackJob& job);

// Master, mixed data, sub-image, gain map, sub-image.
void chooseBokehCapture(PackJob& job, bool attachesSubImages);

// As job.jpeg(role), for the two images whose planes these packers log in their own words.
Payload unloggedJpeg(const PackJob& job, PackRole role);

// What the input listings print; 0 without a handle.
unsigned firstHandleWordOf(const ImagePtr& image);

void logGainMapOutputCount(int count);
void logMissingGainMapImage();

}  // namespace qim
