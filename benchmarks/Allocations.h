#pragma once

#include <cstddef>
#include <functional>

namespace qim::bench {

// How often libqim_algo allocates during `work`, on any thread, itself or through the C++ runtime. What the
// host layer, the adapter and this program allocate is theirs, also when the library has called them.
size_t countLibraryAllocations(const std::function<void()>& work);

}  // namespace qim::bench
