#include "host/ConfigLoader.h"

#include <functional>
#include <mutex>
#include <set>
#include <string_view>

#include "common/ISingleton.h"
#include "common/Mutex.h"
#include "host/NeverDestroyed.h"

namespace qim {
namespace {

// Kept apart from the provider, which ends at exit while a task thread may still ask for its settings.
struct Settings {
    SharedMutex mutex;
    std::map<std::string, int32_t, std::less<>> ints GUARDED_BY(mutex);
    std::map<std::string, ThreadSettings> threads GUARDED_BY(mutex);
    std::set<uint32_t> vssScenes GUARDED_BY(mutex);
};

ConfigProvider& provider() {
    return ISingleton<ConfigProvider>::getInstance();
}

}  // namespace

ConfigProvider::ConfigProvider() = default;
ConfigProvider::~ConfigProvider() = default;

int32_t ConfigProvider::getInt(const char* key, int32_t defaultValue) const {
    Settings& settings = host::neverDestroyed<Settings>();
    const ReaderLock lock(settings.mutex);
    const auto found = settings.ints.find(std::string_view(key));
    return found != settings.ints.end() ? found->second : defaultValue;
}

std::shared_ptr<ThreadSettings> ConfigProvider::getThreadSettings(const std::string& name) const {
    Settings& settings = host::neverDestroyed<Settings>();
    const ReaderLock lock(settings.mutex);
    const auto found = settings.threads.find(name);
    return found != settings.threads.end() ? std::make_shared<ThreadSettings>(found->second) : nullptr;
}

bool ConfigProvider::isSupportVssScene(uint32_t sceneMode) const {
    Settings& settings = host::neverDestroyed<Settings>();
    const ReaderLock lock(settings.mutex);
    return settings.vssScenes.contains(sceneMode);
}

void ConfigLoader::setInt(const std::string& key, int32_t value) {
    Settings& settings = host::neverDestroyed<Settings>();
    const WriterLock lock(settings.mutex);
    settings.ints[key] = value;
}

void ConfigLoader::setThreadSettings(const std::string& threadName, ThreadSettings threadSettings) {
    Settings& settings = host::neverDestroyed<Settings>();
    const WriterLock lock(settings.mutex);
    settings.threads[threadName] = threadSettings;
}

void ConfigLoader::addVssScene(uint32_t sceneMode) {
    Settings& settings = host::neverDestroyed<Settings>();
    const WriterLock lock(settings.mutex);
    settings.vssScenes.insert(sceneMode);
}

void ConfigLoader::setSatProDisabled(bool disabled) {
    const std::lock_guard lock(provider().m_satProLock);
    provider().m_satProDisabled = disabled;
}

void ConfigLoader::addSportLivePhotoScene(uint32_t sceneMode, int32_t uiMode) {
    provider().m_sportLivePhotoScenes[sceneMode].emplace_back(uiMode, 0);
}

void ConfigLoader::addSatProScene(uint32_t sceneMode, int32_t uiMode) {
    provider().m_satProScenes[sceneMode].push_back(uiMode);
}

void ConfigLoader::clear() {
    provider().m_sportLivePhotoScenes.clear();
    provider().m_satProScenes.clear();
    setSatProDisabled(false);

    Settings& settings = host::neverDestroyed<Settings>();
    const WriterLock lock(settings.mutex);
    settings.ints.clear();
    settings.threads.clear();
    settings.vssScenes.clear();
}

}  // namespace qim
