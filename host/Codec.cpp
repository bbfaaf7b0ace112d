#include "host/Codec.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "common/Mutex.h"
#include "host/CodecEngine.h"
#include "host/NeverDestroyed.h"

namespace qim::host {
namespace {

using EnginePtr = std::shared_ptr<CodecEngine>;

// The engines of the live clients, by client number.
class EngineTable {
public:
    void add(uint32_t client, const EnginePtr& engine) {
        const MutexLock lock(m_lock);
        m_engines[client] = engine;
    }

    void remove(uint32_t client) {
        const MutexLock lock(m_lock);
        m_engines.erase(client);
    }

    std::map<uint32_t, EnginePtr> all() const {
        const MutexLock lock(m_lock);
        return m_engines;
    }

private:
    mutable Mutex m_lock;
    std::map<uint32_t, EnginePtr> m_engines GUARDED_BY(m_lock);
};

EngineTable& engineTable() {
    return neverDestroyed<EngineTable>();
}

auto& scriptHook() {
    return neverDestroyed<Hook<std::function<void(const CodecCall&, CodecFate*)>>>();
}

CodecFate fateOf(uint32_t client, CodecCall call) {
    call.client = client;
    CodecFate fate = CodecFate::PROCEED;
    scriptHook().call(call, &fate);
    return fate;
}

class HostCodec final : public MC2Client {
public:
    explicit HostCodec(uint32_t number) : m_number(number) { engineTable().add(m_number, m_engine); }

    ~HostCodec() override {
        m_engine->stop();
        for (std::thread& thread : m_threads) {
            thread.get_id() == std::this_thread::get_id() ? thread.detach() : thread.join();
        }
        engineTable().remove(m_number);
    }

    void init(bool livePhoto, int width, int height, unsigned format) override {
        announce(
            {.op = CodecOp::INIT, .width = width, .height = height, .format = format, .value = livePhoto});
    }

    void setMcodecListener(const std::shared_ptr<McodecListener>& listener) override {
        announce({.op = CodecOp::SET_LISTENER});
        m_engine->setListener(listener);
    }

    bool configure(int width, int height, unsigned format) override {
        return announce({.op = CodecOp::CONFIGURE, .width = width, .height = height, .format = format}) !=
               CodecFate::REFUSE;
    }

    void startCodec() override {
        announce({.op = CodecOp::START});
        m_started = true;
    }

    int encode(const ImagePtr& image, const StreamInfoPtr& streamInfo, uint64_t requestId) override {
        const CodecFate fate =
            announce({.op = CodecOp::ENCODE, .requestId = requestId, .streamInfo = streamInfo});
        if (fate == CodecFate::SKIP) {
            return ENCODE_SKIPPED;
        }
        if (fate == CodecFate::REFUSE || !m_started || !image) {
            return ENCODE_FAILED;
        }
        m_engine->encode(image, requestId, fate);
        return ENCODE_ACCEPTED;
    }

    bool decode(uint64_t requestId, int valid) override {
        const CodecFate fate = announce({.op = CodecOp::DECODE, .requestId = requestId, .value = valid});
        return fate != CodecFate::REFUSE && m_engine->decode(requestId, fate);
    }

    void removeEncodedDataItem(uint64_t requestId) override {
        announce({.op = CodecOp::REMOVE_ENCODED, .requestId = requestId});
        m_engine->remove(requestId);
    }

    void flushCodec() override {
        announce({.op = CodecOp::FLUSH});
        m_engine->flush();
    }

    void setHighOperatingRate(bool high) override {
        announce({.op = CodecOp::SET_HIGH_OPERATING_RATE, .value = high});
    }

    void setCurrentTemperature(int temperature) override {
        announce({.op = CodecOp::SET_TEMPERATURE, .value = temperature});
    }

    void setEndOfStream(unsigned char endOfStream) override {
        announce({.op = CodecOp::SET_END_OF_STREAM, .value = endOfStream});
    }

    void setDecoderOutStreamInfo(const StreamInfoPtr& streamInfo) override {
        announce({.op = CodecOp::SET_DECODER_OUT_STREAM, .streamInfo = streamInfo});
        m_engine->setOutStream(streamInfo);
    }

private:
    CodecFate announce(CodecCall call) const { return fateOf(m_number, std::move(call)); }

    const uint32_t m_number;
    std::atomic<bool> m_started = false;
    const EnginePtr m_engine = std::make_shared<CodecEngine>();
    std::array<std::thread, 2> m_threads{std::thread(&CodecEngine::run, m_engine, CodecOp::ENCODE),
                                         std::thread(&CodecEngine::run, m_engine, CodecOp::DECODE)};
};

}  // namespace

HookScope scriptCodec(CodecScript script) {
    return scriptHook().install(
        [script = std::move(script)](const CodecCall& call, CodecFate* fate) { *fate = script(call); });
}

bool releaseCodecWork(const CodecCall& call, CodecFate fate) {
    const auto entry = engineTable().all().extract(call.client);
    return entry && entry.mapped()->release(call.op, call.requestId, fate);
}

void raiseFatalCodecError(CodecOp side) {
    for (const auto& [client, engine] : engineTable().all()) {
        engine->breakDown(side);
    }
}

size_t liveCodecClients() {
    return engineTable().all().size();
}

bool isCodecReading(const ImageBuffer& image) {
    const auto engines = engineTable().all();
    return std::any_of(engines.begin(), engines.end(),
                       [&](const auto& entry) { return entry.second->isReading(image); });
}

size_t encodedItemCount() {
    size_t count = 0;
    for (const auto& [client, engine] : engineTable().all()) {
        count += engine->itemCount();
    }
    return count;
}

}  // namespace qim::host

std::shared_ptr<qim::MC2Client> qim::MC2Client::createInstance() {
    static std::atomic<uint32_t> lastNumber = 0;
    const uint32_t number = ++lastNumber;
    if (host::fateOf(number, {.op = host::CodecOp::CREATE}) == host::CodecFate::REFUSE) {
        return nullptr;
    }
    return std::make_shared<host::HostCodec>(number);
}
