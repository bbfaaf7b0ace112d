/*
 * Edits a photo's EXIF data with libexif alone, by parsing the segment, changing entries and
 * serialising everything again. Both entry points share the parsing and the saving. One stops at
 * the serialised size, and the other also rebuilds the JPEG around the new segment.
 */
#include "benchmarks/BareLibexif.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "algo/utils/JpegSegments.h"
#include "benchmarks/Measure.h"

namespace qim::bench {
namespace {

using ExifDataPtr = std::unique_ptr<ExifData, decltype(&exif_data_unref)>;

// Like the library, it is to keep every entry as it is, and to mend none.
ExifDataPtr reoriented(std::span<const uint8_t> jpeg, uint16_t orientation) {
    ExifDataPtr data(exif_data_new(), exif_data_unref);
    // The options must be set before the data is loaded, since they steer the parsing. A new
    // ExifData starts with the two that are unset here switched on.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_set_option(data.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_load_data(data.get(), jpeg.data(), jpeg.size());

    const ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    require(entry != nullptr, "libexif finds the orientation");
    // Overwrites the value in place, in the photo's own byte order: orientation 6 is 00 06 in a
    // big-endian file and 06 00 in a little-endian one.
    exif_set_short(entry->data, exif_data_get_byte_order(data.get()), orientation);
    return data;
}

void describe(ExifData& data, std::string_view description) {
    ExifMem* memory = exif_mem_new_default();
    ExifEntry* entry = exif_entry_new_mem(memory);
    entry->tag = EXIF_TAG_IMAGE_DESCRIPTION;
    entry->format = EXIF_FORMAT_ASCII;
    // ASCII values count their terminating zero, so "abc" has 4 components. The copy below leaves
    // that last byte alone, as the default allocator hands out zeroed memory.
    entry->components = description.size() + 1;
    entry->size = entry->components;
    entry->data = static_cast<unsigned char*>(exif_mem_alloc(memory, entry->size));
    std::copy(description.begin(), description.end(), entry->data);
    exif_content_add_entry(data.ifd[EXIF_IFD_0], entry);
    // The IFD holds its own reference to the entry, and the entry one to its memory, so these two
    // calls give up only the local ones.
    exif_entry_unref(entry);
    exif_mem_unref(memory);
}

// The payload of the segment, from "Exif" on, as libexif writes it.
std::unique_ptr<unsigned char, decltype(&std::free)> saved(ExifData& data, unsigned& size) {
    unsigned char* payload = nullptr;
    exif_data_save_data(&data, &payload, &size);
    require(payload != nullptr, "libexif writes the segment");
    return {payload, std::free};
}

}  // namespace

size_t reorientWithLibexif(std::span<const uint8_t> jpeg, uint16_t orientation) {
    const ExifDataPtr data = reoriented(jpeg, orientation);
    unsigned size = 0;
    // The returned payload is freed at once, and only the size is kept.
    saved(*data, size);
    return size;
}

void editWithLibexif(std::span<const uint8_t> jpeg, size_t exifOffset, uint16_t orientation,
                     std::string_view description, std::vector<uint8_t>& file) {
    const ExifDataPtr data = reoriented(jpeg, orientation);
    if (!description.empty()) {
        describe(*data, description);
    }
    unsigned size = 0;
    const auto payload = saved(*data, size);

    const std::optional<jpeg::Segment> old = jpeg::segmentAt(ByteReader(jpeg), exifOffset);
    require(old.has_value(), "the photo holds an EXIF segment");
    // The length field counts itself but not the marker: 1000 bytes of payload give 1002, stored
    // as 03 EA.
    const auto length = toBytes(static_cast<uint16_t>(jpeg::kLengthSize + size));
    // `jpeg` must not be a view of `file`, which is overwritten here while `jpeg` is still being
    // read. Assigning keeps the vector's capacity for the next call.
    file.assign(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(exifOffset));
    file.insert(file.end(), {jpeg::kMarkerPrefix, jpeg::APP1, length[0], length[1]});
    file.insert(file.end(), payload.get(), payload.get() + size);
    // Continues right behind the old segment, so the rest of the photo is copied unchanged.
    file.insert(file.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(old->end()), jpeg.end());
}

}  // namespace qim::bench
