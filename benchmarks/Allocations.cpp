// Replaces operator new, the library's only way to the heap, for the whole process.
#include "benchmarks/Allocations.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string_view>

#include "benchmarks/Measure.h"

namespace qim::bench {
namespace {

constexpr int kStackDepth = 16;

constinit std::atomic<bool> isCounting = false;
constinit std::atomic<size_t> libraryAllocations = 0;

bool liesIn(const void* code, std::string_view library) {
    Dl_info info{};
    // An address that belongs to no loaded object counts as lying outside the library asked about.
    return dladdr(code, &info) != 0 &&
           std::string_view(info.dli_fname).find(library) != std::string_view::npos;
}

// An allocation belongs to the nearest caller outside the C++ runtime.
[[gnu::noinline]] void attribute(const void* caller) {
    // The search starts at `caller`, which skips the frames of this function and of operator new.
    // Runtime frames come next, as when a std::string grows, and the first frame beyond them is
    // the owner. If no such frame lies within kStackDepth, the check below fails.
    std::array<void*, kStackDepth> stack{};
    const auto end = stack.begin() + backtrace(stack.data(), kStackDepth);
    const auto owner = std::find_if(std::find(stack.begin(), end, caller), end,
                                    [](const void* code) { return !liesIn(code, "/libstdc++.so"); });
    require(owner != end, "every allocation has an owner");
    if (liesIn(*owner, "/libqim_algo.so")) {
        ++libraryAllocations;
    }
}

}  // namespace

size_t countLibraryAllocations(const std::function<void()>& work) {
    // The count is cleared before counting starts, so allocations from before `work` are left out.
    libraryAllocations = 0;
    isCounting = true;
    work();
    isCounting = false;
    return libraryAllocations;
}

}  // namespace qim::bench

// The standard array form calls this one, so new[] is counted too. Memory comes from malloc, which
// is why both deletes below use free.
[[gnu::noinline]] void* operator new(size_t size) {
    if (qim::bench::isCounting.load(std::memory_order_relaxed)) {
        qim::bench::attribute(__builtin_return_address(0));
    }
    void* memory = std::malloc(size);
    qim::bench::require(memory != nullptr, "there is memory");
    return memory;
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, size_t /*size*/) noexcept {
    std::free(memory);
}
