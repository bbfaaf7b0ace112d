// The framework's smaller services. On a host they have no work of their own: they pass on what the
// library tells them. TamoPerfLoader's two entry points are null until the program sets them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "host/Hook.h"
#include "platform/Metadata.h"
#include "platform/Performance.h"
#include "platform/PlatformFactory.h"

namespace qim::host {

// ICameraResourceManager::addThread.
using ThreadObserver = std::function<void(int32_t group, int64_t kernelThreadId)>;
QIM_EXPORT HookScope observeAddedThreads(ThreadObserver observer);

// TamoCamPerf::puxTolbExecutePolicy.
using PolicyObserver = std::function<void(int32_t uiMode, std::string_view policy, const TOLB::VPPCRestore&)>;
QIM_EXPORT HookScope observePerfPolicies(PolicyObserver observer);

// What QimCapSimulation::doMockProcess does to the metadata, which is otherwise nothing.
using CaptureSimulation = std::function<void(const MetadataPtr&)>;
QIM_EXPORT HookScope simulateCaptures(CaptureSimulation simulation);

// What was last given to IPlatformFactory::registerQueryCallback; empty before that.
QIM_EXPORT platform::IPhysicalPipeline::QueryCallback platformQueryCallback();

// How often IPlatformFactory::notifyNodeEnd has been called.
QIM_EXPORT size_t nodeEndCount();

// The seamless modes that SeamlessUtil knows. Only SEAMLESS_STAGGERED_HDR has short frames, so only in
// that mode does a super-moon capture want them. A mode's text is its name without "SEAMLESS_", and
// "UNKNOWN" for any other number.
enum SeamlessMode : int32_t { SEAMLESS_NONE, SEAMLESS_BINNING, SEAMLESS_REMOSAIC, SEAMLESS_STAGGERED_HDR };

}  // namespace qim::host
