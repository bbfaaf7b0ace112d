/*
 * Chooses a pack type from the configuration's metadata and later runs the packer of that type on
 * each image. init comes first: it opens the library, reads the encoder switches and settles the
 * type, with the pack type tag going before the gain map switch. If the library can't be opened,
 * the wanted type is kept apart, so that later calls report a failure and not an empty success.
 * processJpegPack then bundles buffers, settings and this state into one job for the packer.
 */
#include "algo/utils/JpgPackUtil.h"

#include <utility>

#include "algo/utils/pack/Packer.h"
#include "common/ISingleton.h"
#include "common/Log.h"
#include "config/VendorTags.h"
#include "platform/ConfigProvider.h"

namespace qim {
namespace {

constexpr int32_t kGainMapSwitchOn = 1;

// Follows the same order of choice as init does with a library, but looks up no entries and leaves
// m_packType alone. A missing tag never equals the switch value, so it counts as off.
JPG_PACK_TYPE packTypeAskedFor(const TagAccess& tags, const MetadataPtr& configuration) {
    if (const Packer* packer =
            findPacker(tags.read<int32_t>(configuration, QIM_PARAMETER_PACK_TYPE).value_or(0))) {
        return packer->type;
    }
    const bool gainMap = tags.read<int32_t>(configuration, TAMO_FEEDBACK_QRT_GAINMAP) == kGainMapSwitchOn;
    return gainMap ? JPG_PACK_TYPE_GAINMAP : JPG_PACK_TYPE_NONE;
}

}  // namespace

JpgPackUtil::JpgPackUtil() = default;
JpgPackUtil::~JpgPackUtil() = default;

void* JpgPackUtil::openAlgo() {
    return m_library.open();
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature is exported.
void JpgPackUtil::init(MetadataPtr configuration) {
    const ConfigProvider& provider = ISingleton<ConfigProvider>::getInstance();
    m_qrt3v0HwEncode = provider.getInt("ENABLE_QRT3V0_HWENCODE", 0) != 0;
    m_qrt4v0PureHwEncode = provider.getInt("ENABLE_QRT4V0_PURE_HWENCODE", 0) != 0;

    if (m_library.open() == nullptr) {
        QIM_LOGE("dlopen libtamo.gub.algo.common.so failed");
        m_unservedPackType = packTypeAskedFor(m_tags, configuration);
        return;
    }
    // Forgets an earlier failure to open the library; left set, it would override the type chosen
    // below.
    m_unservedPackType = JPG_PACK_TYPE_NONE;
    if (!takePackType(configuration)) {
        takeGainMapSwitch(configuration);
    }
}

// False means that the tag gave no usable type, because it is unknown, has no value or names no
// packer. init then asks the gain map switch.
bool JpgPackUtil::takePackType(const MetadataPtr& configuration) {
    const uint32_t location = m_tags.locate(QIM_PARAMETER_PACK_TYPE);
    if (location == 0) {
        QIM_LOGE("query refocusParamters tag failed");
        return false;
    }
    const auto type = valueOf<int32_t>(findEntry(configuration.get(), location));
    if (!type) {
        return false;
    }
    QIM_LOGD("JpgPackType is %d", *type);
    const Packer* packer = findPacker(*type);
    if (packer == nullptr) {
        return false;
    }
    // Looks up the library's entries now, at configuration, before the type counts as chosen.
    for (const PackEntry entry : packer->entries) {
        m_library.lookUp(entry);
    }
    m_packType = packer->type;
    return true;
}

void JpgPackUtil::takeGainMapSwitch(const MetadataPtr& configuration) {
    if (const uint32_t location = m_tags.locate(TAMO_FEEDBACK_QRT_GAINMAP); location != 0) {
        const auto enable = valueOf<int32_t>(findEntry(configuration.get(), location));
        // A known tag without a value keeps the type from the configuration before. An unknown
        // tag, or a value other than 1, sets it to NONE.
        if (!enable) {
            return;
        }
        QIM_LOGI("Gainmap JpgPackUtil QRT2V0 enable:%d", *enable);
        if (*enable == kGainMapSwitchOn) {
            m_packType = JPG_PACK_TYPE_GAINMAP;
            return;
        }
    }
    m_packType = JPG_PACK_TYPE_NONE;
    QIM_LOGD("No JpgPack need dlsym");
}

// A negative size becomes one that fits no buffer.
uint32_t JpgPackUtil::readMixedDataSize(const MetadataPtr& settings) const {
    const uint32_t location = m_tags.locate(QIM_PARAMETER_PACK_MIXED_DATA_SIZE);
    if (location == 0) {
        QIM_LOGE("query packMixedDataSize tag failed");
        return 0;
    }
    const auto size = valueOf<int32_t>(findEntry(settings.get(), location));
    if (size) {
        QIM_LOGD("mixedDataSize is %d", *size);
    }
    // For example, -1 becomes 4294967295. A missing value counts as 0.
    return static_cast<uint32_t>(size.value_or(0));
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature is exported.
int32_t JpgPackUtil::processJpegPack(StreamBufferList inputs, StreamBufferList outputs, MetadataPtr settings,
                                     bool* failed) {
    // The unserved type goes first, since m_packType may still hold the choice of an earlier
    // configuration that did find the library.
    PackJob job{.type = m_unservedPackType != JPG_PACK_TYPE_NONE ? m_unservedPackType : m_packType,
                .inputs = inputs,
                .outputs = outputs,
                .settings = settings,
                .tags = m_tags,
                .library = m_library,
                .mixedDataSize = readMixedDataSize(settings),
                .inputsAreCompressed = m_qrt3v0HwEncode || m_qrt4v0PureHwEncode};
    // Starts as 0 and not as empty: empty stands for a failed pack, so a type without a packer is
    // reported as nothing to pack.
    PackedSize size = 0;
    if (const Packer* packer = findPacker(job.type)) {
        size = runPacker(*packer, job);
    } else {
        QIM_LOGD("no jpgPack");
    }
    // The shorter overload passes null here, and its caller sees 0 in both cases.
    if (failed != nullptr) {
        *failed = !size;
    }
    return size.value_or(0);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature is exported.
int32_t JpgPackUtil::processJpegPack(StreamBufferList inputs, StreamBufferList outputs,
                                     MetadataPtr settings) {
    return processJpegPack(std::move(inputs), std::move(outputs), std::move(settings), nullptr);
}

}  // namespace qim
