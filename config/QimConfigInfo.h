#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/StreamBuffer.h"

namespace qim {

// The stream configuration. The reserved fields are the framework's: the library only carries them.
struct QimConfigInfo {
    uint32_t sceneMode = 0;  // A SCENE_ value.
    int32_t uiMode = -1;     // A MODE_ value.
    uint32_t uiSubMode = UINT32_MAX;
    uint32_t superMoonMode = 0;
    std::array<uint8_t, 8> reserved0{};
    std::array<int32_t, 2> reserved1{-1, -1};
    std::array<uint8_t, 12> reserved2{};
    uint32_t featureMask = 0;
    uint32_t lockRuleWord = 0;
    uint32_t videoAdvCapEnable = 0;
    uint8_t reserved3 = 0;
    uint8_t enableBufCompress = 0;
    uint32_t reserved4 = 0;
    int32_t appType = -1;
    uint32_t satProEnable = 0;
    std::vector<int32_t> intList{};
    uint32_t reserved5 = 0;
    uint32_t bokehMode = 0;
    uint32_t reserved6 = 0;
    std::array<uint8_t, 2> reserved7{};
    std::shared_ptr<StreamSizeProvider> sizeProvider{};
    uint8_t reserved8 = 0;
    uint32_t reserved9 = 0;
    uint32_t watermarkMoveUp = 0;
    std::array<uint32_t, 3> reserved10{};
    uint8_t reserved11 = 0;
    std::array<uint32_t, 3> reserved12{};
    std::array<uint8_t, 2> reserved13{};
    int32_t reserved14 = -1;
    uint32_t reserved15 = 0;
    uint32_t vssCopyMode = 0;
    uint32_t reserved16 = 0;

    // Whether a super-moon capture comes as four requests rather than two.
    constexpr bool isSuperMoonMultiCapture() const {
        return superMoonMode >= 1 && superMoonMode <= 12 && superMoonMode != 8;
    }
};

}  // namespace qim
