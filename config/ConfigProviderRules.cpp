// The scene rules that the library computes over the settings provider's tables.
#include <algorithm>
#include <mutex>

#include "common/OneOf.h"
#include "config/QimConfigInfo.h"
#include "platform/ConfigProvider.h"

namespace qim {
namespace {

constexpr int32_t kAppTypeWithoutLivePhoto = 2;

}  // namespace

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature is exported.
bool ConfigProvider::isSportlivephotoScene(QimConfigInfo configInfo) {
    const auto scene = m_sportLivePhotoScenes.find(configInfo.sceneMode);
    if (configInfo.appType == kAppTypeWithoutLivePhoto || scene == m_sportLivePhotoScenes.end()) {
        return false;
    }
    return std::any_of(scene->second.begin(), scene->second.end(),
                       [&](const auto& mode) { return mode.first == configInfo.uiMode; });
}

bool ConfigProvider::isSATProSupportScene(uint32_t sceneMode, int32_t uiMode) {
    const auto scene = m_satProScenes.find(sceneMode);
    if (scene == m_satProScenes.end() || !isOneOf(uiMode, scene->second)) {
        return false;
    }
    const std::shared_lock lock(m_satProLock);
    return !m_satProDisabled;
}

}  // namespace qim
