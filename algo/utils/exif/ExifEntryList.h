// The entries that we write, by name, and a list that encodes their values.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "algo/utils/ByteReader.h"
#include "algo/utils/exifHelper.h"
#include "algo/utils/exif_info.h"

namespace qim::exif {

inline constexpr ExifTag kImageWidth{tiff::IFD0, 0x0100};
inline constexpr ExifTag kImageLength{tiff::IFD0, 0x0101};
inline constexpr ExifTag kMake{tiff::IFD0, 0x010F};
inline constexpr ExifTag kModel{tiff::IFD0, 0x0110};
inline constexpr ExifTag kOrientation{tiff::IFD0, 0x0112};
inline constexpr ExifTag kXResolution{tiff::IFD0, 0x011A};
inline constexpr ExifTag kYResolution{tiff::IFD0, 0x011B};
inline constexpr ExifTag kResolutionUnit{tiff::IFD0, 0x0128};
inline constexpr ExifTag kSoftware{tiff::IFD0, 0x0131};
inline constexpr ExifTag kDateTime{tiff::IFD0, 0x0132};
inline constexpr ExifTag kYCbCrPositioning{tiff::IFD0, 0x0213};

inline constexpr ExifTag kExposureTime{tiff::EXIF_IFD, 0x829A};
inline constexpr ExifTag kFNumber{tiff::EXIF_IFD, 0x829D};
inline constexpr ExifTag kExposureProgram{tiff::EXIF_IFD, 0x8822};
inline constexpr ExifTag kIsoSpeedRatings{tiff::EXIF_IFD, 0x8827};
inline constexpr ExifTag kSensitivityType{tiff::EXIF_IFD, 0x8830};
inline constexpr ExifTag kRecommendedExposureIndex{tiff::EXIF_IFD, 0x8832};
inline constexpr ExifTag kExifVersion{tiff::EXIF_IFD, 0x9000};
inline constexpr ExifTag kDateTimeOriginal{tiff::EXIF_IFD, 0x9003};
inline constexpr ExifTag kDateTimeDigitized{tiff::EXIF_IFD, 0x9004};
inline constexpr ExifTag kComponentsConfiguration{tiff::EXIF_IFD, 0x9101};
inline constexpr ExifTag kShutterSpeedValue{tiff::EXIF_IFD, 0x9201};
inline constexpr ExifTag kApertureValue{tiff::EXIF_IFD, 0x9202};
inline constexpr ExifTag kExposureBiasValue{tiff::EXIF_IFD, 0x9204};
inline constexpr ExifTag kMaxApertureValue{tiff::EXIF_IFD, 0x9205};
inline constexpr ExifTag kMeteringMode{tiff::EXIF_IFD, 0x9207};
inline constexpr ExifTag kLightSource{tiff::EXIF_IFD, 0x9208};
inline constexpr ExifTag kFlash{tiff::EXIF_IFD, 0x9209};
inline constexpr ExifTag kFocalLength{tiff::EXIF_IFD, 0x920A};
inline constexpr ExifTag kMakerNote{tiff::EXIF_IFD, 0x927C};
inline constexpr ExifTag kUserComment{tiff::EXIF_IFD, 0x9286};
inline constexpr ExifTag kSubSecTime{tiff::EXIF_IFD, 0x9290};
inline constexpr ExifTag kSubSecTimeOriginal{tiff::EXIF_IFD, 0x9291};
inline constexpr ExifTag kSubSecTimeDigitized{tiff::EXIF_IFD, 0x9292};
inline constexpr ExifTag kFlashpixVersion{tiff::EXIF_IFD, 0xA000};
inline constexpr ExifTag kColorSpace{tiff::EXIF_IFD, 0xA001};
inline constexpr ExifTag kSensingMethod{tiff::EXIF_IFD, 0xA217};
inline constexpr ExifTag kSceneType{tiff::EXIF_IFD, 0xA301};
inline constexpr ExifTag kExposureMode{tiff::EXIF_IFD, 0xA402};
inline constexpr ExifTag kWhiteBalance{tiff::EXIF_IFD, 0xA403};
inline constexpr ExifTag kDigitalZoomRatio{tiff::EXIF_IFD, 0xA404};
inline constexpr ExifTag kFocalLengthIn35mmFilm{tiff::EXIF_IFD, 0xA405};
inline constexpr ExifTag kSceneCaptureType{tiff::EXIF_IFD, 0xA406};

inline constexpr ExifTag kInteroperabilityIndex{tiff::INTEROP_IFD, 0x0001};

inline constexpr ExifTag kGpsLatitudeRef{tiff::GPS_IFD, 0x0001};
inline constexpr ExifTag kGpsLatitude{tiff::GPS_IFD, 0x0002};
inline constexpr ExifTag kGpsLongitudeRef{tiff::GPS_IFD, 0x0003};
inline constexpr ExifTag kGpsLongitude{tiff::GPS_IFD, 0x0004};
inline constexpr ExifTag kGpsAltitudeRef{tiff::GPS_IFD, 0x0005};
inline constexpr ExifTag kGpsAltitude{tiff::GPS_IFD, 0x0006};
inline constexpr ExifTag kGpsTimeStamp{tiff::GPS_IFD, 0x0007};
inline constexpr ExifTag kGpsProcessingMethod{tiff::GPS_IFD, 0x001B};
inline constexpr ExifTag kGpsDateStamp{tiff::GPS_IFD, 0x001D};

class EntryList {
public:
    void addByte(ExifTag tag, uint8_t value) { addBytes(tag, {&value, 1}); }
    void addBytes(ExifTag tag, std::span<const uint8_t> bytes) { add(tag, tiff::BYTE, bytes.size(), bytes); }
    void addShort(ExifTag tag, uint16_t value) { add(tag, tiff::SHORT, 1, std::array{value}); }
    void addLong(ExifTag tag, uint32_t value) { add(tag, tiff::LONG, 1, std::array{value}); }

    void addRational(ExifTag tag, uint32_t numerator, uint32_t denominator) {
        addRationals(tag, {numerator, denominator});
    }

    // Numerators and denominators in turn.
    void addRationals(ExifTag tag, const std::vector<uint32_t>& terms) {
        add(tag, tiff::RATIONAL, terms.size() / 2, terms);
    }

    void addSignedRational(ExifTag tag, int32_t numerator, int32_t denominator) {
        add(tag, tiff::SRATIONAL, 1, std::array{numerator, denominator});
    }

    // With a terminating zero.
    void addAscii(ExifTag tag, const std::string& text) {
        add(tag, tiff::ASCII, text.size() + 1, text + '\0');
    }

    // Exactly these bytes.
    void addUndefined(ExifTag tag, std::string_view bytes) { add(tag, tiff::UNDEFINED, bytes.size(), bytes); }

    std::vector<ExifInfo> take() { return std::move(m_entries); }

private:
    void add(ExifTag tag, uint16_t type, size_t count, const auto& numbers) {
        ExifInfo entry{tag.ifd, tag.tag, type, static_cast<uint32_t>(count), {}};
        for (auto number : numbers) {
            for (uint8_t byte :
                 toBytes<std::make_unsigned_t<decltype(number)>>(number, ByteOrder::LittleEndian)) {
                entry.value.push_back(byte);
            }
        }
        m_entries.push_back(std::move(entry));
    }

    std::vector<ExifInfo> m_entries;
};

}  // namespace qim::exif
