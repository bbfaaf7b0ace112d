// Assembles the final still image of the JPEG pack node.
#pragma once

#include <cstdint>

#include "algo/utils/JpgPackType.h"
#include "algo/utils/pack/PackLibrary.h"
#include "config/TagAccess.h"
#include "platform/Export.h"
#include "platform/StreamBuffer.h"

namespace qim {

// Has no lock: its owner makes one call at a time.
class JpgPackUtil {
public:
    QIM_EXPORT JpgPackUtil();
    QIM_EXPORT ~JpgPackUtil();

    // Opens the packing library ahead of the first configuration. Its handle, or null.
    QIM_EXPORT void* openAlgo();

    // Chooses the pack type from the configuration's metadata.
    QIM_EXPORT void init(MetadataPtr configuration);

    // Packs the inputs into the first output, and returns the size that it has written into that output's
    // blob trailer. The result is 0 when there was nothing to pack and when the pack failed; `*failed` tells
    // the two apart. After a failure the reason is logged and the trailer claims no size, unless those bytes
    // lie in an input's memory, where they stay as they were. A refusal writes nothing into an input; an
    // output that is the main JPEG, which a pack may write once it has read it, may have been written before
    // a later step failed, and its trailer then still claims the main JPEG's size.
    QIM_EXPORT int32_t processJpegPack(StreamBufferList inputs, StreamBufferList outputs,
                                       MetadataPtr settings, bool* failed);

    // The same, for a caller that cannot tell a failure from nothing to pack.
    QIM_EXPORT int32_t processJpegPack(StreamBufferList inputs, StreamBufferList outputs,
                                       MetadataPtr settings);

private:
    bool takePackType(const MetadataPtr& configuration);
    void takeGainMapSwitch(const MetadataPtr& configuration);
    uint32_t readMixedDataSize(const MetadataPtr& settings) const;

    JPG_PACK_TYPE m_packType = JPG_PACK_TYPE_NONE;
    // What the last configuration asked for, if it found no library. Those packs are due, and fail.
    JPG_PACK_TYPE m_unservedPackType = JPG_PACK_TYPE_NONE;
    PackLibrary m_library;
    const TagAccess m_tags;
    bool m_qrt3v0HwEncode = false;
    bool m_qrt4v0PureHwEncode = false;
};

}  // namespace qim
