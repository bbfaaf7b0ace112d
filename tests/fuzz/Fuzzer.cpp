/*
 * Connects libFuzzer to a fuzz target, which supplies seeds() and run(). LLVMFuzzerInitialize runs
 * once and can write the seeds to a folder, then LLVMFuzzerTestOneInput passes each input to
 * run(). A check that fails ends the process through fail(), which libFuzzer reports together with
 * the input.
 */
#include "tests/fuzz/Fuzzer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "host/Logging.h"

namespace qim::test::fuzz {
namespace {

// The folder must exist, as std::ofstream creates none and the check then fails.
void writeSeeds(std::string_view folder) {
    size_t number = 0;
    for (const Bytes& seed : seeds()) {
        std::ofstream file(std::string(folder) + "/seed-" + std::to_string(++number), std::ios::binary);
        // Flushing here lets good() see errors that would otherwise appear only on closing.
        file << std::string(seed.begin(), seed.end()) << std::flush;
        QIM_CHECK(file.good());
    }
}

}  // namespace

std::vector<Bytes> jpegSeeds() {
    using namespace fixture;
    using namespace std::string_view_literals;
    // The sv suffix keeps the length, so the text does not end at its first zero byte.
    const Bytes profile = segment(jpeg::APP2, text("ICC_PROFILE\0\1\1profile"sv));
    const Bytes pictureIndex = segment(jpeg::APP2, text("MPF\0index"sv));
    const Bytes table = segment(kQuantisationTable, {0, 1, 2, 3});

    std::vector<Bytes> files{jpegWith({jfifSegment(), profile, table}),
                             jpegWith({{0, 0}, profile, {0}, table})};
    for (const ByteOrder order : {ByteOrder::LittleEndian, ByteOrder::BigEndian}) {
        files.push_back(jpegWith({cameraSegment(order), profile, pictureIndex}));
        files.push_back(jpegWith({jfifSegment(), cameraSegment(order), profile}));
        files.push_back(jpegWith({xmpSegment(), table, stripSegment(order)}));
        files.push_back(join({cameraSegment(order), scan()}));
    }
    return files;
}

// Ends may touch: in 10 bytes, a part of 4 fits at offset 6 but not at 7. std::less_equal orders
// even pointers into unrelated buffers, for which the plain operator promises no result.
bool liesWithin(std::span<const uint8_t> part, std::span<const uint8_t> whole) {
    constexpr std::less_equal<const uint8_t*> kNotBehind;
    return kNotBehind(whole.data(), part.data()) &&
           kNotBehind(part.data() + part.size(), whole.data() + whole.size());
}

void fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: ERROR: check failed: %s\n", file, line, condition);
    std::abort();
}

}  // namespace qim::test::fuzz

// "--seeds=<folder>" writes the seeds there before libFuzzer, which ignores the option, reads its corpus.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    constexpr std::string_view kOption = "--seeds=";
    for (const std::string_view argument : std::span(*argv, *argc)) {
        if (argument.starts_with(kOption)) {
            qim::test::fuzz::writeSeeds(argument.substr(kOption.size()));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Formatting the log lines takes longer than everything else, so only some small inputs have it done.
    static const auto discardLogs = qim::host::redirectLogs([](const qim::host::LogLine&) {});
    // This depends on the size alone, so an input that is run again logs the same way.
    const bool isLogged = size < 512 && size % 16 == 0;
    qim::host::setLogLevel(isLogged ? qim::QIM_LOG_LEVEL_VERB : qim::QIM_LOG_LEVEL_FATAL);

    FuzzedDataProvider choices(data, size);
    // The same bytes serve as file and as choices. run() gets its own copy to edit, because
    // libFuzzer's data must stay unchanged.
    qim::test::fuzz::run({data, data + size}, choices);
    return 0;
}
