/*
 * Shows a file to two independent readers, libexif in this process and the exiftool program
 * through a temporary file, and returns what they found for tests to compare.
 */
#include "tests/exif/OtherReaders.h"

#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <span>

namespace qim::test::fixture {

LibExifView readWithLibExif(const Bytes& file) {
    const std::unique_ptr<ExifData, decltype(&exif_data_unref)> data(exif_data_new(), exif_data_unref);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);  // It would invent entries.
    exif_data_load_data(data.get(), file.data(), file.size());

    LibExifView view;
    view.thumbnail.assign(data->data, data->data + data->size);
    for (ExifContent* directory : data->ifd) {
        for (ExifEntry* entry : std::span(directory->entries, directory->count)) {
            std::array<char, 256> value{};
            // A tag name that occurs in two directories keeps the value of the later one.
            view.values[exif_tag_get_name_in_ifd(entry->tag, exif_content_get_ifd(directory))] =
                exif_entry_get_value(entry, value.data(), value.size());
        }
    }
    return view;
}

std::string runExifTool(const std::string& options, const Bytes& file) {
    const std::string path = testing::TempDir() + "qim_exif_" + std::to_string(getpid()) + ".jpg";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // exiftool opens it.
    std::ofstream(path, std::ios::binary) << std::string(file.begin(), file.end());

    std::string output;
    FILE* pipe = popen(("exiftool " + options + " '" + path + "'").c_str(), "r");
    // The character stays an int until EOF is ruled out, as a char could not tell EOF from a 0xFF
    // byte.
    for (int c = 0; pipe != nullptr && (c = std::fgetc(pipe)) != EOF;) {
        output += static_cast<char>(c);
    }
    EXPECT_TRUE(pipe != nullptr && pclose(pipe) == 0) << "exiftool failed: " << output;
    std::remove(path.c_str());
    return output;
}

}  // namespace qim::test::fixture
