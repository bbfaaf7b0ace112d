// The framework's settings. The process has one provider: ISingleton<ConfigProvider>::getInstance().
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Export.h"

namespace qim {

struct QimConfigInfo;

struct ThreadSettings {
    int32_t qos = 0;
    int32_t priority = 0;
};

class QIM_EXPORT ConfigProvider {
public:
    ConfigProvider();
    ~ConfigProvider();

    int32_t getInt(const char* key, int32_t defaultValue) const;

    // Null when there are no settings for threads of this name.
    std::shared_ptr<ThreadSettings> getThreadSettings(const std::string& name) const;

    bool isSupportVssScene(uint32_t sceneMode) const;

    // These two rules over the provider's tables are the library's own code, not the framework's.
    bool isSportlivephotoScene(QimConfigInfo configInfo);
    bool isSATProSupportScene(uint32_t sceneMode, int32_t uiMode);

private:
    // The framework's means of filling the tables, which it does before any camera is opened.
    friend class ConfigLoader;

    // By scene: the UI modes, each with a value that only the framework reads.
    std::map<uint32_t, std::vector<std::pair<int32_t, int32_t>>> m_sportLivePhotoScenes;
    // By scene: the UI modes.
    std::map<uint32_t, std::vector<int32_t>> m_satProScenes;

    mutable std::shared_mutex m_satProLock;
    bool m_satProDisabled = false;  // May change at any time, under m_satProLock.
};

}  // namespace qim
