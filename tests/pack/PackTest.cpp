/*
 * Carries each test pack through the node and checks what came of it. Every pack() overload ends
 * in packWith(), which configures the node, submits one request with the shared `settings`, waits
 * for the answer and checks that no image is left locked. The node reports sizes in those same
 * settings, so they stay there until reset() replaces them. The expect functions run a pack and
 * then examine its log, its settings and the memory of its images. streamsOf() and contentOf()
 * turn files and images into bytes that can be compared.
 */
#include "tests/pack/PackTest.h"

#include "algo/utils/StandardMediaInterface.h"

namespace qim::test {
namespace {

constexpr uint32_t kStaleSize = 777;

// A null image still gets a stream buffer, with format 0, so that tests can submit a request that
// lacks an image.
host::HostStreamBufferPtr bufferOf(const ImagePtr& image) {
    return host::makeStreamBuffer(streamOf(0, image ? image->getFormat() : 0), image);
}

// A template, as `Images` holds pointers to host images while packViews() has pointers to the base
// type.
template <typename ImagePointers>
Buffers buffersOf(const ImagePointers& images) {
    Buffers buffers;
    for (const auto& image : images) {
        buffers.push_back(bufferOf(image));
    }
    return buffers;
}

}  // namespace

Streams streamsOf(const Bytes& file) {
    // The vector has its final size before pointers to its records are taken, as growing it later
    // would leave them dangling.
    std::vector<streamParamters> records(getStreamDataCount(file.data(), file.size()));
    std::vector<streamParamters*> pointers;
    for (streamParamters& record : records) {
        pointers.push_back(&record);
    }
    EXPECT_TRUE(records.empty() || sparateAllStreamData(pointers.data(), file.data(), file.size()));
    Streams streams;
    for (const streamParamters& record : records) {
        EXPECT_EQ(record.streamType, 1);
        // Copies the bytes, as the record points into `file`. If a key came twice, the later
        // record would replace the earlier.
        streams[record.keyValue].assign(record.streamData, record.streamData + record.streamSize);
    }
    return streams;
}

Bytes contentOf(const host::HostImagePtr& image) {
    // The claimed size must not exceed the buffer, since first() does not check it.
    const auto content =
        image->bytes().first(image->getFormat() == Format_Jpeg ? claimedSize(image) : kMixedSize);
    return {content.begin(), content.end()};
}

PackTest::PackTest() {
    reset();
}

PackTest::~PackTest() {
    // The device root and the loaded configuration outlive the fixture, so both are put back for
    // the next test.
    host::setDeviceRoot(m_deviceRoot);
    ConfigLoader::clear();
}

void PackTest::reset() {
    // The new output claims 777 bytes, so that a trailer left alone, one rewritten and one cleared
    // to 0 can be told apart. `appSettings`, the input images and the device root keep what the
    // test did to them.
    outputs = {blobOf(Bytes(kStaleSize), kOutputCapacity)};
    settings = host::makeMetadata();
    setTag(settings, QIM_PARAMETER_PACK_MIXED_DATA_SIZE, kMixedSize);
    setTag(settings, TAMO_CONTROL_AIGC_ENABLE, 1);
    setTag(settings, TAMO_FEEDBACK_QRT_GAINMAP, 1);
    setTag(settings, TAMO_CONTROL_QRT_VERSION, 3);
    setTag(settings, QIM_PARAMETER_TDR_GAIN_MAP_METADATA, kThreeChannels);
    ConfigLoader::setInt("ENABLE_QRT3V0_HWENCODE", 1);
}

bool PackTest::pack(int32_t type, const Images& inputs) {
    // The type stays in `appSettings`, so a later pack without a type uses it again.
    setTag(appSettings, QIM_PARAMETER_PACK_TYPE, type);
    return pack(inputs);
}

bool PackTest::pack(const Images& inputs) {
    return packWith(buffersOf(inputs), buffersOf(outputs));
}

bool PackTest::pack(int32_t type, const Images& inputs, const ImagePtr& output) {
    return packViews(type, {inputs.begin(), inputs.end()}, output);
}

bool PackTest::packViews(int32_t type, const std::vector<ImagePtr>& inputs, const ImagePtr& output) {
    setTag(appSettings, QIM_PARAMETER_PACK_TYPE, type);
    return packWith(buffersOf(inputs), {bufferOf(output)});
}

bool PackTest::packWith(const Buffers& inputBuffers, const Buffers& outputBuffers) {
    // The log then holds the lines of this one pack, and a check cannot be met by an earlier one.
    log.clear();
    const Request request = makeRequest(++m_requestId, inputBuffers, outputBuffers);
    request->settings = settings;
    EXPECT_TRUE(submit(*configure(JPGPACK_NODE), request));
    const Completion completion = waitForAnswer(m_requestId);
    EXPECT_THAT(lockedImages(), IsEmpty());
    return completion.status == IAlgoEntrance::STATUS_SUCCEEDED;
}

Bytes PackTest::file() const {
    return contentOf(outputs.front());
}

// A size reported by an earlier successful pack would still be in `settings` and fail these
// checks, so call reset() between such a pack and an expected failure.
void PackTest::expectFailureLogged(std::string_view reason) {
    EXPECT_TRUE(log.contains(QIM_LOG_LEVEL_ERROR, reason)) << log;
    EXPECT_THAT(host::getTag<int32_t>(settings, TAMO_CAPABILITY_CAPTURE_ENCODE_SIZE), IsEmpty());
    EXPECT_THAT(host::getTag<int32_t>(settings, TAMO_FEEDBACK_STAR_AR_PARAMETERS), IsEmpty());
}

void PackTest::expectFailure(int32_t type, const Images& inputs, std::string_view reason) {
    SCOPED_TRACE(testing::Message() << "type " << type << " should fail with: " << reason);
    EXPECT_FALSE(pack(type, inputs));
    expectFailureLogged(reason);
    // The trailer must be all zeros, or a reader would take the 777 of the earlier photo for the
    // size of this one. Outputs that are missing or shorter than a trailer have none to check.
    if (!outputs.empty() && outputs.front() && outputs.front()->bytes().size() >= 8) {
        EXPECT_THAT(Bytes(outputs.front()->bytes().end() - 8, outputs.front()->bytes().end()),
                    testing::Each(0));
    }
}

void PackTest::expectRefusal(int32_t type, const Images& inputs, const ImagePtr& output,
                             std::string_view reason) {
    SCOPED_TRACE(testing::Message() << "type " << type << " should be refused with: " << reason);
    const auto bytesOf = [](const host::HostImagePtr& input) {
        return input ? Bytes(input->bytes().begin(), input->bytes().end()) : Bytes();
    };
    // Whole buffers are kept, trailers included, because the output's trailer may lie within an
    // input.
    std::vector<Bytes> before;
    for (const host::HostImagePtr& input : inputs) {
        before.push_back(bytesOf(input));
    }
    EXPECT_FALSE(pack(type, inputs, output));
    expectFailureLogged(reason);
    for (size_t position = 0; position < inputs.size(); ++position) {
        // Compares with == inside EXPECT_TRUE, so a mismatch prints the position and not thousands
        // of bytes.
        EXPECT_TRUE(bytesOf(inputs[position]) == before[position]) << "input " << position;
    }
}

void PackTest::expectNothingPacked(int32_t type, const Images& inputs) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    EXPECT_TRUE(pack(type, inputs));
    EXPECT_EQ(outputs.front()->lockCount(), 0U);
    // A failed pack would have cleared this size, and a finished one replaced it.
    EXPECT_EQ(claimedSize(outputs.front()), kStaleSize);
}

}  // namespace qim::test
