/*
 * Completes the base frame's metadata, the base being the front of the pending queue. First the
 * metadata of the frame that the algorithm selected is merged in, except for a list of tags that
 * the base keeps. Then, on RAWPROC_NODE only, the AWB debug entry is taken from the last matching
 * frame if UI mode, mode bits and scene call for it. Both steps write into the base's own metadata
 * object, and the caller holds the request lock throughout, as the queue and the noted ids depend
 * on it.
 */
#include "algo/roads/ResultMetaMerger.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "common/Log.h"
#include "config/UiModes.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

// What the base frame keeps of its own.
constexpr std::array ResultMetaTagList = {
    TAMO_FEEDBACK_RAWHDR_ISPAE_PARAMS,
    TAMO_FEEDBACK_ISP_DIGITAL_GAIN,
    TAMO_FEEDBACK_TUNNING_MODE,
    QIM_PARAMETER_PROCESSED_ALGO,
    TAMO_PARAMETER_NICE_CAPTURE_SENSOR_MODE,
    TAMO_PARAMETER_NICE_CAPTURE_INFO_MASK,
    TAMO_CONTROL_SHAKING,
};

// Only the first is copied between frames.
constexpr std::array StarInfoTagList = {
    TAMO_FEEDBACK_AWB_DEBUG_EXIF, TAMO_FEEDBACK_CONSTELLATION_INFO, TAMO_FEEDBACK_STAR_INFO,
    TAMO_FEEDBACK_PLANET_INFO,    TAMO_FEEDBACK_MILKY_INFO,
};

// Bits of the current-mode tag.
constexpr uint64_t kMoonModeBit = 1ULL << 35;
constexpr uint64_t kNightModeBit = 1ULL << 51;
constexpr uint64_t kHdrModeBit = 1ULL << 62;

// Values of the scene-mode tag, by the case that they belong to.
constexpr std::array kSuperStarScenes = {0x10000, 0x80000, 0x100000, 0x380000, 0x700000, 0x1100000};
// All three values are in kSuperStarScenes too, and so are three of the four night scenes below.
// Which list is consulted depends on the UI mode and the mode bits, so a change to one list does
// not carry over to another.
constexpr std::array kStarrySkyScenes = {0x10000, 0x380000, 0x1100000};
constexpr std::array kNightScenes = {0x80000, 0x100000, 0x200000, 0x700000};
constexpr std::array kHdrScenes = {0xc00000, 0xc80000, 0xd00000, 0xd80000, 0x1200000};

// The name of the snapshot whose AWB data comes from its last frame; null for any other.
const char* awbCaseOf(const QimConfigInfo& config, uint64_t mode, int32_t scene) {
    // The tests run from the most specific UI mode to the general one, and the starry sky and
    // super moon branches always return. In those modes a scene or mode that does not fit gives
    // null and never reaches the night and HDR tests.
    const auto subMode = static_cast<ScenerySubFunction>(config.uiSubMode);
    const bool isSceneryMode = config.uiMode == MODE_SCENERY;
    if (config.uiMode == MODE_STARRYSKY ||
        ((isSceneryMode || config.uiMode == MODE_AI_AGENT) && subMode == ScenerySubFunction::STARRYSKY)) {
        return isOneOf(scene, kSuperStarScenes) ? "SuperStar mode snapshot" : nullptr;
    }
    if (config.uiMode == MODE_SUPER_MOON || (isSceneryMode && subMode == ScenerySubFunction::SUPER_MOON)) {
        return (mode & (kMoonModeBit | kNightModeBit)) != 0 ? "SuperMoon mode snapshot" : nullptr;
    }
    const bool isScenery = isSceneryMode && subMode == ScenerySubFunction::SCENERY;
    // Wins over the night bit: a scenery shot with both bits set is reported as the moon case,
    // whatever its scene value.
    if (isScenery && (mode & kMoonModeBit) != 0) {
        return "Scenery SupperMoon snapshot";
    }
    // HDR counts only while the night bit is clear. With both bits set and scene 0xc00000, the
    // code goes on to the night lists, finds no match and returns null.
    if ((mode & kNightModeBit) == 0) {
        return (mode & kHdrModeBit) != 0 && isOneOf(scene, kHdrScenes) ? "snapshot" : nullptr;
    }
    if (isOneOf(scene, kNightScenes)) {
        return isScenery ? "Scenery snapshot" : "snapshot";
    }
    return isScenery && isOneOf(scene, kStarrySkyScenes) ? "Scenery StarrySky snapshot" : nullptr;
}

// Two requests without physical cameras compare equal through nullopt, so such frames still match
// each other in copyAwbDebugData.
std::optional<uint32_t> firstCameraOf(const Request& request) {
    return request.physicalCameraIds.empty() ? std::nullopt
                                             : std::optional(request.physicalCameraIds.front());
}

// An entry with a count of zero is skipped, so a tag that the source lacks leaves the target's
// value as it is.
void restore(Metadata& metadata, uint32_t location, const MetadataEntry& entry, EntryForm form) {
    if (entry.count > 0) {
        metadata.update(location, entry, form, 0);
    }
}

}  // namespace

void ResultMetaMerger::handleAlgoResultMeta() {
    if (m_pending.allLocked().empty()) {
        return;
    }
    const Request& base = *m_pending.allLocked().front();
    // Runs before the mode and scene tags are read below, so the AWB decision sees the base as the
    // merge left it.
    if (const RequestPtr selected = takeSelectedFrame(base.frameNumber)) {
        overrideFromSelectedFrame(base, *selected);
    }
    if (m_context.nodeId() != RAWPROC_NODE) {
        return;
    }
    // A missing tag reads as 0, which sets no mode bit and is in none of the scene lists, so no
    // AWB case applies.
    const uint64_t mode =
        m_context.tags().read<uint64_t>(base.halMeta, TAMO_CONTROL_CURRENT_MODE_EX).value_or(0);
    const int32_t scene = m_context.tags().read<int32_t>(base.halMeta, TAMO_CONTROL_SCENE_MODE).value_or(0);
    if (const char* awbCase = awbCaseOf(m_context.config(), mode, scene)) {
        QIM_LOGI("currentMode = %llx, sceneMode = %x, now is %s AWB case", asLlu(mode), scene, awbCase);
        copyAwbDebugData(base);
    }
}

// Uses up one noted id per call, the earliest whose request is still pending under this frame
// number. Ids of other frames stay for their own base frame, until flushLocked() clears them.
RequestPtr ResultMetaMerger::takeSelectedFrame(uint32_t frameNumber) {
    for (auto id = m_partialReleasedIds.begin(); id != m_partialReleasedIds.end(); ++id) {
        if (RequestPtr request = m_pending.findLocked(*id); request && request->frameNumber == frameNumber) {
            m_partialReleasedIds.erase(id);
            return request;
        }
    }
    return nullptr;
}

void ResultMetaMerger::overrideFromSelectedFrame(const Request& base, const Request& selected) const {
    const TagAccess& tags = m_context.tags();
    const int32_t baseCamera =
        tags.read<int32_t>(base.halMeta, PLATFORM_CHI_OWNER_METADATA_OWNER).value_or(-1);
    const int32_t selectedCamera =
        tags.read<int32_t>(selected.halMeta, PLATFORM_CHI_OWNER_METADATA_OWNER).value_or(-1);
    QIM_LOGD("dst camera id:%d   src camera id:%d", baseCamera, selectedCamera);
    // Two frames that both lack the owner tag read as -1 and pass as the same camera. The last
    // test covers the base having been selected itself, where there is nothing to merge.
    if (baseCamera != selectedCamera || !base.halMeta || !selected.halMeta ||
        base.halMeta == selected.halMeta) {
        return;
    }
    // The lookup has to come before merge() and the restore after it, since the merge can replace
    // these very tags. A tag that the base did not have is not restored, so the selected frame's
    // value may remain.
    std::array<MetadataEntry, ResultMetaTagList.size()> kept;
    for (size_t i = 0; i < kept.size(); ++i) {
        kept[i] = tags.find(base.halMeta, ResultMetaTagList[i]);
    }
    base.halMeta->merge(selected.halMeta);
    for (size_t i = 0; i < kept.size(); ++i) {
        restore(*base.halMeta, tags.locate(ResultMetaTagList[i]), kept[i], EntryForm::PRIMARY);
    }
}

void ResultMetaMerger::copyAwbDebugData(const Request& base) const {
    const std::deque<RequestPtr>& pending = m_pending.allLocked();
    // The base frame is pending itself, so there always is one.
    const Request& last = **std::find_if(pending.rbegin(), pending.rend(), [&](const RequestPtr& request) {
        // The search runs from the back. With pending frames 7, 7, 7 on cameras 2, 3, 2, the first
        // is the base and the third is found. If no later one matches, the search ends at the base
        // itself, and the metadata comparison below skips the copy.
        return request->frameNumber == base.frameNumber && firstCameraOf(*request) == firstCameraOf(base);
    });
    QIM_LOGI("override tags from last frame %d to base frame", last.requestId);
    const uint32_t location = m_context.tags().locate(StarInfoTagList.front());
    if (base.halMeta && last.halMeta && base.halMeta != last.halMeta && location != 0) {
        const MetadataEntryView& entries = last.halMeta->getEntryView();
        // Each form is written back as the form it was read from, and either may be absent without
        // affecting the other.
        restore(*base.halMeta, location, entries.primary(location), EntryForm::PRIMARY);
        restore(*base.halMeta, location, entries.secondary(location), EntryForm::SECONDARY);
    }
}

}  // namespace qim
