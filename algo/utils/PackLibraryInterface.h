// What the JPEG pack node and the packing library agree on.
//
// An address is that of plane 0 of a locked image, and a size counts bytes. Every entry point returns the
// size of the JPEG that the output then holds; a result of 0 or less says that it failed.
//
// The output is never the buffer of an input but the main JPEG's, which it may be: an entry point allows for
// that, as by moving the main JPEG into place before it writes anything else.
//
// The entry points are told no capacity. Instead, the output has room for the sizes of everything that is
// passed with an address, and kPackOverhead bytes more. The node makes no call for which that does not
// hold, and an entry point must write nothing beyond it.
#pragma once

#include <cstdint>

#include "platform/Export.h"

namespace qim {

inline constexpr const char* kPackLibraryPath = "vendor/lib64/libtamo.gub.algo.common.so";

// What an entry point may add to its inputs: headers, tags and tables of its own.
inline constexpr uint32_t kPackOverhead = 1024;

// The mixed data is the side input: depth, a YUV image, a watermark. Its size may be 0.
using PackOneJpeg = int32_t(const uint8_t* mainJpeg, uint32_t mainSize, const uint8_t* mixedData,
                            uint32_t mixedDataSize, uint8_t* output);

// The studio entry points get a null second JPEG.
using PackTwoJpegs = int32_t(const uint8_t* mainJpeg, uint32_t mainSize, const uint8_t* secondJpeg,
                             uint32_t secondSize, const uint8_t* mixedData, uint32_t mixedDataSize,
                             uint8_t* output);

// The third image may be null, whatever the mixed-data size is. Both results start at 0; the node reports B
// to the framework as the size of the second JPEG.
using PackStarAR = int32_t(const uint8_t* mainJpeg, uint32_t mainSize, const uint8_t* secondJpeg,
                           uint32_t secondSize, const uint8_t* thirdImage, uint32_t mixedDataSize,
                           uint8_t* output, int32_t* resultA, int32_t* resultB);

// These two work in place: the output already holds the Ultra HDR image.
using ExtendUltraHdr = int32_t(uint8_t* output, uint32_t ultraHdrSize, const uint8_t* mixedData,
                               uint32_t mixedDataSize);
using ExtendUltraHdrBokeh = int32_t(const uint8_t* ultraHdr, uint32_t ultraHdrSize, const uint8_t* subImage1,
                                    uint32_t subImage1Size, const uint8_t* subImage2, uint32_t subImage2Size,
                                    const uint8_t* mixedData, uint32_t mixedDataSize, uint8_t* output);

// The stream record under which a gain-map JPEG follows its main JPEG.
inline constexpr uint32_t kGainMapStreamKey = 0x00030001;
inline constexpr char kGainMapStreamType = 1;

}  // namespace qim

// Defined by the packing library. The node finds them by name and does not link against them.
extern "C" {
QIM_EXPORT qim::PackTwoJpegs packRefocusJpegs_qim;
QIM_EXPORT qim::PackOneJpeg packDocmentJpegs_qim;
QIM_EXPORT qim::PackOneJpeg packWatermarkTextJpegs_qim;
QIM_EXPORT qim::PackTwoJpegs packQrtJpegs_qim;
QIM_EXPORT qim::ExtendUltraHdr packSpecialQrtJpegs_qim;
QIM_EXPORT qim::PackStarAR packStarARJpegs_qim;
QIM_EXPORT qim::PackOneJpeg packWatermarkFrameJpegs_qim;
QIM_EXPORT qim::PackOneJpeg packAIGCPortrait_qim;
QIM_EXPORT qim::PackOneJpeg packAIGCNight_qim;
QIM_EXPORT qim::PackTwoJpegs packAIGCStudio_qim;
QIM_EXPORT qim::PackTwoJpegs packAIGCStudioFront_qim;
QIM_EXPORT qim::PackOneJpeg packDeglareJpegs_qim;
QIM_EXPORT qim::ExtendUltraHdrBokeh packRefocusQrtJpegs_qim;
}
