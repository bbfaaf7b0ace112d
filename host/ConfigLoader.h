#pragma once

#include <cstdint>
#include <string>

#include "platform/ConfigProvider.h"

namespace qim {

// Fills the process's ConfigProvider, which starts empty.
class QIM_EXPORT ConfigLoader {
public:
    // These may be called at any time.
    static void setInt(const std::string& key, int32_t value);
    static void setThreadSettings(const std::string& threadName, ThreadSettings threadSettings);
    static void addVssScene(uint32_t sceneMode);
    static void setSatProDisabled(bool disabled);

    // The library reads the two scene tables without a lock: these are for when no entrance is at work.
    static void addSportLivePhotoScene(uint32_t sceneMode, int32_t uiMode);
    static void addSatProScene(uint32_t sceneMode, int32_t uiMode);
    static void clear();
};

}  // namespace qim
