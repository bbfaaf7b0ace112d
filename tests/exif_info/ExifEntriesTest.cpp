/*
 * Checks how capture settings become a list of Exif entries. Most tests put tags into metadata,
 * let updateJpegEncode turn them into a capture record and generateExifData turn that into
 * entries, then compare the entries as text; GPS and filter values are set on the record directly.
 * Device names come from system properties and the date from the clock and the time zone, all of
 * them shared by the whole process, so the fixture resets properties and zone before each test.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <tuple>

#include "algo/utils/exif/TiffFormat.h"
#include "algo/utils/exif_info.h"
#include "config/AndroidTags.h"
#include "config/VendorTags.h"
#include "host/Host.h"
#include "tests/support/LogCapture.h"

namespace qim::test {
namespace {

using namespace std::string_literals;
using host::setTag;
using testing::ElementsAre;
using testing::ElementsAreArray;
using Capture = GUBExifInfoForWrite;

enum Tag : uint16_t {
    kMake = 0x010F,
    kModel = 0x0110,
    kDateTime = 0x0132,
    kGpsAltitudeRef = 0x0005,
    kGpsAltitude = 0x0006,
    kGpsDate = 0x001D,
    kExposureTime = 0x829A,
    kFNumber = 0x829D,
    kIso = 0x8827,
    kExposureIndex = 0x8832,
    kShutterSpeed = 0x9201,
    kApertureValue = 0x9202,
    kExposureBias = 0x9204,
    kFlash = 0x9209,
    kFocalLength = 0x920A,
    kSubSecTime = 0x9290,
    kExposureMode = 0xA402,
    kWhiteBalance = 0xA403,
    kFocalLengthIn35mm = 0xA405,
    kSceneCaptureType = 0xA406,
};

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// Numbers as "3", rationals as "1/2 3/4", and anything else as its bytes.
std::string textOf(const ExifInfo& entry) {
    // The reads below rely on the size that type and count promise.
    EXPECT_EQ(entry.value.size(), tiff::valueSize(entry.type, entry.count)) << "tag " << entry.tag;
    const ByteReader value(entry.value, ByteOrder::LittleEndian);
    if (entry.type == tiff::SHORT) {
        // Shows the first number only, so this suits entries with a count of 1.
        return std::to_string(*value.read<uint16_t>(0));
    }
    if (tiff::elementSize(entry.type) == 1) {
        // Keeps the terminating NUL of ASCII values, which is why expected strings end in \0.
        return {entry.value.begin(), entry.value.end()};
    }
    std::string text;
    for (size_t offset = 0; offset < value.size(); offset += 4) {
        const uint32_t number = *value.read<uint32_t>(offset);
        // Every second number follows a slash and every pair a space, so 24 bytes read as "33/1
        // 48/1 4500/100". Two plain LONG values would look like a rational too.
        text += offset == 0 ? "" : offset % 8 == 0 ? " " : "/";
        // Signed rationals are read as unsigned first: 0xFFFFFFF9 has to become -7.
        text += entry.type == tiff::SRATIONAL ? std::to_string(static_cast<int32_t>(number))
                                              : std::to_string(number);
    }
    return text;
}

std::string find(const std::vector<ExifInfo>& entries, Tag tag) {
    const auto entry =
        std::find_if(entries.begin(), entries.end(), [&](const ExifInfo& e) { return e.tag == tag; });
    // The first entry with the tag wins, whatever its directory. Tag numbers repeat between
    // directories: 0x0001 is the interoperability index in directory 3 and the latitude's
    // hemisphere in directory 4.
    return entry != entries.end() ? textOf(*entry) : "absent";
}

std::vector<ExifInfo> entriesOf(const Capture& capture) {
    return ExifDataGenerator::generateExifData(capture, 4000, 3000);
}

// The entries for settings that hold this one tag.
std::vector<ExifInfo> with(host::TagLocation tag, auto value) {
    const MetadataPtr settings = host::makeMetadata();
    setTag(settings, tag, value);
    return entriesOf(updateJpegEncode(settings));
}

// The two sources for the ISO value differ on purpose, 640 and 400, so that an entry shows which
// one was taken. The feedback gain wins when both are there.
MetadataPtr fullSettings() {
    const MetadataPtr settings = host::makeMetadata();
    setTag(settings, ANDROID_JPEG_ORIENTATION, 90);
    setTag(settings, ANDROID_SENSOR_EXPOSURE_TIME, int64_t{10'000'000});
    setTag(settings, TAMO_FEEDBACK_ISO_GAIN, 640);
    setTag(settings, ANDROID_LENS_APERTURE, 1.8f);
    setTag(settings, ANDROID_SENSOR_SENSITIVITY, 400);
    setTag(settings, TAMO_FEEDBACK_FOCAL_LENGTH_IN35MM, 24.5f);
    setTag(settings, ANDROID_LENS_FOCAL_LENGTH, 5.43f);
    setTag(settings, ANDROID_FLASH_MODE, uint8_t{0});
    setTag(settings, ANDROID_FLASH_STATE, uint8_t{2});
    // Turns the flash mode 0 set above into 2, so the entry says that the flash fired although its
    // state does not.
    setTag(settings, TAMO_CONTROL_IS_SOFT_LIGHT, 1);
    setTag(settings, ANDROID_CONTROL_AWB_MODE, uint8_t{1});
    setTag(settings, ANDROID_CONTROL_SCENE_MODE, uint8_t{5});
    setTag(settings, ANDROID_CONTROL_AE_MODE, uint8_t{1});
    setTag(settings, ANDROID_CONTROL_AE_EXPOSURE_COMPENSATION, -7);
    setTag(settings, ANDROID_SENSOR_TIMESTAMP, int64_t{123456});
    return settings;
}

class ExifEntries : public testing::Test {
protected:
    // Nine hours ahead, so that local time and UTC cannot be mistaken for each other.
    ExifEntries() {
        // POSIX counts zones westward, so -9 means nine hours east of Greenwich. The C library
        // takes up the new value at tzset.
        setenv("TZ", "JST-9", 1);
        tzset();
        for (const char* name : {"ro.tamo.internet.name", "ro.product.model", "ro.tamo.camera.watermark",
                                 "ro.product.brand", "ro.product.manufacturer"}) {
            // A null value clears the property. Names set by an earlier test would otherwise add a
            // model or a make to the list.
            property_set(name, nullptr);
        }
    }
};

TEST_F(ExifEntries, ListsEverythingInOrder) {
    property_set("ro.product.model", "One");
    property_set("ro.product.manufacturer", "Acme");
    Capture capture = updateJpegEncode(fullSettings());
    capture.filter = 3;
    capture.filterIntensity = 0.1f;
    capture.filterMask = -1;
    capture.spanHaloEnable = 1;
    capture.gpsLatitude = -33.8125;
    // The degrees split into 33 and 48.75 minutes, the rest of which is 45 seconds, written as
    // 4500/100. The sign goes into the hemisphere entries: S for the latitude here, E for the
    // positive longitude.
    capture.gpsLongitude = 151.25;
    capture.gpsAltitude = -12.5;
    // The last millisecond of 1 January 1970 in UTC. Local time is already 08:59 on the next day,
    // so the expected date and 23:59:59 prove that GPS entries use UTC.
    capture.gpsTimestamp = 86'399'999;
    capture.hasGps = capture.hasGpsAltitude = true;

    const std::vector<ExifInfo> entries = entriesOf(capture);

    // The clock decides these, so this test only asks that the three dates agree with each other,
    // and likewise the three fractions of a second. StampsTheLocalTime checks the values
    // themselves.
    const std::string now = find(entries, kDateTime);
    const std::string subSeconds = find(entries, kSubSecTime);
    // A small big-endian directory whose offsets count from the start of the note. The header and
    // the entry count take 16 bytes, two entries of 12 bytes end at 40 and the empty link to a
    // next directory at 44, or 0x2C, where the first rational lies. The second lies at 52, or
    // 0x34, and the note ends at 60, the length that the log reports.
    const std::string note = "Apple iOS\0\0\1MM\0\2"s + "\0\x21\0\x0A\0\0\0\1\0\0\0\x2C"s +
                             "\0\x30\0\x0A\0\0\0\1\0\0\0\x34"s + "\0\0\0\0"s +
                             "\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\1"s;
    using Row = std::tuple<int, int, int, std::string>;  // Directory, tag, type, value.
    // clang-format off
    const std::vector<Row> expected = {
        {0, 0x0112, 3, "1"},          {2, 0x829A, 5, "10000000/1000000000"},        {2, 0x9201, 10, "6643/1000"},
        {2, 0x8827, 3, "640"},        {2, 0x8830, 3, "2"},          {2, 0x8832, 4, "640"},
        {2, 0x829D, 5, "180/100"},    {2, 0x9202, 5, "169/100"},    {2, 0x9205, 5, "169/100"},
        {2, 0xA404, 5, "1000/1000"},  {2, 0xA405, 3, "25"},         {2, 0x920A, 5, "5430/1000"},
        {2, 0x9209, 3, "1"},          {2, 0xA403, 3, "0"},          {2, 0x927C, 1, note},
        {2, 0xA406, 3, "3"},          {2, 0xA402, 3, "0"},          {2, 0x8822, 3, "2"},
        {2, 0x9204, 10, "-7/10"},     {2, 0x9207, 3, "2"},          {0, 0x0128, 3, "2"},
        {0, 0x011A, 5, "72/1"},       {0, 0x011B, 5, "72/1"},       {0, 0x0100, 4, "4000"},
        {0, 0x0101, 4, "3000"},       {0, 0x0213, 3, "1"},          {2, 0x9101, 7, "\1\2\3\0"s},
        {2, 0x9208, 3, "21"},         {2, 0xA001, 3, "1"},          {3, 0x0001, 2, "R98\0"s},
        {2, 0xA000, 7, "0100"},       {2, 0xA301, 7, "\1"},         {2, 0xA217, 3, "1"},
        {2, 0x9286, 7, "filter: 3; fileterIntensity: 0.1; filterMask: -1; spanHaloEnable: 1; \0"s},
        {2, 0x9000, 7, "0220"},       {2, 0x927C, 7, "MQA="},
        {0, 0x0132, 2, now},          {2, 0x9004, 2, now},          {2, 0x9003, 2, now},
        {2, 0x9290, 2, subSeconds},   {2, 0x9292, 2, subSeconds},   {2, 0x9291, 2, subSeconds},
        {4, 0x0002, 5, "33/1 48/1 4500/100"},                       {4, 0x0004, 5, "151/1 15/1 0/100"},
        {4, 0x0001, 2, "S\0"s},       {4, 0x0003, 2, "E\0"s},
        {4, 0x001D, 2, "1970:01:01\0"s},                            {4, 0x0007, 5, "23/1 59/1 59/1"},
        {4, 0x0006, 5, "12/1"},       {4, 0x0005, 1, "\1"},         {4, 0x001B, 7, "CELLID"},
        {0, 0x0110, 2, "One\0"s},     {0, 0x0131, 2, "MediaTek\0"s},                {0, 0x010F, 2, "Acme\0"s},
    };
    // clang-format on
    std::vector<Row> rows;
    for (const ExifInfo& entry : entries) {
        rows.emplace_back(entry.ifd, entry.tag, entry.type, textOf(entry));
    }
    // The order counts as well. Derived values are cut off, not rounded: 1/100 s is 6.6438 as a
    // shutter speed and becomes 6643/1000, and f/1.8 is 1.696 as an aperture value and becomes
    // 169/100.
    EXPECT_THAT(rows, ElementsAreArray(expected));
}

TEST_F(ExifEntries, LogsWhatItReadsAndWrites) {
    const MetadataPtr settings = fullSettings();
    // Starts after the settings are made, so that it holds only what the conversion logs.
    LogCapture log;

    entriesOf(updateJpegEncode(settings));

    // Some lines show whole numbers where the entries keep fractions: the aperture 1.8 is logged
    // as 1 here but stored as 180/100.
    EXPECT_THAT(log.messages(QIM_LOG_LEVEL_INFO),
                ElementsAreArray(
                    {"Gainmap exif jpegRotation:90",
                     "Gainmap exif ExposureTimeValue:10000000",
                     "Gainmap exif ISOGain:640",
                     "Gainmap exif lens-aperture:1",
                     "Gainmap exif sensorSensitivity:400",
                     "Gainmap exif focalLengthIn35mm:24.500000",
                     "Gainmap exif focalLength:5",
                     "Gainmap exif flashMode:0",
                     "Gainmap exif flashState:2",
                     "isSoftLight:1",
                     "Gainmap exif awbMode:1",
                     "Gainmap exif sceneMode:5",
                     "Gainmap exif aeMode:1",
                     "Gainmap exif aeExposureCompensation:-7",
                     "Gainmap exif timestamp:123456",
                     "Gainmap exif orientation 1",
                     "iso gotFeedbackISOGain 1 feedbackISOGain 640 sensorSensitivity 400",
                     "fnumber 1.800000",
                     "flashMode 2, flashState 2, needFlash = 0, aeMode 1",
                     "exif mark note: apple_markernote = 60",
                     "updateMetadataToExif: captureScene = 5",
                     "updateMetadataToExif: aeMode = 1",
                     "updateMetadataToExif: exposureCompensation = -7 step = (1 / 10)",
                     "user comment filter: 0; fileterIntensity: 0; filterMask: 0; spanHaloEnable: 0; "}));
}

TEST_F(ExifEntries, HasDefaultsForMissingSettings) {
    // A null pointer has to give the same defaults as metadata without tags.
    for (const MetadataPtr& settings : {host::makeMetadata(), MetadataPtr()}) {
        const std::vector<ExifInfo> entries = entriesOf(updateJpegEncode(settings));

        // The full list in ListsEverythingInOrder has 54 entries; nine for GPS, the model and the
        // make are missing here.
        EXPECT_EQ(entries.size(), 43u);  // No GPS, model or make.
        // An exposure time of 0 has an infinite shutter speed, which ends up as the largest signed
        // numerator. The flash value 16 is Exif's code for a flash that was switched off and did
        // not fire.
        const std::pair<Tag, const char*> defaults[] = {{kExposureTime, "0/1000000000"},
                                                        {kShutterSpeed, "2147483647/1000"},
                                                        {kIso, "0"},
                                                        {kFNumber, "0/100"},
                                                        {kApertureValue, "0/100"},
                                                        {kFocalLengthIn35mm, "23"},
                                                        {kFlash, "16"},
                                                        {kWhiteBalance, "1"},
                                                        {kSceneCaptureType, "0"},
                                                        {kExposureMode, "1"},
                                                        {kExposureBias, "0/10"}};
        for (const auto& [tag, value] : defaults) {
            EXPECT_EQ(find(entries, tag), value) << std::hex << tag;
        }
    }
}

struct Conversion {
    std::vector<ExifInfo> entries;
    Tag tag;
    const char* expected;
};

// The entries live in the caller's braced list, which lasts until the call ends.
void expectConversions(std::initializer_list<Conversion> conversions) {
    for (const Conversion& conversion : conversions) {
        EXPECT_EQ(find(conversion.entries, conversion.tag), conversion.expected)
            << std::hex << conversion.tag;
    }
}

TEST_F(ExifEntries, ConvertsEachSetting) {
    // Up to UINT32_MAX nanoseconds the numerator holds the time as it is. One more, 4294967296,
    // does not fit, so both halves are divided by a million and the rest is dropped: 4294/1000.
    // Five seconds give -log2(5) = -2.3219, cut towards zero to -2321/1000. The scene modes of
    // Android and Exif number portrait and landscape differently: 3 becomes 2, and 4 becomes 1.
    expectConversions({
        {with(ANDROID_SENSOR_EXPOSURE_TIME, int64_t{UINT32_MAX}), kExposureTime, "4294967295/1000000000"},
        {with(ANDROID_SENSOR_EXPOSURE_TIME, int64_t{1} << 32), kExposureTime, "4294/1000"},
        {with(ANDROID_SENSOR_EXPOSURE_TIME, int64_t{5'000'000'000}), kShutterSpeed, "-2321/1000"},
        {with(ANDROID_SENSOR_SENSITIVITY, 400), kIso, "400"},
        {with(TAMO_FEEDBACK_ISO_GAIN, 70000), kExposureIndex, "70000"},
        {with(TAMO_FEEDBACK_FOCAL_LENGTH_IN35MM, 25.5f), kFocalLengthIn35mm, "26"},
        {with(TAMO_FEEDBACK_FOCAL_LENGTH_IN35MM, 26.7f), kFocalLengthIn35mm, "26"},
        {with(ANDROID_CONTROL_SCENE_MODE, uint8_t{3}), kSceneCaptureType, "2"},
        {with(ANDROID_CONTROL_SCENE_MODE, 4), kSceneCaptureType, "1"},
        {with(ANDROID_CONTROL_SCENE_MODE, uint8_t{6}), kSceneCaptureType, "0"},
    });
}

TEST_F(ExifEntries, SaturatesWhatAnEntryCannotHold) {
    // Values out of range go to the nearest one that the type holds, and NaN goes to 0. The gain
    // 70000 is therefore 65535 in the 16-bit ISO entry, though the 32-bit exposure index keeps it
    // whole. An aperture of 0.95 has a negative aperture value, which an unsigned rational cannot
    // hold. In the last row, -2147483648 times 3 stays at the smallest int32, and the step's
    // denominator is cut to the largest.
    expectConversions({
        {with(ANDROID_SENSOR_EXPOSURE_TIME, int64_t{-1}), kExposureTime, "0/1000000000"},
        {with(ANDROID_SENSOR_EXPOSURE_TIME, int64_t{-1}), kShutterSpeed, "0/1000"},
        {with(ANDROID_SENSOR_EXPOSURE_TIME, INT64_MAX), kExposureTime, "4294967295/1000"},
        {with(TAMO_FEEDBACK_ISO_GAIN, 70000), kIso, "65535"},
        {with(ANDROID_SENSOR_SENSITIVITY, 102400), kIso, "65535"},
        {with(TAMO_FEEDBACK_ISO_GAIN, -1), kIso, "0"},
        {with(TAMO_FEEDBACK_ISO_GAIN, -1), kExposureIndex, "0"},
        {with(ANDROID_LENS_APERTURE, 0.95f), kApertureValue, "0/100"},
        {with(ANDROID_LENS_APERTURE, kInfinity), kFNumber, "4294967295/100"},
        {with(ANDROID_LENS_APERTURE, kNan), kFNumber, "0/100"},
        {with(ANDROID_LENS_FOCAL_LENGTH, -5.0f), kFocalLength, "0/1000"},
        {with(TAMO_FEEDBACK_FOCAL_LENGTH_IN35MM, 1e6f), kFocalLengthIn35mm, "65535"},
        {entriesOf({.aeExposureCompensation = INT32_MIN, .exposureCompensationStep = {3, UINT32_MAX}}),
         kExposureBias, "-2147483648/2147483647"},
    });
    // The results are three rationals in a row, for degrees, minutes and seconds. They carry no
    // sign, and degrees that saturate leave no minutes or seconds.
    EXPECT_THAT(toExifLatLong(-1e30), ElementsAre(UINT32_MAX, 1, 0, 1, 0, 100));
    EXPECT_THAT(toExifLatLong(kNan), ElementsAre(0, 1, 0, 1, 0, 100));
}

TEST_F(ExifEntries, SaysWhetherTheFlashFired) {
    // A flash value of 1 takes one sign of light: state 3, mode 2, auto-exposure mode 3, or soft
    // light while the mode is 0. Soft light does not change mode 1, as the sixth case shows. In
    // the last case everything but the state speaks for the flash, and the missing state alone
    // gives 16.
    const struct {
        uint8_t mode;
        std::optional<uint8_t> state;
        uint8_t aeMode;
        int32_t softLight;
        const char* flash;
    } cases[] = {
        {0, 2, 1, 0, "16"}, {0, 3, 1, 0, "1"},  {2, 2, 1, 0, "1"},   {0, 2, 3, 0, "1"},
        {0, 2, 1, 1, "1"},  {1, 2, 1, 1, "16"}, {2, {}, 3, 1, "16"},
    };
    for (const auto& shot : cases) {
        const MetadataPtr settings = host::makeMetadata();
        setTag(settings, ANDROID_FLASH_MODE, shot.mode);
        setTag(settings, ANDROID_CONTROL_AE_MODE, shot.aeMode);
        setTag(settings, TAMO_CONTROL_IS_SOFT_LIGHT, shot.softLight);
        // An empty state leaves the tag out, which differs from setting it to 0.
        if (shot.state) {
            setTag(settings, ANDROID_FLASH_STATE, *shot.state);
        }
        EXPECT_EQ(find(entriesOf(updateJpegEncode(settings)), kFlash), shot.flash)
            << "case " << &shot - cases;
    }
}

// An unknown vendor tag has the location 0, which is that of the colour correction mode.
TEST_F(ExifEntries, TakesNoOtherEntryForAnUnknownVendorTag) {
    const MetadataPtr settings = fullSettings();
    // Plants a 1 where a careless lookup of a hidden tag would land. It would read as soft light
    // and as an ISO gain of 1.
    ASSERT_TRUE(setTag(settings, 0u, uint8_t{1}));

    for (const auto tag : {TAMO_CONTROL_IS_SOFT_LIGHT, TAMO_FEEDBACK_ISO_GAIN}) {
        host::hideTag(tag);
    }
    const std::vector<ExifInfo> entries = entriesOf(updateJpegEncode(settings));
    // Hiding works on the whole process, so it is undone before the checks and for the tests that
    // follow.
    for (const auto tag : {TAMO_CONTROL_IS_SOFT_LIGHT, TAMO_FEEDBACK_ISO_GAIN}) {
        host::hideTag(tag, false);
    }

    // With both tags visible, the same settings give "1" and "640".
    EXPECT_EQ(find(entries, kFlash), "16");
    EXPECT_EQ(find(entries, kIso), "400");
}

TEST_F(ExifEntries, StampsTheLocalTime) {
    using namespace std::chrono;
    // The stamp holds whole milliseconds. An unrounded start could be later than a stamp taken
    // within the same millisecond.
    const auto before = floor<milliseconds>(system_clock::now());
    const std::vector<ExifInfo> entries = entriesOf(Capture());
    const auto after = system_clock::now();

    const std::string dateTime = find(entries, kDateTime);
    const std::string subSeconds = find(entries, kSubSecTime);
    // Nineteen characters and a NUL; the fraction below is three digits and a NUL.
    EXPECT_EQ(dateTime.size(), 20u);
    EXPECT_EQ(subSeconds.size(), 4u);
    std::tm local{};
    ASSERT_NE(strptime(dateTime.c_str(), "%Y:%m:%d %H:%M:%S", &local), nullptr);
    // timegm reads the local time as if it were UTC, and taking off the zone's nine hours gives
    // the real instant.
    const auto stamp =
        system_clock::from_time_t(timegm(&local)) - hours(9) + milliseconds(std::stoi(subSeconds));
    EXPECT_TRUE(before <= stamp && stamp <= after) << dateTime << "." << subSeconds;
}

TEST_F(ExifEntries, WritesNoAltitudeOrDateThatItDoesNotHave) {
    Capture capture;
    // The altitude has a flag of its own, which stays false here. Its entries are still written,
    // but as 0 and not as the 12.5 metres below sea level in the record.
    capture.hasGps = true;
    capture.gpsAltitude = -12.5;
    capture.gpsTimestamp = INT64_MAX;

    const std::vector<ExifInfo> entries = entriesOf(capture);

    EXPECT_EQ(find(entries, kGpsAltitude), "0/1");
    EXPECT_EQ(find(entries, kGpsAltitudeRef), "\0"s);
    // A time too large for a calendar date leaves blanks between the colons, so the field keeps
    // its ten characters and NUL.
    EXPECT_EQ(find(entries, kGpsDate), "    :  :  \0"s);
}

TEST_F(ExifEntries, PrefersTheDeviceNamesInTheirOrder) {
    // Properties stay set from row to row, so each row shows whether the new name outranks those
    // before it. The model "nonesuch" counts as no name and leaves the watermark in place. A brand
    // is not simply taken as the make: "Other" is passed over, while the brand in the last row
    // goes ahead of the manufacturer.
    const std::tuple<const char*, const char*, Tag, std::string> steps[] = {
        {"ro.tamo.camera.watermark", "Mark", kModel, "Mark\0"s},
        {"ro.product.model", "nonesuch", kModel, "Mark\0"s},
        {"ro.product.model", "Model", kModel, "Model\0"s},
        {"ro.tamo.internet.name", "Name", kModel, "Name\0"s},
        {"ro.product.brand", "Other", kMake, "absent"},
        {"ro.product.manufacturer", "Maker", kMake, "Maker\0"s},
        {"ro.product.brand", "uZEN Pro", kMake, "uZEN Pro\0"s},
    };
    for (const auto& [property, value, tag, expected] : steps) {
        property_set(property, value);
        EXPECT_EQ(find(entriesOf(Capture()), tag), expected) << property << "=" << value;
    }
}

}  // namespace
}  // namespace qim::test
