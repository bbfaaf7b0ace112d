// The host's MC2Client. It compresses losslessly with LZ4, on one thread for encoding and one for decoding,
// and takes no lock on the images that it reads. Everything here may be called from any threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/Hook.h"
#include "platform/MC2Client.h"

namespace qim::host {

enum class CodecOp {
    CREATE,
    INIT,
    SET_LISTENER,
    CONFIGURE,
    START,
    ENCODE,
    DECODE,
    REMOVE_ENCODED,
    FLUSH,
    SET_HIGH_OPERATING_RATE,
    SET_TEMPERATURE,
    SET_END_OF_STREAM,
    SET_DECODER_OUT_STREAM,
};

// One call of a client, with those arguments that it has.
struct CodecCall {
    CodecOp op = CodecOp::CREATE;
    uint32_t client = 0;  // Counts the process's calls of createInstance, from 1.
    uint64_t requestId = 0;
    int width = 0;
    int height = 0;
    unsigned format = 0;
    int value = 0;  // The live-photo or valid flag, or what a setter sets.
    StreamInfoPtr streamInfo{};
};

// What becomes of a call. Those that cannot fail proceed whatever their fate.
enum class CodecFate {
    PROCEED,
    REFUSE,  // createInstance, configure, encode or decode returns its failure.
    SKIP,    // encode returns ENCODE_SKIPPED.

    // The rest accept the work of an encode or a decode.
    FAIL,        // It ends in the error callback.
    LOSE_IMAGE,  // It ends in onDecodeWorkDone without an image.
    BREAK_DOWN,  // The client fails as a whole when it comes to it.
    HOLD,        // It waits for releaseCodecWork, while other pictures go on.
};

// Sees every call first, on the caller's thread. It may block, which holds up no other thread.
using CodecScript = std::function<CodecFate(const CodecCall&)>;
QIM_EXPORT HookScope scriptCodec(CodecScript script);

// Gives the work of a held ENCODE or DECODE call its new fate. False when it is not held: its call has not
// returned yet, or it has been flushed.
QIM_EXPORT bool releaseCodecWork(const CodecCall& call, CodecFate fate = CodecFate::PROCEED);

// Every live client drops its work and its data, and soon reports FATAL_ERROR_ID from the thread of `side`,
// which is ENCODE or DECODE. It takes new work afterwards.
QIM_EXPORT void raiseFatalCodecError(CodecOp side);

QIM_EXPORT size_t liveCodecClients();

// Whether a live client is still to read the image, or is reading it, for an encode.
QIM_EXPORT bool isCodecReading(const ImageBuffer& image);

// The pictures that live clients hold or are still to encode.
QIM_EXPORT size_t encodedItemCount();

}  // namespace qim::host
