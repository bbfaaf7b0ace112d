// From the settings to the capture values, and on to the encoder's segment.
#include "algo/utils/exif_info.h"

#include <utility>

#include "algo/utils/exif/CaptureModes.h"
#include "algo/utils/exif/Saturate.h"
#include "common/Log.h"
#include "common/OneOf.h"
#include "config/AndroidTags.h"
#include "config/TagAccess.h"
#include "config/VendorTags.h"

namespace qim {
namespace {

// The step is fixed here and not read from the settings. A compensation of 5 steps is thus 5/10,
// or half an exposure value.
constexpr GUBExifInfoForWrite::Fraction kExposureCompensationStep{1, 10};
// Only these exact values count as sideways; 0 and 180 leave width and height as they are.
constexpr std::array kSidewaysRotations = {90, 270};

// Each read says whether the tag had a value; without one the field stays as it is.
class SettingsReader {
public:
    explicit SettingsReader(const MetadataPtr& settings) : m_settings(settings) {}

    // Platform tags are looked up in the raw metadata, vendor tags through TagAccess. Both
    // overloads end in `take`, so a missing tag behaves the same for either kind.
    bool read(camera_metadata_tag tag, auto& field) const {
        return take(findEntry(m_settings.get(), tag), field);
    }
    bool read(VendorTagUtils::tagId tag, auto& field) const {
        return take(m_tags.find(m_settings, tag), field);
    }

private:
    template <typename T>
    static bool take(const MetadataEntry& entry, T& field) {
        // The type of the field decides how the entry is read, so changing a field's type in
        // GUBExifInfoForWrite also changes what is asked of the metadata.
        const std::optional<T> value = valueOf<T>(entry);
        field = value.value_or(field);
        return value.has_value();
    }

    // This is a reference, so the pointer handed to the constructor must outlive the reader. In
    // updateJpegEncode it is the parameter, which lives until the function returns.
    const MetadataPtr& m_settings;
    const TagAccess m_tags;
};

void readExposureAndLens(const SettingsReader& settings, GUBExifInfoForWrite& capture) {
    if (settings.read(ANDROID_SENSOR_EXPOSURE_TIME, capture.exposureTime)) {
        // The value is narrowed for the log alone; the capture keeps it in full.
        QIM_LOGI("Gainmap exif ExposureTimeValue:%d", asInt(capture.exposureTime));
    }
    // The flag tells a gain that was reported from a field that merely kept its default. It is
    // assigned in both cases, so it always matches this read. The 35 mm focal length below works
    // the same way.
    capture.gotFeedbackISOGain = settings.read(TAMO_FEEDBACK_ISO_GAIN, capture.feedbackISOGain);
    if (capture.gotFeedbackISOGain) {
        QIM_LOGI("Gainmap exif ISOGain:%d", capture.feedbackISOGain);
    }
    if (settings.read(ANDROID_LENS_APERTURE, capture.aperture)) {
        QIM_LOGI("Gainmap exif lens-aperture:%d", saturate<int>(capture.aperture));
    }
    if (settings.read(ANDROID_SENSOR_SENSITIVITY, capture.sensorSensitivity)) {
        QIM_LOGI("Gainmap exif sensorSensitivity:%d", capture.sensorSensitivity);
    }
    capture.gotFocalLengthIn35mm =
        settings.read(TAMO_FEEDBACK_FOCAL_LENGTH_IN35MM, capture.focalLengthIn35mm);
    if (capture.gotFocalLengthIn35mm) {
        QIM_LOGI("Gainmap exif focalLengthIn35mm:%f", capture.focalLengthIn35mm);
    }
    if (settings.read(ANDROID_LENS_FOCAL_LENGTH, capture.focalLength)) {
        QIM_LOGI("Gainmap exif focalLength:%d", saturate<int>(capture.focalLength));
    }
}

void readFlash(const SettingsReader& settings, GUBExifInfoForWrite& capture) {
    // The mode must be read before the soft light is considered, because the test further down
    // depends on it.
    if (settings.read(ANDROID_FLASH_MODE, capture.flashMode)) {
        QIM_LOGI("Gainmap exif flashMode:%d", capture.flashMode);
    }
    capture.gotFlashState = settings.read(ANDROID_FLASH_STATE, capture.flashState);
    // Without a flash state the soft light is not looked up either, and the mode stays as read.
    if (!capture.gotFlashState) {
        return;
    }
    QIM_LOGI("Gainmap exif flashState:%d", capture.flashState);

    // The soft light shines while the flash mode says "off".
    int32_t isSoftLight = 0;
    // The vendor tag is read only when the mode is off. A value of 1 then turns the mode into
    // torch, while 0 or a missing tag leaves it off; any other mode is kept.
    if (capture.flashMode == kFlashModeOff && settings.read(TAMO_CONTROL_IS_SOFT_LIGHT, isSoftLight)) {
        QIM_LOGI("isSoftLight:%d", isSoftLight);
        capture.flashMode = isSoftLight != 0 ? kFlashModeTorch : kFlashModeOff;
    }
}

// These fields have no flag beside them, so a missing tag cannot be told from one that holds the
// default.
void readControls(const SettingsReader& settings, GUBExifInfoForWrite& capture) {
    if (settings.read(ANDROID_CONTROL_AWB_MODE, capture.awbMode)) {
        QIM_LOGI("Gainmap exif awbMode:%d", capture.awbMode);
    }
    if (settings.read(ANDROID_CONTROL_SCENE_MODE, capture.sceneMode)) {
        QIM_LOGI("Gainmap exif sceneMode:%d", capture.sceneMode);
    }
    if (settings.read(ANDROID_CONTROL_AE_MODE, capture.aeMode)) {
        QIM_LOGI("Gainmap exif aeMode:%d", capture.aeMode);
    }
    if (settings.read(ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, capture.aeExposureCompensation)) {
        QIM_LOGI("Gainmap exif aeExposureCompensation:%d", capture.aeExposureCompensation);
    }
}

}  // namespace

// NOLINTNEXTLINE(performance-unnecessary-value-param): the signature is exported.
GUBExifInfoForWrite updateJpegEncode(MetadataPtr settings) {
    GUBExifInfoForWrite capture;
    // No setting read here changes the zoom ratio, so it stays 1 for each capture.
    capture.digitalZoomRatio = 1;
    capture.exposureCompensationStep = kExposureCompensationStep;

    const SettingsReader reader(settings);
    if (reader.read(ANDROID_JPEG_ORIENTATION, capture.jpegRotation)) {
        QIM_LOGI("Gainmap exif jpegRotation:%d", capture.jpegRotation);
    }
    readExposureAndLens(reader, capture);
    readFlash(reader, capture);
    readControls(reader, capture);
    // The sensor timestamp counts nanoseconds on a device clock and is no calendar date. An int is
    // full after about 2.1 seconds of them, so the logged number is no substitute for the field.
    if (reader.read(ANDROID_SENSOR_TIMESTAMP, capture.timestamp)) {
        QIM_LOGI("Gainmap exif timestamp:%d", asInt(capture.timestamp));
    }
    return capture;
}

int packageJpegR(uint8_t* buffer, uint32_t width, uint32_t height, MetadataPtr settings) {
    // `settings` is moved from here and must not be used afterwards; what follows needs only
    // `capture`.
    const GUBExifInfoForWrite capture = updateJpegEncode(std::move(settings));
    QIM_LOGI("Gainmap exif exifInfoForWrite.jpegRotation %d", capture.jpegRotation);
    // The swap must precede generateExifData, which gets the dimensions of the turned picture:
    // 4000 by 3000 at 90 degrees is passed on as 3000 by 4000.
    if (isOneOf(capture.jpegRotation, kSidewaysRotations)) {
        std::swap(width, height);
    }
    // The caller states no buffer size; kJpegRExifBufferSize is passed in its place. The result of
    // writeJpegExif is returned unchanged.
    return writeJpegExif(buffer, /*length=*/0, kJpegRExifBufferSize,
                         ExifDataGenerator::generateExifData(capture, width, height), /*isSupportP3=*/0);
}

}  // namespace qim
