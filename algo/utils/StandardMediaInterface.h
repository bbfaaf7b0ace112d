// Further payloads ("streams": a gain map, depth data) behind the last byte of a JPEG, where JPEG readers
// ignore them. records/StreamRecordLayout.h shows the bytes.
//
// Every function works in place on the `length` bytes at `buffer` and keeps nothing. Readers never write,
// never read outside those bytes, and leave the caller's record alone when they fail.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Export.h"

struct streamParamters {
    uint32_t keyValue = 0;  // What the stream is.
    char streamType = 0;
    uint32_t streamSize = 0;
    const uint8_t* streamData = nullptr;  // Readers make it point into their buffer.
};

// Whether the buffer ends in a count trailer whose count is not 0.
QIM_EXPORT bool isStandardStreamQRT2V0(const uint8_t* buffer, uint32_t length);

// The count that the trailer states; 0 without a trailer.
QIM_EXPORT uint16_t getStreamDataCount(const uint8_t* buffer, uint32_t length);

// Whether a stream has this key, whatever its type.
QIM_EXPORT bool checkStreamDataExist(uint32_t keyValue, const uint8_t* buffer, uint32_t length);

// Whether a stream has both this key and this type.
QIM_EXPORT bool checkIfStreamExist(uint32_t keyValue, char streamType, const uint8_t* buffer,
                                   uint32_t length);

QIM_EXPORT bool sparateLastStreamData(streamParamters& stream, const uint8_t* buffer, uint32_t length);

// Of several streams with this key and type, the one written last.
QIM_EXPORT bool sparateOneStreamData(streamParamters& stream, const uint8_t* buffer, uint32_t length,
                                     uint32_t keyValue, char streamType);

// `streams` points to getStreamDataCount() records; the first receives the stream written last. Records that
// were filled before a failure stay filled.
QIM_EXPORT bool sparateAllStreamData(streamParamters* const* streams, const uint8_t* buffer, uint32_t length);

// The writers append streams and return the number of bytes by which the data grew. The caller owns that much
// room behind `length`: for each stream its size and 29 bytes, and 13 more when the data holds no stream yet.
// Data whose last stream cannot be read counts as a plain JPEG. A stream is written even when its key and
// type are there already, and its payload may lie anywhere, the buffer included.
//
// They return -1 and change nothing for a null buffer, no stream, a null payload with a size, more than 65535
// streams in all, and a growth or a new length that its type cannot hold.
QIM_EXPORT int32_t onWriteJpegStreamOne(uint8_t* buffer, uint32_t length, uint32_t keyValue, char streamType,
                                        uint32_t streamSize, const uint8_t* streamData);
QIM_EXPORT int32_t onWriteJpegStreamEx(uint8_t* buffer, uint32_t length,
                                       const std::vector<streamParamters>& streams);
