#include "config/GraphNodes.h"

namespace qim {

#define QIM_NODE_NAME(name, id, displayName) QIM_VALUE_TO_NAME(name, id)
const NameTable<uint32_t> GraphNodeIdMap = {QIM_GRAPH_NODES(QIM_NODE_NAME)};

#define QIM_NODE_DISPLAY_NAME(name, id, displayName) \
    case name:                                       \
        return displayName;

std::string getGraphNodeString(GRAPH_NODE_ID id) {
    switch (id) { QIM_GRAPH_NODES(QIM_NODE_DISPLAY_NAME) }
    return "UnknownNode";
}

}  // namespace qim
