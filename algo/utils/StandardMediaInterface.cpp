// Recognising, finding and extracting streams. records/StreamRecordWriter.cpp appends them.
#include "algo/utils/StandardMediaInterface.h"

#include <optional>

#include "algo/utils/ByteReader.h"
#include "algo/utils/records/StreamRecordLayout.h"
#include "common/Log.h"

using namespace qim::stream_record;
using qim::ByteReader;

namespace {

// The last bytes of a buffer as they stand. The count is read whether or not the tag is there, so
// it means nothing until hasTag has been checked; the two are kept apart so that callers can log
// which one failed.
struct Trailer {
    bool hasTag;
    uint16_t count;
};

std::optional<Trailer> readTrailer(const uint8_t* buffer, uint32_t length) {
    if (buffer == nullptr) {
        QIM_LOGE("source buffer is NULL!!!");
        return std::nullopt;
    }
    // Also keeps the unsigned subtractions below from wrapping. A buffer of exactly the trailer's
    // size is refused too, as nothing would stand in front of the trailer.
    if (length <= kTrailerSize) {
        QIM_LOGE("the buffer is too little, do not stream!!!");
        return std::nullopt;
    }
    const ByteReader bytes({buffer, length});
    return Trailer{.hasTag = bytes.matches(length - kTrailerSize, kCountTag),
                   .count = bytes.read<uint16_t>(length - sizeof(uint16_t)).value_or(0)};
}

// Visits the streams from the last to the first, each info record together with its data block.
class StreamWalk {
public:
    // Nothing, and a log line that says why, unless the buffer has a trailer and room for what that counts.
    static std::optional<StreamWalk> start(const uint8_t* buffer, uint32_t length) {
        // Past this check the count is at least 1, so a new walk is never done and stands on the
        // last stream. sparateLastStreamData relies on that.
        if (!isStandardStreamQRT2V0(buffer, length)) {
            return std::nullopt;
        }
        // This asks for the room of one stream only; the comparison of infoSize with infoEnd
        // covers larger counts.
        if (length <= kStreamOverhead + kTrailerSize) {
            QIM_LOGE("the buffer is too little, do not stream!!!");
            return std::nullopt;
        }
        // The info records stand side by side right before the trailer: with a count of 3 they
        // take the 3 * kInfoSize bytes that end at infoEnd, and the data blocks end where the
        // first record begins.
        const size_t infoEnd = length - kTrailerSize;
        const size_t infoSize = getStreamDataCount(buffer, length) * kInfoSize;
        // Compared before the subtraction, which would wrap. Equal sizes pass and put the first
        // record at byte 0.
        if (infoSize > infoEnd) {
            QIM_LOGE("the buffer is too little!!!");
            return std::nullopt;
        }
        return StreamWalk(ByteReader({buffer, length}), infoEnd - infoSize, infoEnd);
    }

    // Equality is enough: the end starts a whole number of records behind the beginning and moves
    // back one record at a time.
    bool isDone() const { return m_infoEnd == m_infoBegin; }
    // Tells something only once the walk is done: the records then fill the buffer from its first
    // byte, with no room for blocks or a JPEG.
    bool hasInfoReachedStart() const { return m_infoEnd == 0; }

    // The current stream without its payload; nothing when its info record lacks the tag.
    std::optional<streamParamters> info() const {
        // Needs a walk that is not done; otherwise this would name bytes in front of the first
        // record.
        const size_t record = m_infoEnd - kInfoSize;
        if (!m_bytes.matches(record, kInfoTag)) {
            return std::nullopt;
        }
        return streamParamters{
            .keyValue = m_bytes.read<uint32_t>(record + kKeyOffset).value_or(0),
            .streamType = static_cast<char>(m_bytes.read<uint8_t>(record + kTypeOffset).value_or(0)),
            .streamSize = m_bytes.read<uint32_t>(record + kSizeOffset).value_or(0)};
    }

    // The whole current stream; nothing when a tag is missing or its block leaves no room for a JPEG.
    std::optional<streamParamters> stream() const {
        std::optional<streamParamters> stream = info();
        if (!stream) {
            return std::nullopt;
        }
        // With m_dataEnd at 1000 and a streamSize of 400, the payload covers bytes 600 to 999 and
        // the block's tag ends at 600. Because the payload ends at m_dataEnd, a positive offset
        // also proves that all of it lies in the buffer.
        const int64_t block = blockOffset(*stream);
        if (block <= 0) {
            QIM_LOGE("the buffer is too little!!!");
            return std::nullopt;
        }
        if (!m_bytes.matches(block, kDataTag)) {
            return std::nullopt;
        }
        stream->streamData = m_bytes.bytes().subspan(block + kDataTag.size()).data();
        return stream;
    }

    // Takes the current stream's own info, since its size is what tells where the block before it
    // ends. The offset may become negative here; stream() is what refuses it.
    void stepOver(const streamParamters& current) {
        m_infoEnd -= kInfoSize;
        m_dataEnd = blockOffset(current);
    }

private:
    StreamWalk(ByteReader bytes, size_t infoBegin, size_t infoEnd)
        : m_bytes(bytes),
          m_infoBegin(infoBegin),
          m_infoEnd(infoEnd),
          m_dataEnd(static_cast<int64_t>(infoBegin)) {}

    // Cannot overflow: a 16-bit count allows 65535 records, each taking off less than 2^32 bytes
    // and a tag, about 2.8e14 in all.
    int64_t blockOffset(const streamParamters& current) const {
        return m_dataEnd - current.streamSize - std::ssize(kDataTag);
    }

    ByteReader m_bytes;
    size_t m_infoBegin;
    size_t m_infoEnd;
    int64_t m_dataEnd;  // Wide and signed: the sizes that are taken off it come from the file.
};

// Absent means that every record was read and none matched; Unreadable means that the search could
// not be completed.
enum class Lookup { Found, Absent, Unreadable };

// Looks at the info records alone. Without a `streamType`, any type will do.
Lookup lookUp(const uint8_t* buffer, uint32_t length, uint32_t keyValue, std::optional<char> streamType) {
    std::optional<StreamWalk> walk = StreamWalk::start(buffer, length);
    if (!walk) {
        return Lookup::Unreadable;
    }
    while (!walk->isDone()) {
        const std::optional<streamParamters> info = walk->info();
        if (!info) {
            return Lookup::Unreadable;
        }
        // The walk ends at the first match, so damage in records written earlier goes unnoticed.
        // Found does not promise that the payload can be extracted either, as neither the block's
        // offset nor its tag is checked.
        if (info->keyValue == keyValue && (!streamType || info->streamType == *streamType)) {
            return Lookup::Found;
        }
        walk->stepOver(*info);
    }
    if (walk->hasInfoReachedStart()) {
        QIM_LOGE("the buffer is too little!!!");
        return Lookup::Unreadable;
    }
    return Lookup::Absent;
}

}  // namespace

// A plain JPEG ends in the bytes FF D9, so it normally passes the count check and is refused for
// the missing tag.
bool isStandardStreamQRT2V0(const uint8_t* buffer, uint32_t length) {
    const std::optional<Trailer> trailer = readTrailer(buffer, length);
    if (!trailer) {
        return false;
    }
    if (trailer->count == 0) {
        QIM_LOGE("the standard is not qrt2.0 stream!");
        return false;
    }
    if (!trailer->hasTag) {
        QIM_LOGE("the standard is not stream count info!");
        return false;
    }
    QIM_LOGI("this is standard qrt2.0 stream!");
    return true;
}

// The count is only what the trailer claims; whether that many records fit is checked when a walk
// starts.
uint16_t getStreamDataCount(const uint8_t* buffer, uint32_t length) {
    const std::optional<Trailer> trailer = readTrailer(buffer, length);
    if (!trailer) {
        return 0;
    }
    if (trailer->count == 0) {
        QIM_LOGI("this standard stream 0 count is %d", 0);
        return 0;
    }
    if (!trailer->hasTag) {
        QIM_LOGI("this standard stream 1 count is %d", 0);
        return 0;
    }
    QIM_LOGI("this standard stream count is %d", trailer->count);
    return trailer->count;
}

bool checkStreamDataExist(uint32_t keyValue, const uint8_t* buffer, uint32_t length) {
    return lookUp(buffer, length, keyValue, std::nullopt) == Lookup::Found;
}

// False covers both an absent stream and unreadable data; only the former is logged here.
bool checkIfStreamExist(uint32_t keyValue, char streamType, const uint8_t* buffer, uint32_t length) {
    const Lookup result = lookUp(buffer, length, keyValue, streamType);
    if (result == Lookup::Found) {
        QIM_LOGI("find the same stream info!!!");
    } else if (result == Lookup::Absent) {
        QIM_LOGI("do not find the same stream info!!!");
    }
    return result == Lookup::Found;
}

bool sparateLastStreamData(streamParamters& stream, const uint8_t* buffer, uint32_t length) {
    const std::optional<StreamWalk> walk = StreamWalk::start(buffer, length);
    const std::optional<streamParamters> last = walk ? walk->stream() : std::nullopt;
    if (!last) {
        return false;
    }
    // Assigned only after the whole stream was read, so a failure leaves the caller's record as it
    // was.
    stream = *last;
    QIM_LOGI("last stream data offset(%lld)", qim::asLld(stream.streamData - buffer));
    return true;
}

bool sparateOneStreamData(streamParamters& stream, const uint8_t* buffer, uint32_t length, uint32_t keyValue,
                          char streamType) {
    std::optional<StreamWalk> walk = StreamWalk::start(buffer, length);
    while (walk && !walk->isDone()) {
        const std::optional<streamParamters> info = walk->info();
        if (!info) {
            return false;
        }
        if (info->keyValue == keyValue && info->streamType == streamType) {
            const std::optional<streamParamters> found = walk->stream();
            // On failure this assigns the record to itself. An older stream with the same key and
            // type is not tried instead.
            stream = found.value_or(stream);
            return found.has_value();
        }
        // A block that passes the start is only read, and refused, if a later record matches.
        walk->stepOver(*info);
    }
    return false;
}

bool sparateAllStreamData(streamParamters* const* streams, const uint8_t* buffer, uint32_t length) {
    std::optional<StreamWalk> walk = StreamWalk::start(buffer, length);
    if (!walk) {
        return false;
    }
    // For streams written in the order A, B, C, streams[0] receives C and streams[2] receives A.
    for (size_t i = 0; !walk->isDone(); ++i) {
        const std::optional<streamParamters> stream = walk->stream();
        if (!stream) {
            return false;
        }
        // Checked for each stream as its turn comes, so a null entry fails the call only after the
        // entries before it were filled.
        if (streams == nullptr || streams[i] == nullptr) {
            QIM_LOGE("the streamParam is NULL pointer!!!");
            return false;
        }
        *streams[i] = *stream;
        walk->stepOver(*stream);
    }
    return true;
}
