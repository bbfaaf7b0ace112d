#include "benchmarks/BareLibexif.h"

#include <libexif/exif-data.h>

#include <cstdlib>

#include "benchmarks/Measure.h"

namespace qim::bench {

size_t reorientWithLibexif(std::span<const uint8_t> jpeg, uint16_t orientation) {
    // Like the library, it is to keep every entry as it is, and to mend none.
    ExifData* data = exif_data_new();
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(data, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_set_option(data, EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_load_data(data, jpeg.data(), jpeg.size());

    const ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    require(entry != nullptr, "libexif finds the orientation");
    exif_set_short(entry->data, exif_data_get_byte_order(data), orientation);

    unsigned char* segment = nullptr;
    unsigned size = 0;
    exif_data_save_data(data, &segment, &size);
    std::free(segment);
    exif_data_unref(data);
    return size;
}

}  // namespace qim::bench
