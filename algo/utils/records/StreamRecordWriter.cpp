// Appending streams. Only the info records move, never the JPEG or an earlier payload.
#include <algorithm>
#include <functional>
#include <limits>
#include <span>

#include "algo/utils/ByteReader.h"
#include "algo/utils/StandardMediaInterface.h"
#include "algo/utils/records/StreamRecordLayout.h"
#include "common/Log.h"

using namespace qim::stream_record;
using qim::asInt;
using qim::asLlu;
using qim::toBytes;

namespace {

using Bytes = std::span<const uint8_t>;
using Streams = std::span<const streamParamters>;

// Cannot be mistaken for a result: a successful append returns its growth, which is at least the
// 29 bytes of overhead for one stream.
constexpr int32_t kRefused = -1;

Bytes payloadOf(const streamParamters& stream) {
    return {stream.streamData, stream.streamSize};
}

// Fills the bytes that an append writes, piece by piece.
class RecordOutput {
public:
    explicit RecordOutput(std::span<uint8_t> bytes) : m_bytes(bytes) {}

    // Compares half-open ranges, so a payload that ends just where the output begins does not
    // overlap. std::less orders pointers into unrelated arrays, for which a plain < gives no
    // dependable answer. The whole output range counts, however much is already written, so the
    // answer for a payload stays the same throughout.
    bool overlaps(Bytes other) const {
        constexpr std::less<const uint8_t*> isBefore;
        return !other.empty() && isBefore(&other.front(), &m_bytes.back() + 1) &&
               isBefore(&m_bytes.front(), &other.back() + 1);
    }

    void putBlock(Bytes payload) {
        put(kDataTag);
        copy(payload);
    }

    void putInfo(const streamParamters& stream) {
        put(kInfoTag);
        put(toBytes(stream.keyValue));
        put(toBytes(static_cast<uint8_t>(stream.streamType)));
        put(toBytes(stream.streamSize));
    }

    void putTrailer(size_t count) {
        put(kCountTag);
        put(toBytes(static_cast<uint16_t>(count)));
    }

    void copy(Bytes source) {
        // A stream without data still gets its tag and its info record. Since canAppend lets a
        // null pointer through only with a size of 0, the offset stays in step with growthOf.
        if (source.data() == nullptr) {
            QIM_LOGI("Jpeg StandardPack pDst or pSrc is NULL !!");
            return;
        }
        QIM_LOGI("Jpeg outputOffsetSize(%d)", asInt(m_offset));
        put(source);
    }

private:
    void put(const auto& piece) {
        std::copy(piece.begin(), piece.end(), m_bytes.subspan(m_offset, piece.size()).begin());
        m_offset += piece.size();
    }

    std::span<uint8_t> m_bytes;
    size_t m_offset = 0;
};

// The info records that the data holds already: none for a plain JPEG.
Bytes findInfoRecords(const uint8_t* buffer, uint32_t length) {
    streamParamters last;
    if (!sparateLastStreamData(last, buffer, length)) {
        return {};
    }
    // The info records start where the last payload ends and stop where the trailer begins.
    return {last.streamData + last.streamSize, buffer + length - kTrailerSize};
}

// The trailer counts only when the file has none yet, as an old one is replaced by one of the same
// size. A payload of 100 bytes adds 100 + 29 = 129 bytes to a file with streams, and 129 + 13 =
// 142 to a plain JPEG.
uint64_t growthOf(Streams streams, bool hasTrailer) {
    uint64_t growth = hasTrailer ? 0 : kTrailerSize;
    for (const streamParamters& stream : streams) {
        growth += uint64_t{stream.streamSize} + kStreamOverhead;
    }
    return growth;
}

bool canAppend(Streams streams, size_t count, uint32_t length, uint64_t growth) {
    for (const streamParamters& stream : streams) {
        if (stream.streamData == nullptr && stream.streamSize != 0) {
            QIM_LOGE("stream 0x%08x has a size of %u but no data", stream.keyValue, stream.streamSize);
            return false;
        }
    }
    // The trailer stores the count in two bytes, so 65535 streams pass and 65536 do not.
    if (count > std::numeric_limits<uint16_t>::max()) {
        QIM_LOGE("%zu streams are more than a file can count", count);
        return false;
    }
    // The growth is returned as an int32_t, and the new length must still fit the uint32_t that
    // callers pass in. The sums are made in 64 bits, so they cannot wrap before the comparison.
    if (growth > std::numeric_limits<int32_t>::max() ||
        length + growth > std::numeric_limits<uint32_t>::max()) {
        QIM_LOGE("data of %u bytes cannot grow by %llu", length, asLlu(growth));
        return false;
    }
    return true;
}

// Writes blocks, old info records, new info records and trailer, in that order. Everything in the
// way is saved before the first write, because a new block lands on the old info records and a
// payload may lie in the target range itself.
void writeRecords(RecordOutput output, Streams streams, Bytes oldInfo, size_t count) {
    // What the output is about to overwrite: the old info records, then every payload that lies in its way.
    std::vector<uint8_t> saved(oldInfo.begin(), oldInfo.end());
    for (const streamParamters& stream : streams) {
        if (const Bytes payload = payloadOf(stream); output.overlaps(payload)) {
            saved.insert(saved.end(), payload.begin(), payload.end());
        }
    }

    // The saved payloads follow the old info records. This loop asks the same overlap question in
    // the same order as the one above, so each payload is found at the next position.
    size_t nextSaved = oldInfo.size();
    for (const streamParamters& stream : streams) {
        Bytes payload = payloadOf(stream);
        if (output.overlaps(payload)) {
            payload = Bytes(saved).subspan(nextSaved, payload.size());
            nextSaved += payload.size();
        }
        output.putBlock(payload);
    }
    if (!oldInfo.empty()) {
        output.copy(Bytes(saved).first(oldInfo.size()));
    }
    for (const streamParamters& stream : streams) {
        output.putInfo(stream);
    }
    output.putTrailer(count);
}

// Works in place: `buffer` must have room for `length` plus the growth. A refusal comes before the
// first write and leaves the data untouched.
int32_t append(uint8_t* buffer, uint32_t length, Streams streams) {
    const Bytes oldInfo = findInfoRecords(buffer, length);
    const size_t oldCount = oldInfo.size() / kInfoSize;
    const size_t count = oldCount + streams.size();
    const uint64_t growth = growthOf(streams, oldCount != 0);
    if (!canAppend(streams, count, length, growth)) {
        return kRefused;
    }

    const std::span<uint8_t> grown(buffer, length + growth);
    if (oldCount == 0) {
        writeRecords(RecordOutput(grown.last(growth)), streams, oldInfo, count);
        QIM_LOGI("Jpeg stream count(%d)", asInt(count));
    } else {
        QIM_LOGI("many stream count stream info size(%d) streamSize:%d", asInt(oldInfo.size()),
                 asInt(oldCount));
        // The output starts at the old info records. With one old record and a growth of 129 it
        // takes the last 19 + 13 + 129 = 161 bytes, which is 32 bytes before the old end.
        writeRecords(RecordOutput(grown.last(oldInfo.size() + kTrailerSize + growth)), streams, oldInfo,
                     count);
        QIM_LOGI("Jpeg many stream count(%d)", asInt(count));
    }
    return static_cast<int32_t>(growth);
}

}  // namespace

int32_t onWriteJpegStreamOne(uint8_t* buffer, uint32_t length, uint32_t keyValue, char streamType,
                             uint32_t streamSize, const uint8_t* streamData) {
    if (buffer == nullptr) {
        QIM_LOGE("Jpeg source buffer too little!!!");
        return kRefused;
    }
    // Finding the same key and type only changes the log line. The stream is appended in either
    // case.
    if (checkIfStreamExist(keyValue, streamType, buffer, length)) {
        QIM_LOGE("the the same stream is exist!!");
    } else {
        QIM_LOGI("the the same stream is not exist!!");
    }
    const streamParamters stream{keyValue, streamType, streamSize, streamData};
    return append(buffer, length, {&stream, 1});
}

int32_t onWriteJpegStreamEx(uint8_t* buffer, uint32_t length, const std::vector<streamParamters>& streams) {
    if (streams.empty()) {
        QIM_LOGE("the streamCounts is 0!!!");
        return kRefused;
    }
    if (buffer == nullptr) {
        QIM_LOGE("the outbuffer is too little!!!");
        return kRefused;
    }
    for (const streamParamters& stream : streams) {
        if (checkIfStreamExist(stream.keyValue, stream.streamType, buffer, length)) {
            QIM_LOGE("the the same stream is exist keyValue:0x%08x, streamType:0x%02x!!", stream.keyValue,
                     static_cast<uint8_t>(stream.streamType));
        } else {
            QIM_LOGI("the the same stream is not exist!!");
        }
    }
    // All streams go in with one append, so the old info records move once and a refusal applies
    // to the whole list.
    return append(buffer, length, streams);
}
