// The protocol between the library and the algorithm adapter. Both sides read and write these
// structures in place, so the order, widths and containers of their fields must never change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ImageBuffer.h"
#include "platform/Metadata.h"

enum DAK_COMMAND_TYPE : uint32_t {
    DAK_CMD_NONE = 0,  // The pre-process query, and results.
    DAK_CMD_CREATE = 1,
    DAK_CMD_INIT = 2,
    DAK_CMD_PROCESS = 3,
    DAK_CMD_UNINIT = 4,
    DAK_CMD_DESTROY = 5,
    DAK_CMD_FLUSH = 6,
    DAK_CMD_ABORT = 7,
    DAK_CMD_CONFIG = 8,
    DAK_CMD_QUERY = 13,
    DAK_CMD_CALLBACK_SYNC = 14,  // From the adapter, through the result callable.
    DAK_CMD_SETUP_TAG_SECTIONS = 17,
};

// What each type means to an algorithm is the adapter's business. The names say when it is sent.
enum DAK_REQUEST_TYPE : uint32_t {
    DAK_REQUEST_TYPE_NONE = 0,
    DAK_REQUEST_TYPE_PREVIEW = 1,
    DAK_REQUEST_TYPE_CAPTURE = 2,
    DAK_REQUEST_TYPE_VIDEO = 5,
    DAK_REQUEST_TYPE_NO_RESULT = 6,  // Never sent by an entrance; the simulator leaves it unanswered.
    DAK_REQUEST_TYPE_QUERY = 9,
    DAK_REQUEST_TYPE_AUTO_COMPOSITION = 15,
    DAK_REQUEST_TYPE_MOVIE_PORTRAIT = 21,
    DAK_REQUEST_TYPE_SATPRO_INFO = 27,
    DAK_REQUEST_TYPE_AUTO_COMPOSITION_RAW = 28,
};

enum DAK_RESULT_TYPE : uint32_t {
    DAK_RESULT_TYPE_FINAL = 0,
    DAK_RESULT_TYPE_EARLY = 1,
    DAK_RESULT_TYPE_ERROR = 2,
};

// The frames of an early result name input buffers by their fds.
enum DAK_PARTIAL_RESULT_TYPE : uint32_t {
    DAK_PARTIAL_RESULT_NONE = 0,
    DAK_PARTIAL_RESULT_FRAME_SELECT = 1,   // These were selected; deferred releases may go ahead.
    DAK_PARTIAL_RESULT_IMAGE_ECHO = 3,     // These were selected for the quick preview of the photo.
    DAK_PARTIAL_RESULT_RELEASE_INPUT = 7,  // These are no longer needed.
};

// An image's role in its request. Some stream types also travel as they are.
enum DAK_BUFFER_TYPE : uint32_t {
    DAK_BUFFER_TYPE_MAIN = 0,
    DAK_BUFFER_TYPE_SUB = 1,
    DAK_BUFFER_TYPE_GAINMAP = 2,
    DAK_BUFFER_TYPE_SEGMENT = 4,
    DAK_BUFFER_TYPE_PACK_DATA = 5,
    DAK_BUFFER_TYPE_BOKEH_GAINMAP = 6,
    DAK_BUFFER_TYPE_SUB_JPEG = 7,
    DAK_BUFFER_TYPE_RAW = 9,
    DAK_BUFFER_TYPE_SAT = 15,
    DAK_BUFFER_TYPE_SAT_PRO = 17,
    DAK_BUFFER_TYPE_VIDEO_SNAPSHOT = 21,
};

// The adapter's format numbers that do not come from ImageBufferUtils::convertToAlgoImageFormat.
enum DAK_IMAGE_FORMAT : int32_t {
    DAK_FORMAT_RAW_PACKED = 6,
    DAK_FORMAT_RAW16 = 18,
    DAK_FORMAT_BLOB = 24,
};

// What a submit call returns. Every value but DAK_STATUS_FAILED means success.
enum DAK_STATUS : int { DAK_STATUS_OK = 0, DAK_STATUS_FAILED = 1 };

inline constexpr size_t DAK_MAX_PLANES = 4;

struct DAKExtraMapData {
    uint32_t valueType = 0;
    int64_t value = 0;  // An integer, or a pointer's value.
    std::string strValue{};
    std::vector<uint8_t> byteValue{};
    std::vector<std::string> strList{};
};

using DAKExtraMap = std::map<std::string, DAKExtraMapData>;

struct DAKFrameBuffer {
    int32_t format = 0;
    int32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride[DAK_MAX_PLANES] = {};
    int32_t scanline[DAK_MAX_PLANES] = {};
    int32_t fdNum = 0;
    int32_t fd[DAK_MAX_PLANES] = {};
    int32_t fdSize[DAK_MAX_PLANES] = {};
    int32_t planeNum = 0;
    int32_t planeSize[DAK_MAX_PLANES] = {};
    uint8_t* planeData[DAK_MAX_PLANES] = {};
    const qim::NativeHandle* nativeHandle = nullptr;
    uint64_t reservedWords[4] = {};
    DAK_BUFFER_TYPE bufferType = DAK_BUFFER_TYPE_MAIN;
    DAKExtraMap extraMap{};
};

// The header of both requests and results.
struct DAKRequestParams {
    DAK_COMMAND_TYPE commandType = DAK_CMD_NONE;
    DAK_REQUEST_TYPE requestType = DAK_REQUEST_TYPE_NONE;
    std::vector<std::string> algoNames{};
    std::vector<std::string> nodeSceneNames{};  // The node's name, then the scene's.
    std::vector<DAKFrameBuffer> inputFrame{};
    std::vector<DAKFrameBuffer> outputFrame{};
    uint64_t reservedWord = 0;
    void* clientContext = nullptr;
    uint64_t captureId = 0;
    uint64_t frameFlag = 0;
    uint64_t frameNumber = 0;
    uint64_t requestId = 0;
    DAK_RESULT_TYPE resultType = DAK_RESULT_TYPE_FINAL;
    DAK_PARTIAL_RESULT_TYPE partialResultType = DAK_PARTIAL_RESULT_NONE;
    std::vector<uint8_t> reservedBytes0{};
    std::string callbackName{};  // The name of a query, or of a synchronous call.
    std::vector<uint8_t> reservedBytes1{};
    std::vector<uint8_t> reservedBytes2{};
    DAKExtraMap extraMap{};
};

// Borrowed qim::Metadata objects, to be used through AdapterMetaOps. They are valid during the submit
// call, and for a processing request until the framework has its answer.
struct AdapterMetadata {
    void* Metadata = nullptr;
    std::vector<void*> staticMetadataList{};
    void* characteristics = nullptr;
    std::vector<void*> physicalMetadataList{};
    std::unordered_map<uint32_t, void*> staticMetadataMap{};
};

struct AdapterMetaOps {
    std::function<bool(void* metadata, uint32_t tag, const void* data, size_t count)> updateMeta =
        [](void* metadata, uint32_t tag, const void* data, size_t count) {
            return qim::MetadataUtils::updateMetaData(metadata, tag, data, count, 1);
        };
    std::function<bool(void* metadata, uint32_t tag, void** data, size_t* count)> getMeta =
        [](void* metadata, uint32_t tag, void** data, size_t* count) {
            return qim::MetadataUtils::getMetadata(metadata, tag, data, count, 1);
        };
    std::function<camera_metadata*(void* metadata)> getAOSPMeta = qim::MetadataUtils::getAOSPMetaData;
};

// Takes a QIMResultInterface*, which stays the caller's. It may be called on any thread for as long as
// the client context lives, but with DAK_CMD_CALLBACK_SYNC never from inside a submit call.
using DAKResultCallback = std::function<void(void*)>;

struct QIMRequestInterface {
    DAKRequestParams request{};
    AdapterMetadata adapterMetadata{};
    AdapterMetaOps metaOps{};
    DAKResultCallback* resultCallback = nullptr;
};

struct QIMFrame {
    uint64_t requestId = 0;
    DAKFrameBuffer frame{};
};

// A result answers the requests that its frames name.
struct QIMResultInterface {
    DAKRequestParams result{};
    std::vector<QIMFrame> frames{};
    AdapterMetadata adapterMetadata{};
};

// The adapter's one entry point. Only DAK_CMD_CREATE comes with a result structure.
using DAKSubmitFunction = int(QIMRequestInterface& request, QIMResultInterface* result);
using DAKSubmitEntry = std::function<DAKSubmitFunction>;

inline constexpr const char* DAK_SUBMIT_SYMBOL = "DAKAdapterSubmit";

// Values of `callbackName`.
inline constexpr const char* DAK_NAME_ACQUIRE_BUFFER = "acquireBufferFromQim";
inline constexpr const char* DAK_NAME_PRE_PROCESS = "ProcessPreRequest";
inline constexpr const char* DAK_NAME_SEAMLESS_INFO = "QuerySeamlessInfo";

// Keys of the extra maps.
inline constexpr const char* DAK_KEY_TAG_SECTIONS = "setupAdapterTagSections";
inline constexpr const char* DAK_KEY_IMAGE_WIDTH = "imageWidth";
inline constexpr const char* DAK_KEY_IMAGE_HEIGHT = "imageHeight";
inline constexpr const char* DAK_KEY_ABORT_TYPE = "abortType";
inline constexpr const char* DAK_KEY_RECOVERABLE = "recoverable";
inline constexpr const char* DAK_KEY_PAYLOAD = "payload";
inline constexpr const char* DAK_KEY_CAPTURE_CONTROL_INFO = "CaptureControlInfo";
inline constexpr const char* DAK_KEY_REQUEST_ID = "requestId";
inline constexpr const char* DAK_KEY_OUT_BUFFER_INDEX = "outBufferIndex";
