// Reads the streams of an arbitrary file, appends some, and reads old and new ones back.
#include <algorithm>

#include "algo/utils/StandardMediaInterface.h"
#include "algo/utils/records/StreamRecordLayout.h"
#include "tests/fuzz/Fuzzer.h"

namespace qim::test::fuzz {
namespace {

using namespace stream_record;

// An owned copy of a record. The record only points into the file's memory, while this can still
// be compared after the file has been copied and extended.
struct Stream {
    explicit Stream(const streamParamters& record)
        : key(record.keyValue),
          type(record.streamType),
          payload(record.streamData, record.streamData + record.streamSize) {}
    bool operator==(const Stream&) const = default;

    uint32_t key;
    char type;
    Bytes payload;
};

// Every way to find a stream agrees that this one is there.
void checkLookups(const Bytes& file, const streamParamters& stream) {
    QIM_CHECK(checkStreamDataExist(stream.keyValue, file.data(), file.size()));
    QIM_CHECK(checkIfStreamExist(stream.keyValue, stream.streamType, file.data(), file.size()));
    streamParamters found;
    QIM_CHECK(sparateOneStreamData(found, file.data(), file.size(), stream.keyValue, stream.streamType));
    // Streams may share key and type. The caller passes the foremost readable stream, so a match
    // nearer the end is accepted, while one in front of it is not.
    QIM_CHECK(found.streamData >= stream.streamData &&
              liesWithin({found.streamData, found.streamSize}, file));
}

// From the last stream backwards, as far as they can be read.
std::vector<Stream> readableStreams(const Bytes& file) {
    // A count that the file has no room for is refused before any record is filled.
    const size_t count = getStreamDataCount(file.data(), file.size());
    // The count comes from the file and may be huge, so the file's size bounds the allocation.
    // With a count of 1000 and room for 3 records, 3 != 1000 below demands that the call has
    // failed.
    std::vector<streamParamters> records(std::min(count, file.size() / kInfoSize));
    std::vector<streamParamters*> pointers(records.size());
    std::transform(records.begin(), records.end(), pointers.begin(), [](auto& record) { return &record; });
    const bool isWhole = sparateAllStreamData(pointers.data(), file.data(), file.size());

    // A record without data was not filled. An empty stream still needs a pointer, or it would be
    // dropped here.
    std::erase_if(records, [](const streamParamters& record) { return record.streamData == nullptr; });
    QIM_CHECK(isWhole == (count > 0 && records.size() == count));
    for (const streamParamters& record : records) {
        QIM_CHECK(liesWithin({record.streamData, record.streamSize}, file));
    }
    if (!records.empty()) {
        checkLookups(file, records.back());
    }
    return {records.begin(), records.end()};
}

// The payloads lie in the very data that they are to be appended to.
std::vector<streamParamters> anyStreams(std::span<const uint8_t> data, FuzzedDataProvider& choices) {
    std::vector<streamParamters> streams(choices.ConsumeIntegralInRange(1, 3));
    for (streamParamters& stream : streams) {
        const auto payload = data.subspan(choices.ConsumeIntegralInRange<size_t>(0, data.size()));
        stream = {choices.ConsumeIntegral<uint32_t>(), choices.ConsumeIntegral<char>(),
                  choices.ConsumeIntegralInRange<uint32_t>(0, payload.size()), payload.data()};
    }
    return streams;
}

int32_t append(uint8_t* buffer, uint32_t length, const std::vector<streamParamters>& streams) {
    const streamParamters& one = streams.front();
    return streams.size() > 1 ? onWriteJpegStreamEx(buffer, length, streams)
                              : onWriteJpegStreamOne(buffer, length, one.keyValue, one.streamType,
                                                     one.streamSize, one.streamData);
}

}  // namespace

// Each file extends the one before it, which gives files with no, one, two and three streams under
// the keys 1, 2 and 3.
std::vector<Bytes> seeds() {
    std::vector<Bytes> files{fixture::jpegWith({})};
    for (const Bytes& payload : {fixture::text("depth"), Bytes(), fixture::cameraThumbnail()}) {
        Bytes file = files.back();
        const size_t length = file.size();
        // Only the first stream needs the room for the trailer; the resize after writing cuts off
        // what was not used.
        file.resize(length + payload.size() + kStreamOverhead + kTrailerSize);
        file.resize(length + onWriteJpegStreamOne(file.data(), length, files.size(), 1, payload.size(),
                                                  payload.data()));
        files.push_back(file);
    }
    return files;
}

void run(Bytes file, FuzzedDataProvider& choices) {
    std::vector<Stream> expected = readableStreams(file);
    streamParamters last;
    QIM_CHECK(sparateLastStreamData(last, file.data(), file.size()) == !expected.empty());
    QIM_CHECK(expected.empty() || Stream(last) == expected.front());
    if (file.empty()) {
        return;  // Streams without an image in front of them cannot be read.
    }
    // Appending may rewrite what follows the last payload, so only the bytes up to its end have to
    // stay.
    const size_t keptSize = expected.empty() ? file.size() : last.streamData + last.streamSize - file.data();

    std::vector<streamParamters> added = anyStreams(file, choices);
    // A file with readable streams already has its trailer, which is not added a second time.
    size_t growth = expected.empty() ? kTrailerSize : 0;
    for (const streamParamters& stream : added) {
        growth += stream.streamSize + kStreamOverhead;
        // The newest stream is read first, so adding A and then B gives B, A and the older ones.
        // The payload is copied out of `file`, which the append does not touch.
        expected.emplace(expected.begin(), stream);
    }
    // Exactly as large as needed, so one byte too many lands outside the buffer.
    Bytes grown(file.size() + growth);
    std::copy(file.begin(), file.end(), grown.begin());
    for (streamParamters& stream : added) {
        // Same offset, new buffer: the append then reads its payloads from the memory that it is
        // writing to.
        stream.streamData = grown.data() + (stream.streamData - file.data());
    }

    QIM_CHECK(append(grown.data(), file.size(), added) == static_cast<int32_t>(growth));
    QIM_CHECK(std::equal(file.begin(), file.begin() + keptSize, grown.begin()));
    QIM_CHECK(readableStreams(grown) == expected);
}

}  // namespace qim::test::fuzz
