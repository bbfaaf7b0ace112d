// From the capture values to the list of entries. The editor does not sort, so this order is the file's.
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "algo/utils/exif/CaptureModes.h"
#include "algo/utils/exif/ExifEntryList.h"
#include "algo/utils/exif/Saturate.h"
#include "algo/utils/exif_info.h"
#include "common/Log.h"
#include "common/StringProperty.h"

namespace qim {

// The HDR headroom (0x0021) and gain (0x0030) are signed rationals at the offsets 44 and 52.
// clang-format off
constinit const std::array<uint8_t, 60> apple_markernote = {
    'A', 'p', 'p', 'l', 'e', ' ', 'i', 'O', 'S', 0,   0, 1,   'M', 'M',
    0, 2,
    0x00, 0x21,   0, tiff::SRATIONAL,   0, 0, 0, 1,   0, 0, 0, 44,
    0x00, 0x30,   0, tiff::SRATIONAL,   0, 0, 0, 1,   0, 0, 0, 52,
    0, 0, 0, 0,
    0, 0, 0, 0,   0, 0, 0, 1,
    0, 0, 0, 0,   0, 0, 0, 1,
};
// clang-format on

namespace {

using namespace exif;
using namespace std::string_view_literals;
using Capture = GUBExifInfoForWrite;

// Denominators.
constexpr int32_t kHundredths = 100;
constexpr int32_t kThousandths = 1000;

// The codes of EXIF's enumerations.
constexpr uint16_t kTopLeft = 1;
constexpr uint16_t kTypeRecommendedExposureIndex = 2;
constexpr uint16_t kFlashFired = 1;
constexpr uint16_t kFlashSuppressed = 16;
constexpr uint16_t kAuto = 0;
constexpr uint16_t kManual = 1;
constexpr uint16_t kNormalProgram = 2;
constexpr uint16_t kCenterWeightedAverage = 2;
constexpr uint16_t kInches = 2;
constexpr uint16_t kCentered = 1;
constexpr uint16_t kIlluminantD65 = 21;
constexpr uint16_t kSrgb = 1;
constexpr uint16_t kSensingNotDefined = 1;
constexpr uint8_t kAboveSeaLevel = 0;
constexpr uint8_t kBelowSeaLevel = 1;
constexpr std::string_view kComponentsYCbCr = "\1\2\3\0"sv;
constexpr std::string_view kDirectlyPhotographed = "\1";
enum SceneCaptureType : uint16_t { kStandard, kLandscape, kPortrait, kNight };

constexpr uint32_t kDotsPerInch = 72;
constexpr int kTmYearBase = 1900;

[[gnu::format(printf, 1, 2)]] std::string formatted(const char* format, ...) {
    constexpr size_t kLongestText = 127;
    std::array<char, kLongestText + 1> text{};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    va_end(arguments);
    return text.data();
}

void addExposureTime(EntryList& list, int64_t nanoseconds) {
    if (nanoseconds <= std::numeric_limits<uint32_t>::max()) {
        list.addRational(kExposureTime, saturate<uint32_t>(nanoseconds), std::nano::den);
    } else {
        const auto time =
            std::chrono::floor<std::chrono::milliseconds>(std::chrono::nanoseconds(nanoseconds));
        list.addRational(kExposureTime, saturate<uint32_t>(time.count()), std::milli::den);
    }
    const double seconds = static_cast<double>(nanoseconds) / std::nano::den;
    list.addSignedRational(kShutterSpeedValue, saturate<int32_t>(-kThousandths * std::log2(seconds)),
                           kThousandths);
}

void addSensitivity(EntryList& list, const Capture& capture) {
    QIM_LOGI("iso gotFeedbackISOGain %d feedbackISOGain %d sensorSensitivity %d", capture.gotFeedbackISOGain,
             capture.feedbackISOGain, capture.sensorSensitivity);
    const int32_t iso = capture.gotFeedbackISOGain ? capture.feedbackISOGain : capture.sensorSensitivity;
    list.addShort(kIsoSpeedRatings, saturate<uint16_t>(iso));
    list.addShort(kSensitivityType, kTypeRecommendedExposureIndex);
    list.addLong(kRecommendedExposureIndex, saturate<uint32_t>(iso));
}

uint16_t focalLengthIn35mmOf(const Capture& capture) {
    constexpr uint16_t kWhenUnknown = 23;
    constexpr float kRoundedBelow = 26;
    if (!capture.gotFocalLengthIn35mm) {
        return kWhenUnknown;
    }
    const float length = capture.focalLengthIn35mm;
    return saturate<uint16_t>(length < kRoundedBelow ? std::round(length) : length);
}

// The precision of each product shows in its last digit: 1.8f times 100 is 180 as a float, 179.99 as a
// double.
void addLens(EntryList& list, const Capture& capture) {
    QIM_LOGI("fnumber %f", capture.aperture);
    list.addRational(kFNumber, saturate<uint32_t>(capture.aperture * kHundredths), kHundredths);

    const double apertureValue = 2 * std::log2(capture.aperture);
    for (const ExifTag tag : {kApertureValue, kMaxApertureValue}) {
        list.addRational(tag, saturate<uint32_t>(apertureValue * kHundredths), kHundredths);
    }
    const double zoomRatio = capture.digitalZoomRatio;
    list.addRational(kDigitalZoomRatio, saturate<uint32_t>(zoomRatio * kThousandths), kThousandths);
    list.addShort(kFocalLengthIn35mmFilm, focalLengthIn35mmOf(capture));
    list.addRational(kFocalLength, saturate<uint32_t>(capture.focalLength * kThousandths), kThousandths);
}

void addLighting(EntryList& list, const Capture& capture) {
    bool hasFired = false;
    if (capture.gotFlashState) {
        QIM_LOGI("flashMode %d, flashState %d, needFlash = %d, aeMode %d", capture.flashMode,
                 capture.flashState, 0, capture.aeMode);
        hasFired = capture.aeMode == kAeModeAlwaysFlash || capture.flashState == kFlashStateFired ||
                   capture.flashMode == kFlashModeTorch;
    }
    list.addShort(kFlash, hasFired ? kFlashFired : kFlashSuppressed);
    list.addShort(kWhiteBalance, capture.awbMode == kAwbModeOff ? kManual : kAuto);
}

SceneCaptureType sceneCaptureTypeOf(int32_t sceneMode) {
    switch (sceneMode) {
        case kSceneModePortrait:
            return kPortrait;
        case kSceneModeLandscape:
            return kLandscape;
        case kSceneModeNight:
            return kNight;
        default:
            return kStandard;
    }
}

void addExposureControl(EntryList& list, const Capture& capture) {
    QIM_LOGI("updateMetadataToExif: captureScene = %d", capture.sceneMode);
    list.addShort(kSceneCaptureType, sceneCaptureTypeOf(capture.sceneMode));

    QIM_LOGI("updateMetadataToExif: aeMode = %d", capture.aeMode);
    list.addShort(kExposureMode, capture.aeMode == kAeModeOff ? kManual : kAuto);
    list.addShort(kExposureProgram, kNormalProgram);

    const int64_t steps = capture.aeExposureCompensation;
    const Capture::Fraction step = capture.exposureCompensationStep;
    QIM_LOGI("updateMetadataToExif: exposureCompensation = %d step = (%d / %d)", asInt(steps),
             asInt(step.numerator), asInt(step.denominator));
    list.addSignedRational(kExposureBiasValue, saturate<int32_t>(steps * step.numerator),
                           saturate<int32_t>(step.denominator));
    list.addShort(kMeteringMode, kCenterWeightedAverage);
}

void addImageFormat(EntryList& list, uint32_t width, uint32_t height) {
    list.addShort(kResolutionUnit, kInches);
    list.addRational(kXResolution, kDotsPerInch, 1);
    list.addRational(kYResolution, kDotsPerInch, 1);
    list.addLong(kImageWidth, width);
    list.addLong(kImageLength, height);
    list.addShort(kYCbCrPositioning, kCentered);
    list.addUndefined(kComponentsConfiguration, kComponentsYCbCr);
    list.addShort(kLightSource, kIlluminantD65);
    list.addShort(kColorSpace, kSrgb);
    list.addAscii(kInteroperabilityIndex, "R98");
    list.addUndefined(kFlashpixVersion, "0100");
    list.addUndefined(kSceneType, kDirectlyPhotographed);
    list.addShort(kSensingMethod, kSensingNotDefined);
}

// Those who read the comment expect it without the character code that EXIF puts first.
void addUserComment(EntryList& list, const Capture& capture) {
    const std::string comment =
        formatted("filter: %d; fileterIntensity: %g; filterMask: %d; spanHaloEnable: %d; ", capture.filter,
                  capture.filterIntensity, capture.filterMask, capture.spanHaloEnable);
    QIM_LOGI("user comment %s", comment.c_str());
    list.addUndefined(kUserComment, comment + '\0');
}

// Blanks, which EXIF reads as "unknown", stand for a year that has not four digits.
std::string dateOf(const std::tm& time) {
    constexpr std::string_view kUnknown = "    :  :  ";
    const std::string date =
        formatted("%d:%02d:%02d", time.tm_year + kTmYearBase, time.tm_mon + 1, time.tm_mday);
    return date.size() == kUnknown.size() ? date : std::string(kUnknown);
}

void addCurrentTime(EntryList& list) {
    using namespace std::chrono;
    const auto now = floor<milliseconds>(system_clock::now());
    const auto wholeSeconds = floor<seconds>(now);
    const std::time_t instant = system_clock::to_time_t(wholeSeconds);
    std::tm local{};
    localtime_r(&instant, &local);

    const std::string dateTime =
        dateOf(local) + formatted(" %02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    for (const ExifTag tag : {kDateTime, kDateTimeDigitized, kDateTimeOriginal}) {
        list.addAscii(tag, dateTime);
    }
    const std::string subSeconds = formatted("%03lld", asLld((now - wholeSeconds).count()));
    for (const ExifTag tag : {kSubSecTime, kSubSecTimeDigitized, kSubSecTimeOriginal}) {
        list.addAscii(tag, subSeconds);
    }
}

void addGpsTime(EntryList& list, int64_t milliseconds) {
    const std::time_t instant = milliseconds / std::milli::den;
    std::tm utc{};
    const uint32_t denominator = gmtime_r(&instant, &utc) != nullptr ? 1 : 0;
    list.addAscii(kGpsDateStamp, dateOf(utc));
    list.addRationals(kGpsTimeStamp,
                      {saturate<uint32_t>(utc.tm_hour), denominator, saturate<uint32_t>(utc.tm_min),
                       denominator, saturate<uint32_t>(utc.tm_sec), denominator});
}

void addGps(EntryList& list, const Capture& capture) {
    list.addRationals(kGpsLatitude, toExifLatLong(capture.gpsLatitude));
    list.addRationals(kGpsLongitude, toExifLatLong(capture.gpsLongitude));
    list.addAscii(kGpsLatitudeRef, capture.gpsLatitude >= 0 ? "N" : "S");
    list.addAscii(kGpsLongitudeRef, capture.gpsLongitude >= 0 ? "E" : "W");
    addGpsTime(list, capture.gpsTimestamp);

    const double altitude = capture.hasGpsAltitude ? capture.gpsAltitude : 0;
    list.addRational(kGpsAltitude, saturate<uint32_t>(std::abs(altitude)), 1);
    list.addByte(kGpsAltitudeRef, altitude < 0 ? kBelowSeaLevel : kAboveSeaLevel);
    list.addUndefined(kGpsProcessingMethod, "CELLID");
}

// The value of the first of these properties that has one.
std::optional<std::string> firstProperty(std::initializer_list<const char*> names) {
    constexpr const char* kMissing = "none";
    for (const char* name : names) {
        if (std::string value = getStringProperty(name, kMissing); !value.starts_with(kMissing)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::string> findMake() {
    const std::optional<std::string> brand = firstProperty({"ro.product.brand"});
    return brand && brand->starts_with("uZEN") ? brand : firstProperty({"ro.product.manufacturer"});
}

void addDeviceNames(EntryList& list) {
    if (const auto model =
            firstProperty({"ro.tamo.internet.name", "ro.product.model", "ro.tamo.camera.watermark"})) {
        list.addAscii(kModel, *model);
    }
    list.addAscii(kSoftware, "MediaTek");
    if (const auto make = findMake()) {
        list.addAscii(kMake, *make);
    }
}

}  // namespace

std::vector<uint32_t> toExifLatLong(double coordinate) {
    constexpr int kSixtieths = 60;
    const double degrees = std::abs(coordinate);
    const double minutes = (degrees - std::trunc(degrees)) * kSixtieths;
    const double centiseconds = (minutes - std::trunc(minutes)) * (kSixtieths * kHundredths);
    return {saturate<uint32_t>(degrees),      1,          saturate<uint32_t>(minutes), 1,
            saturate<uint32_t>(centiseconds), kHundredths};
}

std::vector<ExifInfo> ExifDataGenerator::generateExifData(const Capture& capture, uint32_t width,
                                                          uint32_t height) {
    EntryList list;

    // The pixels are upright already, whatever the rotation was.
    QIM_LOGI("Gainmap exif orientation %d", kTopLeft);
    list.addShort(kOrientation, kTopLeft);

    addExposureTime(list, capture.exposureTime);
    addSensitivity(list, capture);
    addLens(list, capture);
    addLighting(list, capture);
    QIM_LOGI("exif mark note: apple_markernote = %d", asInt(apple_markernote.size()));
    list.addBytes(kMakerNote, apple_markernote);
    addExposureControl(list, capture);
    addImageFormat(list, width, height);
    addUserComment(list, capture);
    list.addUndefined(kExifVersion, "0220");
    list.addUndefined(kMakerNote, "MQA=");  // In a written segment, this replaces the first.
    addCurrentTime(list);
    if (capture.hasGps) {
        addGps(list, capture);
    }
    addDeviceNames(list);
    return list.take();
}

}  // namespace qim
