/*
 * Checks the writer and the readers of the records that carry extra streams behind a JPEG. A file
 * is the JPEG, one "streamdata" block per stream, one info record per stream in the same order,
 * and a trailer with their count. Nothing stores an offset, so readers start at the trailer and
 * walk backwards, adding up sizes; the newest stream is therefore found first. The helpers spell
 * this layout out as strings, wrap the calls and turn results into short text. The tests compare
 * whole files, results and log messages, with buffers cut to size so that a stray access shows.
 */
#include <gmock/gmock.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "algo/utils/StandardMediaInterface.h"
#include "tests/support/LogCapture.h"

namespace qim::test {
namespace {

using namespace std::string_literals;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Not a string, whose spare capacity would hide a stray access from the sanitizer.
using Bytes = std::vector<uint8_t>;

constexpr const char* kTooLittle = "the buffer is too little!!!";
constexpr const char* kTooShort = "the buffer is too little, do not stream!!!";
const std::string kJpeg = "\xFF\xD8image\xFF\xD9";

Bytes bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Four characters, zeros included, because the braces make a list of characters and not a C
// string.
std::string bigEndian(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// 19 bytes in all: a tag of 10, the key in 4, the type in 1 and the payload's size in 4. Sizes and
// offsets in the tests below build on this.
std::string info(uint32_t key, char type, uint32_t size) {
    return "streaminfo" + bigEndian(key) + type + bigEndian(size);
}

// 13 bytes: a tag of 11 and the low two bytes of the count, so 900 is stored as 03 84.
std::string trailer(uint16_t count) {
    return "streamcount" + bigEndian(count).substr(2);
}

// "key/type:payload"
std::string describe(const streamParamters& stream) {
    return std::to_string(stream.keyValue) + "/" + stream.streamType + ":" +
           std::string(stream.streamData, stream.streamData + stream.streamSize);
}

// Borrows the payload, which must outlive the returned struct.
streamParamters streamOf(uint32_t key, char type, std::string_view payload) {
    return {key, type, static_cast<uint32_t>(payload.size()),
            reinterpret_cast<const uint8_t*>(payload.data())};
}

std::optional<std::string> lastStream(const Bytes& file) {
    // The struct starts out with a null pointer, and the check below demands that it is still null
    // after a failure, so that no caller mistakes a failed lookup for an empty stream.
    streamParamters stream;
    const bool found = sparateLastStreamData(stream, file.data(), file.size());
    EXPECT_EQ(stream.streamData != nullptr, found);
    // Described at once, since the stream points into `file` and owns nothing.
    return found ? std::optional(describe(stream)) : std::nullopt;
}

std::optional<std::string> oneStream(const Bytes& file, uint32_t key, char type) {
    streamParamters stream;
    const bool found = sparateOneStreamData(stream, file.data(), file.size(), key, type);
    EXPECT_EQ(stream.streamData != nullptr, found);
    return found ? std::optional(describe(stream)) : std::nullopt;
}

// The streams that were filled in, and "failed" behind them if the call failed.
std::vector<std::string> allStreams(const Bytes& file) {
    // Three slots suffice, as no file read through here holds more than three whole streams.
    std::array<streamParamters, 3> streams;
    const std::array pointers = {&streams[0], &streams[1], &streams[2]};
    const bool succeeded = sparateAllStreamData(pointers.data(), file.data(), file.size());
    std::vector<std::string> result;
    for (const streamParamters& stream : streams) {
        if (stream.streamData != nullptr) {
            result.push_back(describe(stream));
        }
    }
    if (!succeeded) {
        result.push_back("failed");
    }
    return result;
}

// Gives the writer exactly the room that it should need.
int32_t append(Bytes& file, size_t room, const streamParamters& stream) {
    // The writer is told the length of the old contents, not of the enlarged buffer. A first
    // stream needs 42 bytes and its payload: block tag 10, info record 19, trailer 13. A further
    // one needs 29 and its payload, because the trailer is there already.
    const size_t length = file.size();
    file.resize(length + room);
    // Gives up spare capacity, so that a write even one byte too far leaves the allocation and the
    // sanitizer sees it.
    file.shrink_to_fit();
    return onWriteJpegStreamOne(file.data(), length, stream.keyValue, stream.streamType, stream.streamSize,
                                stream.streamData);
}

int32_t appendAll(Bytes& file, size_t room, const std::vector<streamParamters>& streams) {
    const size_t length = file.size();
    file.resize(length + room);
    file.shrink_to_fit();
    return onWriteJpegStreamEx(file.data(), length, streams);
}

// 56 bytes: 9 of JPEG, 15 of block, 19 of info record and 13 of trailer.
const std::string kOneStream = kJpeg + "streamdatadepth" + info(1, 'a', 5) + trailer(1);
// The stream in the middle is empty, so two block tags stand side by side. The first and the last
// share a key and differ only in type, which makes a lookup by key alone fall short.
const std::string kThreeStreams = kJpeg + "streamdatadepthstreamdatastreamdatamap" + info(1, 'a', 5) +
                                  info(2, 'b', 0) + info(1, 'c', 3) + trailer(3);

TEST(StreamWriter, StartsTheRecordsBehindAPlainJpeg) {
    Bytes file = bytes(kJpeg);
    LogCapture log;

    // 45 is 42 and the 3 bytes of "map".
    EXPECT_EQ(append(file, 45, streamOf(0x00030001, 1, "map")), 45);

    // The s suffix keeps the zeros. After the info tag come the key 00 03 00 01, the type 1 and
    // the size 3.
    EXPECT_EQ(file, bytes(kJpeg + "streamdatamapstreaminfo\0\3\0\1\1\0\0\0\3streamcount\0\1"s));
    EXPECT_THAT(log.messages(), ElementsAre(kTooShort, "the the same stream is not exist!!", kTooShort,
                                            "Jpeg outputOffsetSize(10)", "Jpeg stream count(1)"));
}

TEST(StreamWriter, PutsAFurtherBlockInFrontOfTheInfoRecords) {
    Bytes file = bytes(kOneStream);
    LogCapture log;

    // An empty stream may have a null pointer. It adds 10 bytes of tag and 19 of record; the old
    // record moves back to make room, and the trailer is written anew with a count of 2.
    EXPECT_EQ(append(file, 29, {2, 'b', 0, nullptr}), 29);
    EXPECT_THAT(
        log.messages(),
        ElementsAre("this is standard qrt2.0 stream!", "this standard stream count is 1",
                    "do not find the same stream info!!!", "the the same stream is not exist!!",
                    "this is standard qrt2.0 stream!", "this standard stream count is 1",
                    "last stream data offset(19)", "many stream count stream info size(19) streamSize:1",
                    "Jpeg StandardPack pDst or pSrc is NULL !!", "Jpeg outputOffsetSize(10)",
                    "Jpeg many stream count(2)"));
    // The file is compared only now, after both appends, so it shows that the first one was right
    // as well.
    EXPECT_EQ(append(file, 32, streamOf(1, 'c', "map")), 32);
    EXPECT_EQ(file, bytes(kThreeStreams));
}

TEST(StreamWriter, WritesSeveralStreamsAsIfOneByOne) {
    Bytes plain = bytes(kJpeg);
    // 108 is one trailer of 13, three times 29, and 8 bytes of payload.
    EXPECT_EQ(
        appendAll(plain, 108, {streamOf(1, 'a', "depth"), streamOf(2, 'b', ""), streamOf(1, 'c', "map")}),
        108);
    EXPECT_EQ(plain, bytes(kThreeStreams));

    Bytes begun = bytes(kOneStream);
    // 61 is twice 29 and 3 bytes of payload; the trailer was counted when the first stream was
    // written.
    EXPECT_EQ(appendAll(begun, 61, {streamOf(2, 'b', ""), streamOf(1, 'c', "map")}), 61);
    EXPECT_EQ(begun, bytes(kThreeStreams));
}

TEST(StreamWriter, ReportsADuplicateAndLetsItHideTheOlderStream) {
    Bytes file = bytes(kJpeg);
    // The type has its top bit set, so a log that widened it as a signed char would show more than
    // the 0xf0 expected below. This first append comes before the capture, which therefore holds
    // only the two duplicates.
    append(file, 45, streamOf(7, '\xF0', "old"));
    LogCapture log(QIM_LOG_LEVEL_ERROR);

    append(file, 32, streamOf(7, '\xF0', "new"));
    appendAll(file, 34, {streamOf(7, '\xF0', "newer")});

    EXPECT_THAT(log.messages(),
                ElementsAre("the the same stream is exist!!",
                            "the the same stream is exist keyValue:0x00000007, streamType:0xf0!!"));
    // A duplicate is reported but still written, so all three remain. The lookup comes from the
    // end and meets the newest first.
    EXPECT_EQ(getStreamDataCount(file.data(), file.size()), 3);
    EXPECT_EQ(oneStream(file, 7, '\xF0'), "7/\xF0:newer");
}

TEST(StreamWriter, KeepsEveryByteOfDamagedRecords) {
    // A misspelt trailer, a size far larger than the file, and a count of 900 with one record. The
    // writer must take each file for a plain JPEG.
    for (const std::string& damaged : {kJpeg + "streamdatax" + info(1, 'a', 1) + "streamCOUNT\0\1"s,
                                       kJpeg + "streamdatax" + info(1, 'a', 0xFFFFFFF0) + trailer(1),
                                       kJpeg + "streamdatax" + info(1, 'a', 1) + trailer(900)}) {
        Bytes file = bytes(damaged);
        // The full 45 bytes, as for a first stream: the damaged trailer is not reused, and the new
        // one counts only the new stream.
        EXPECT_EQ(append(file, 45, streamOf(2, 'b', "map")), 45);
        EXPECT_EQ(file, bytes(damaged + "streamdatamap" + info(2, 'b', 3) + trailer(1)));
    }
}

TEST(StreamWriter, TakesPayloadsFromAnywhereInTheBufferItself) {
    constexpr uint32_t kSize = 40;
    std::string before = kOneStream;
    // Each filler byte has a value of its own, so a payload copied from a wrong place, or after it
    // was overwritten, cannot look right.
    for (char filler = 0; before.size() < 240; ++filler) {
        before += filler;
    }
    for (size_t first = 0; first + kSize <= before.size(); ++first) {
        // The second payload starts 25 bytes after the first and so shares 15 bytes with it, until
        // it wraps round to the front of the buffer.
        const size_t second = (first + 25) % (before.size() - kSize);
        Bytes file = bytes(before);

        // Only the first 56 bytes count as contents. The writer fills 138 more, up to byte 194,
        // and so writes over the very bytes that many of the payloads come from.
        const int32_t growth = onWriteJpegStreamEx(
            file.data(), kOneStream.size(), {{2, 'b', kSize, &file[first]}, {3, 'c', kSize, &file[second]}});

        // The readers look for the trailer at the end, so the unused rest of the buffer has to go
        // first.
        file.resize(kOneStream.size() + growth);
        ASSERT_THAT(allStreams(file), ElementsAre("3/c:" + before.substr(second, kSize),
                                                  "2/b:" + before.substr(first, kSize), "1/a:depth"))
            << "payloads at " << first << " and " << second;
    }
}

TEST(StreamWriter, RefusesWhatItCannotRecordAndChangesNothing) {
    const uint8_t byte = 0;
    // The sizes stand at the edges of the integer types. INT32_MAX - 28 and 29 make 2^31, one more
    // than the return value can express. UINT32_MAX - 28 makes 2^32, which is 0 in 32 bits, and
    // the pair of 0x80000000 would leave just 58. Likewise 65536 and 65538 streams would be stored
    // as 0 and 2 in the 16-bit count. One byte of data is enough, as nothing may be read before
    // the refusal.
    const struct {
        std::vector<streamParamters> streams;
        const char* error;
    } cases[] = {
        {{}, "the streamCounts is 0!!!"},
        {{{2, 'b', 1, &byte}, {3, 'c', 1, nullptr}}, "has a size of 1 but no data"},
        {{{2, 'b', INT32_MAX - 28, &byte}}, "cannot grow by 2147483648"},
        {{{2, 'b', UINT32_MAX - 28, &byte}}, "cannot grow by 4294967296"},
        {{{2, 'b', 0x80000000, &byte}, {3, 'c', 0x80000000, &byte}}, "cannot grow by 4294967354"},
        {std::vector<streamParamters>(65535), "65536 streams"},
        {std::vector<streamParamters>(65537), "65538 streams"},
    };
    for (const auto& [streams, error] : cases) {
        Bytes file = bytes(kOneStream);
        LogCapture log(QIM_LOG_LEVEL_ERROR);

        // There is no room at all, so the whole list must be checked before the first write, even
        // where only its second stream is bad.
        EXPECT_EQ(appendAll(file, 0, streams), -1) << error;

        EXPECT_EQ(file, bytes(kOneStream));
        EXPECT_TRUE(log.contains(error)) << log;
    }
}

TEST(StreamWriter, RefusesANullBuffer) {
    LogCapture log;
    EXPECT_EQ(onWriteJpegStreamOne(nullptr, 100, 1, 'a', 0, nullptr), -1);
    EXPECT_EQ(onWriteJpegStreamEx(nullptr, 100, {{}}), -1);
    EXPECT_THAT(log.messages(QIM_LOG_LEVEL_ERROR),
                ElementsAre("Jpeg source buffer too little!!!", "the outbuffer is too little!!!"));
}

TEST(StreamWriter, FillsTheCountToItsLimit) {
    Bytes file = bytes(kOneStream);
    // With the stream already there this makes 65535, the most that two bytes can count. The new
    // streams are empty, so each takes 29 bytes.
    EXPECT_EQ(appendAll(file, 65534 * 29, std::vector<streamParamters>(65534)), 65534 * 29);
    EXPECT_EQ(getStreamDataCount(file.data(), file.size()), 65535);
    // The oldest stream, so the lookup has to walk past all the others.
    EXPECT_EQ(oneStream(file, 1, 'a'), "1/a:depth");
    // One more would turn the stored count into 0.
    EXPECT_EQ(append(file, 29, {}), -1);
}

TEST(StreamReader, FindsStreamsByKeyAndType) {
    const Bytes file = bytes(kThreeStreams);

    EXPECT_TRUE(checkStreamDataExist(2, file.data(), file.size()));
    EXPECT_FALSE(checkStreamDataExist(3, file.data(), file.size()));
    EXPECT_TRUE(checkIfStreamExist(1, 'a', file.data(), file.size()));
    EXPECT_FALSE(checkIfStreamExist(1, 'b', file.data(), file.size()));
    EXPECT_EQ(lastStream(file), "1/c:map");
    EXPECT_EQ(oneStream(file, 1, 'a'), "1/a:depth");
    EXPECT_EQ(oneStream(file, 2, 'a'), std::nullopt);
    EXPECT_THAT(allStreams(file), ElementsAre("1/c:map", "2/b:", "1/a:depth"));
}

// The first message of each pair comes from isStandardStreamQRT2V0 and the second from
// getStreamDataCount. With a wrong tag the message depends on the count: 0 and 1 are reported
// differently.
TEST(StreamReader, SaysWhyATrailerIsNone) {
    const struct {
        Bytes file;
        std::vector<std::string> messages;
    } cases[] = {
        {{}, {"source buffer is NULL!!!", "source buffer is NULL!!!"}},
        {bytes(trailer(1)), {kTooShort, kTooShort}},
        {bytes(kJpeg + "streamCOUNT\0\0"s),
         {"the standard is not qrt2.0 stream!", "this standard stream 0 count is 0"}},
        {bytes(kJpeg + "streamCOUNT\0\1"s),
         {"the standard is not stream count info!", "this standard stream 1 count is 0"}},
    };
    for (const auto& [file, messages] : cases) {
        LogCapture log;
        EXPECT_FALSE(isStandardStreamQRT2V0(file.data(), file.size()));
        EXPECT_EQ(getStreamDataCount(file.data(), file.size()), 0);
        EXPECT_THAT(log.messages(), ElementsAreArray(messages));
    }
}

// The sizes are chosen to land just outside. In front of the info record are 20 bytes, but a
// payload of 11 and its tag need 21. 0xFFFFFFF6 and the tag's 10 make exactly 2^32, which is 0 in
// 32 bits. A wrong tag, unlike a wrong size, is refused without an error message.
TEST(StreamReader, ExtractsNothingFromDamagedRecords) {
    const struct {
        const char* name;
        std::string file;
        const char* error;
    } cases[] = {
        {"records alone", "streamdata" + info(1, 'a', 0) + trailer(1), kTooShort},
        {"no room for a JPEG", "streamdatax" + info(1, 'a', 1) + trailer(1), kTooLittle},
        {"size beyond the start", kJpeg + "streamdatax" + info(1, 'a', 11) + trailer(1), kTooLittle},
        {"size that wraps", kJpeg + "streamdatax" + info(1, 'a', 0xFFFFFFF6) + trailer(1), kTooLittle},
        {"count beyond the start", kJpeg + "streamdatax" + info(1, 'a', 1) + trailer(65535), kTooLittle},
        {"data tag", kJpeg + "streamDATAx" + info(1, 'a', 1) + trailer(1), nullptr},
        {"info tag", kJpeg + "streamdataxS" + info(1, 'a', 1).substr(1) + trailer(1), nullptr},
    };
    for (const auto& [name, text, error] : cases) {
        SCOPED_TRACE(name);
        const Bytes file = bytes(text);
        LogCapture log(QIM_LOG_LEVEL_ERROR);

        EXPECT_EQ(lastStream(file), std::nullopt);
        EXPECT_EQ(oneStream(file, 1, 'a'), std::nullopt);
        EXPECT_THAT(allStreams(file), ElementsAre("failed"));

        // Each of the three calls above must log the error once.
        EXPECT_EQ(log.messages(), error ? std::vector<std::string>(3, error) : std::vector<std::string>());
    }
}

TEST(StreamReader, DoesNotFollowASizeThatWrapsToAnEarlierStream) {
    // The second size and its tag add up to 0 in 32 bits. A reader that let this wrap would step
    // over nothing and find the first stream's block where it expects it.
    const Bytes file = bytes(kJpeg + "streamdatax" + info(1, 'a', 1) + info(2, 'b', 0xFFFFFFF6) + trailer(2));
    LogCapture log(QIM_LOG_LEVEL_ERROR);

    EXPECT_EQ(oneStream(file, 1, 'a'), std::nullopt);
    EXPECT_THAT(log.messages(), ElementsAre(kTooLittle));

    // No stream that it would have to read is beyond the start, so nothing is wrong.
    log.clear();
    EXPECT_EQ(oneStream(file, 3, 'c'), std::nullopt);
    EXPECT_THAT(log.messages(), IsEmpty());
}

TEST(StreamReader, EndsALookupAtADamagedRecordOrAtTheFirstByte) {
    // The question marks fill exactly one record's 19 bytes. The record of stream 1 in front of
    // them is intact, yet the lookup must not go past the damaged one to reach it.
    const Bytes damaged =
        bytes(kJpeg + info(1, 'a', 0) + std::string(19, '?') + info(3, 'c', 0) + trailer(3));
    // The records begin at the very first byte, so a lookup that matches neither of them must stop
    // there and not read in front of the buffer.
    const Bytes infoAlone = bytes(info(1, 'a', 0) + info(2, 'b', 0) + trailer(2));
    LogCapture log;

    EXPECT_FALSE(checkIfStreamExist(1, 'a', damaged.data(), damaged.size()));
    EXPECT_FALSE(checkStreamDataExist(3, infoAlone.data(), infoAlone.size()));

    EXPECT_FALSE(log.contains("the same stream info")) << log;
    EXPECT_THAT(log.messages(QIM_LOG_LEVEL_ERROR), ElementsAre(kTooLittle));
}

TEST(StreamReader, KeepsWhatItFilledBeforeAFailure) {
    std::string damaged = kThreeStreams;
    // Breaks the block tag of the oldest stream, which is read last; the two newer ones have been
    // filled in by then.
    damaged[kJpeg.size()] = '?';
    EXPECT_THAT(allStreams(bytes(damaged)), ElementsAre("1/c:map", "2/b:", "failed"));

    const Bytes file = bytes(kThreeStreams);
    streamParamters last;
    // The other two pointers are null, so the call fails at the second stream, after it has filled
    // in the first.
    const std::array<streamParamters*, 3> pointers = {&last};
    LogCapture log(QIM_LOG_LEVEL_ERROR);
    EXPECT_FALSE(sparateAllStreamData(pointers.data(), file.data(), file.size()));
    // The result points into the file itself and is no copy.
    EXPECT_EQ(last.streamData, &file[kThreeStreams.find("map")]);
    EXPECT_THAT(log.messages(), ElementsAre("the streamParam is NULL pointer!!!"));
}

}  // namespace
}  // namespace qim::test
