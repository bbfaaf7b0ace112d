#include "host/Services.h"

#include <atomic>

#include "host/NeverDestroyed.h"
#include "platform/QimCapSimulation.h"
#include "platform/Seamless.h"

namespace qim {
namespace {

using host::neverDestroyed;
using QueryCallback = platform::IPhysicalPipeline::QueryCallback;

struct ThreadHook : host::Hook<host::ThreadObserver> {};
struct PolicyHook : host::Hook<host::PolicyObserver> {};
struct SimulationHook : host::Hook<host::CaptureSimulation> {};

class ResourceManager final : public crm::ICameraResourceManager {
public:
    void addThread(int32_t group, int64_t kernelThreadId) override {
        neverDestroyed<ThreadHook>().call(group, kernelThreadId);
    }
};

class PlatformFactory final : public platform::IPlatformFactory {
public:
    // The previous callback ends with the parameter, outside the lock.
    void registerQueryCallback(QueryCallback callback) override {
        const MutexLock lock(m_lock);
        m_queryCallback.swap(callback);
    }

    void notifyNodeEnd() override { ++m_nodeEndCount; }

    QueryCallback queryCallback() const {
        const MutexLock lock(m_lock);
        return m_queryCallback;
    }

    size_t nodeEndCount() const { return m_nodeEndCount; }

private:
    mutable Mutex m_lock;
    QueryCallback m_queryCallback GUARDED_BY(m_lock);
    std::atomic<size_t> m_nodeEndCount = 0;
};

}  // namespace

crm::ICameraResourceManager& crm::ICameraResourceManager::getInstance() {
    return neverDestroyed<ResourceManager>();
}

perfUtils::TamoPerfLoader& perfUtils::TamoPerfLoader::getInstance() {
    return neverDestroyed<TamoPerfLoader>();
}

perfUtils::TamoCamPerf& perfUtils::TamoCamPerf::getInstance() {
    return neverDestroyed<TamoCamPerf>();
}

bool perfUtils::TamoCamPerf::puxTolbExecutePolicy(int32_t uiMode, const char* policy,
                                                  TOLB::VPPCRestore& restore) {
    neverDestroyed<PolicyHook>().call(uiMode, policy, restore);
    return true;
}

platform::IPlatformFactory& platform::IPlatformFactory::getInstance(Kind /*kind*/) {
    return neverDestroyed<PlatformFactory>();
}

QimCapSimulation::QimCapSimulation() = default;
QimCapSimulation::~QimCapSimulation() = default;

void QimCapSimulation::doMockProcess(const MetadataPtr& metadata) {
    neverDestroyed<SimulationHook>().call(metadata);
}

bool SeamlessUtil::isNeedShortFrameModeForSuperMoon(int32_t seamlessMode) {
    return seamlessMode == host::SEAMLESS_STAGGERED_HDR;
}

std::string SeamlessUtil::convertSeamlessModeToString(int32_t seamlessMode) {
    static constexpr const char* kNames[] = {"NONE", "BINNING", "REMOSAIC", "STAGGERED_HDR"};
    return seamlessMode >= 0 && seamlessMode < std::ssize(kNames) ? kNames[seamlessMode] : "UNKNOWN";
}

namespace host {

HookScope observeAddedThreads(ThreadObserver observer) {
    return neverDestroyed<ThreadHook>().install(std::move(observer));
}

HookScope observePerfPolicies(PolicyObserver observer) {
    return neverDestroyed<PolicyHook>().install(std::move(observer));
}

HookScope simulateCaptures(CaptureSimulation simulation) {
    return neverDestroyed<SimulationHook>().install(std::move(simulation));
}

QueryCallback platformQueryCallback() {
    return neverDestroyed<PlatformFactory>().queryCallback();
}

size_t nodeEndCount() {
    return neverDestroyed<PlatformFactory>().nodeEndCount();
}

}  // namespace host
}  // namespace qim
