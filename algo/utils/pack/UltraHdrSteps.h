// What the gain-map packers do between locking and the trailer. Each step starts from the job's locked
// images.
#pragma once

#include "algo/utils/pack/PackJob.h"

namespace qim {

// The images that a bokeh capture attaches beside its mixed data.
struct SubImages {
    Payload first;
    Payload second;
};

// Empty payloads unless the job attaches sub-images.
SubImages subImagesOf(const PackJob& job);

// The three ways to an Ultra HDR image in the output.
PackedSize encodeSingleChannel(const PackJob& job, const Payload& master, const Payload& gainMap);
PackedSize encodeThreeChannels(const PackJob& job, const Payload& master, const Payload& gainMap);
PackedSize encodeUncompressed(const PackJob& job);

// Has the packing library extend the Ultra HDR image in the output.
PackedSize attachMixedData(const PackJob& job, int32_t ultraHdrSize, const SubImages& subImages);

// Whether attachMixedData takes the image in that role, which it reads after the encode has written the
// output. The encode reads its own inputs whole before it writes.
bool isAttachedAfterEncoding(const PackJob& job, PackRole role);

}  // namespace qim
