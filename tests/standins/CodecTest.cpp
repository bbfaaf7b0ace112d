// What the entrance's tests take for granted of the host's codec.
#include <gmock/gmock.h>

#include <string>

#include "tests/support/Requests.h"
#include "tests/support/ScriptedCodec.h"

namespace qim::test {
namespace {

using testing::ElementsAre;

struct Listener : MC2Client::McodecListener {
    void onEncodeWorkDone(uint64_t id) override { note("encoded", id); }
    void onEncodeError(uint64_t id) override { note("encode error", id); }
    void onDecodeError(uint64_t id) override { note("decode error", id); }

    void onDecodeWorkDone(uint64_t id, ImagePtr image) override {
        decoded = image;
        note(image ? "decoded" : "no image", id);
    }

    void note(const std::string& what, uint64_t id) {
        owned = nullptr;
        events.add(what + (id == MC2Client::FATAL_ERROR_ID ? ", fatal" : " " + std::to_string(id)));
    }

    Recording<std::string> events;
    ImagePtr decoded;
    std::shared_ptr<MC2Client> owned;  // Let go in the next callback.
};

class CodecTest : public testing::Test {
protected:
    CodecTest() {
        client->setMcodecListener(listener);
        client->startCodec();
    }

    void encode(uint64_t id) { ASSERT_EQ(client->encode(image, nullptr, id), MC2Client::ENCODE_ACCEPTED); }

    ScriptedCodec codec;
    const ImagePtr image = filledBuffer(streamOf(REAL_YUV_VIDEO_OUT), 1)->getImageBuffer();
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    std::shared_ptr<MC2Client> client = MC2Client::createInstance();
};

TEST_F(CodecTest, DecodesOnceWhatWasAskedForWhileStillBeingEncoded) {
    codec.treat(CodecOp::ENCODE, CodecFate::HOLD);
    encode(1);
    EXPECT_TRUE(client->decode(1, 1));
    EXPECT_FALSE(client->decode(1, 1));

    codec.release(CodecOp::ENCODE, 1);

    ASSERT_THAT(listener->events.waitFor(2), ElementsAre("encoded 1", "decoded 1"));
    EXPECT_EQ(pixelsOf(listener->decoded), pixelsOf(image));
    EXPECT_EQ(host::encodedItemCount(), 0U);
}

TEST_F(CodecTest, DecodesIntoTheShapeOfTheOutputStream) {
    client->setDecoderOutStreamInfo(
        std::make_shared<StreamInfo>(streamOf(EXT_Y8_OUT, Format_Y8, kStreamWidth, 2)));
    encode(1);
    client->decode(1, 1);

    ASSERT_THAT(listener->events.waitFor(2), ElementsAre("encoded 1", "decoded 1"));
    const Pixels whole = pixelsOf(image);
    EXPECT_EQ(pixelsOf(listener->decoded),
              Pixels(whole.begin(), whole.begin() + kStreamWidth + kStreamWidth));
}

TEST_F(CodecTest, EndsHeldWorkAsItsFateSays) {
    const std::pair<CodecFate, const char*> cases[] = {{CodecFate::FAIL, "decode error 1"},
                                                       {CodecFate::LOSE_IMAGE, "no image 1"},
                                                       {CodecFate::BREAK_DOWN, "decode error, fatal"}};
    codec.treat(CodecOp::DECODE, CodecFate::HOLD);
    for (const auto& [fate, outcome] : cases) {
        listener->events.clear();
        encode(1);
        client->decode(1, 1);
        codec.release(CodecOp::DECODE, 1, fate);
        EXPECT_THAT(listener->events.waitFor(2), ElementsAre("encoded 1", outcome));
    }
}

TEST_F(CodecTest, ForgetsDataThatIsRemovedOrLostToAFatalError) {
    codec.treat(CodecOp::ENCODE, CodecFate::HOLD);
    encode(1);
    encode(2);
    client->removeEncodedDataItem(1);
    codec.release(CodecOp::ENCODE, 1);
    ASSERT_THAT(listener->events.waitFor(1), ElementsAre("encoded 1"));
    EXPECT_EQ(host::encodedItemCount(), 1U);

    host::raiseFatalCodecError(CodecOp::ENCODE);

    EXPECT_THAT(listener->events.waitFor(2), ElementsAre("encoded 1", "encode error, fatal"));
    EXPECT_EQ(host::encodedItemCount(), 0U);
}

TEST_F(CodecTest, MayEndInItsOwnCallbackAndKeepsNoListenerAlive) {
    codec.treat(CodecOp::ENCODE, CodecFate::HOLD);
    encode(1);
    listener->owned = std::move(client);

    codec.release(CodecOp::ENCODE, 1);

    EXPECT_THAT(listener->events.waitFor(1), ElementsAre("encoded 1"));
    EXPECT_EQ(host::liveCodecClients(), 0U);
    client = MC2Client::createInstance();
    client->setMcodecListener(listener);
    EXPECT_TRUE(eventually([this] { return listener.use_count() == 1; }));
}

}  // namespace
}  // namespace qim::test
