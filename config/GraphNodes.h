// The nodes of the framework's processing graph.
#pragma once

#include <cstdint>
#include <string>

#include "config/NameTable.h"
#include "platform/Export.h"

// X(name, id, display name)
// clang-format off
#define QIM_GRAPH_NODES(X) \
    X(REALTIME_NODE, 0, "RtNode") \
    X(RTYP_NODE, 1, "RtYpNode") \
    X(RTY2Y_NODE, 2, "RtY2yNode") \
    X(RTY2Y_DFP_NODE, 3, "RtY2yDFPNode") \
    X(RTY2Y_POSTEDIT_NODE, 4, "RtY2yPostEditNode") \
    X(RTYP2_NODE, 5, "RtYp2Node") \
    X(RTY2Y2_NODE, 6, "RtY2y2Node") \
    X(RTY2Y3_NODE, 7, "RtY2y3Node") \
    X(RTYP3_NODE, 8, "RtYp3Node") \
    X(RTRP_NODE, 9, "RtRpNode") \
    X(RTR2Y_NODE, 10, "RtR2yNode") \
    X(RTCPY_NODE, 11, "RtCpyNode") \
    X(RTSRC_NODE, 12, "RtSrcNode") \
    X(COPY_NODE, 13, "CopyNode") \
    X(RAWPROC_NODE, 14, "RawprocNode") \
    X(RAW2YUV_NODE, 15, "Raw2yuvNode") \
    X(YUVPROC_NODE, 16, "YuvprocNode") \
    X(YUV2JPG_NODE, 17, "Yuv2jpgNode") \
    X(ALGO_QUERY_NODE, 18, "QueryNode") \
    X(YUVPROC_ECHO_NODE, 19, "YuvprocEchoNode") \
    X(JPGPACK_NODE, 20, "JpgPackNode") \
    X(NODE_MAX_NUM, 31, "JpgPackNode")
// clang-format on

namespace qim {

// Nodes up to RT_MAX_NODE are realtime nodes, the others offline nodes. NODE_MAX_NUM is a bound, not a count.
#define QIM_NODE_ENUMERATOR(name, id, displayName) QIM_ENUMERATOR(name, id)
enum GRAPH_NODE_ID : uint32_t { QIM_GRAPH_NODES(QIM_NODE_ENUMERATOR) RT_MAX_NODE = RTSRC_NODE };
#undef QIM_NODE_ENUMERATOR

// The enumerators' names.
QIM_EXPORT extern const NameTable<uint32_t> GraphNodeIdMap;

// The display name, or "UnknownNode". It goes to the adapter in requests, so its spelling is protocol.
QIM_EXPORT std::string getGraphNodeString(GRAPH_NODE_ID id);

}  // namespace qim
