#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "Exposure.h"
#include "algo/AlgoManager.h"

namespace qim::demo {

inline constexpr uint32_t kPhotoWidth = 1280;
inline constexpr uint32_t kPhotoHeight = 960;

// The steps of a photo on the JPEG pack node. `pack` waits for its answer, and says whether it succeeded.
void configureForUltraHdr(IAlgoEntrance& node);
bool pack(IAlgoEntrance& node, const Exposure& exposure, const ImagePtr& blob);
std::span<const uint8_t> jpegIn(const host::HostImage& blob);

// Sends the scene, as an SDR and an HDR image, through the JPEG pack node of an initialised manager, and
// writes the Ultra HDR file. False, with the reason on stderr, when anything went wrong.
bool takePhoto(AlgoUtils::AlgoManager& manager, const std::filesystem::path& path);

}  // namespace qim::demo
