#pragma once

#include <atomic>
#include <vector>

#include "tests/stress/Dice.h"
#include "tests/support/Requests.h"

namespace qim::test {

// Requests that go to one node one after the other.
struct Burst {
    std::vector<Request> requests{};
    bool needsPartners = false;  // If one goes astray, the others may have to wait for a flush.
};

// Something that the node could be sent, now and then with a defect. Ids are drawn from `nextId`. A camera
// that takes single captures takes super-moon captures of two requests, and the others of four.
Burst makeBurst(GRAPH_NODE_ID node, Dice& dice, std::atomic<uint32_t>& nextId, bool takesSingleCaptures);

}  // namespace qim::test
