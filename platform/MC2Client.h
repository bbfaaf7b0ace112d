// The framework's video codec, used to hold a frame in little memory while the algorithm works.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "platform/Export.h"
#include "platform/StreamBuffer.h"

namespace qim {

// All operations may be called from several threads at once. Only flushCodec and the destructor may
// wait for a callback. The last reference may be dropped inside one of the client's own callbacks, and
// flushCodec be called there: neither then waits for the thread that it is called on.
class QIM_EXPORT MC2Client {
public:
    // In an error callback: not one request has failed, but the codec as a whole.
    static constexpr uint64_t FATAL_ERROR_ID = std::numeric_limits<uint64_t>::max();

    enum EncodeStatus : int { ENCODE_ACCEPTED, ENCODE_FAILED, ENCODE_SKIPPED };

    // Called on the client's own threads.
    class McodecListener {
    public:
        virtual ~McodecListener() = default;
        virtual void onEncodeWorkDone(uint64_t requestId) = 0;
        virtual void onEncodeError(uint64_t requestId) = 0;
        virtual void onDecodeWorkDone(uint64_t requestId, ImagePtr image) = 0;
        virtual void onDecodeError(uint64_t requestId) = 0;
    };

    // Null on failure.
    static std::shared_ptr<MC2Client> createInstance();

    virtual ~MC2Client() = default;

    virtual void init(bool livePhoto, int width, int height, unsigned format) = 0;

    // The client holds its listener weakly, and strongly only for the length of a callback.
    virtual void setMcodecListener(const std::shared_ptr<McodecListener>& listener) = 0;

    virtual bool configure(int width, int height, unsigned format) = 0;
    virtual void startCodec() = 0;

    // Work that is accepted ends in one callback, unless the codec is flushed or fails as a whole. The codec
    // reads the image until that callback, or until flushCodec has returned or the client has ended. A
    // picture may be asked for while it is still being encoded. Decoding it uses its data up.
    virtual int encode(const ImagePtr& image, const StreamInfoPtr& streamInfo, uint64_t requestId) = 0;
    virtual bool decode(uint64_t requestId, int valid) = 0;

    // Forgets the request's encoded data, also data that is still being made.
    virtual void removeEncodedDataItem(uint64_t requestId) = 0;

    virtual void flushCodec() = 0;
    virtual void setHighOperatingRate(bool high) = 0;
    virtual void setCurrentTemperature(int temperature) = 0;
    virtual void setEndOfStream(unsigned char endOfStream) = 0;

    // Decoded pictures follow this stream from now on.
    virtual void setDecoderOutStreamInfo(const StreamInfoPtr& streamInfo) = 0;
};

}  // namespace qim
