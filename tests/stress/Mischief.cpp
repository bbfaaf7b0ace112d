#include "tests/stress/Mischief.h"

#include <algorithm>
#include <utility>

#include "common/OneOf.h"
#include "tests/stress/Flushing.h"

namespace qim::test {
namespace {

using adapter::Fate;
using host::CodecFate;
using host::CodecOp;

constexpr uint64_t kAnsweringThreads = 2;

// A fused request names its partner's inputs, which the adapter may still be reading for the partner.
bool sharesInputs(const QIMRequestInterface& request) {
    return std::ranges::find(request.request.algoNames, "fusion") != request.request.algoNames.end();
}

void sendPartial(const QIMRequestInterface& request, Dice& dice) {
    constexpr DAK_PARTIAL_RESULT_TYPE kTypes[] = {
        DAK_PARTIAL_RESULT_FRAME_SELECT, DAK_PARTIAL_RESULT_IMAGE_ECHO, DAK_PARTIAL_RESULT_RELEASE_INPUT};
    QIMResultInterface result = adapter::resultFor(request, DAK_RESULT_TYPE_EARLY);
    result.result.partialResultType = dice.pick(kTypes);
    if (result.result.partialResultType == DAK_PARTIAL_RESULT_RELEASE_INPUT && sharesInputs(request)) {
        result.result.partialResultType = DAK_PARTIAL_RESULT_IMAGE_ECHO;
    }
    if (!request.request.inputFrame.empty()) {
        result.frames.front().frame = dice.pick(request.request.inputFrame);
    }
    adapter::send(request, result);
}

void sendFinal(const QIMRequestInterface& request, Dice& dice) {
    if (QIMResultInterface call = adapter::bufferCallFor(request); !call.result.outputFrame.empty()) {
        adapter::send(request, call);
    }
    QIMResultInterface result =
        adapter::resultFor(request, dice.oneIn(10) ? DAK_RESULT_TYPE_ERROR : DAK_RESULT_TYPE_FINAL);
    adapter::send(request, result);
}

}  // namespace

Mischief::Mischief(uint64_t seed)
    : m_seed(seed),
      m_adapterScript(
          adapter::follow([this](const QIMRequestInterface& request) { return decide(request); })),
      m_codecScript(host::scriptCodec([this](const host::CodecCall& call) { return decide(call); })) {
    for (uint64_t i = 0; i < kAnsweringThreads; ++i) {
        m_threads.emplace_back(&Mischief::answerInAnyOrder, this, Dice(seed, ~i));
    }
}

Mischief::~Mischief() {
    {
        const MutexLock lock(m_lock);
        m_stopped = true;
    }
    m_changed.notifyAll();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

bool Mischief::ignores(uint64_t requestId) const {
    return Dice(~m_seed, requestId).oneIn(100);
}

Fate Mischief::decide(const QIMRequestInterface& request) {
    Dice dice(m_seed, ++m_throws);
    if (request.request.commandType == DAK_CMD_ABORT) {
        Flushing::noteAbort();
    }
    if (!adapter::isProcessing(request)) {
        // An adapter that refuses to give up its work keeps writing into images that a flush has handed
        // back; the library can only say so.
        const bool mayRefuse =
            !isOneOf(request.request.commandType, {DAK_CMD_CREATE, DAK_CMD_FLUSH, DAK_CMD_ABORT});
        return mayRefuse && dice.oneIn(10) ? Fate::REFUSE : Fate::PROCESS;
    }
    if (ignores(request.request.requestId)) {
        return Fate::FORGET;
    }
    if (dice.oneIn(15)) {
        return dice.oneIn(2) ? Fate::REFUSE : Fate::FAIL;
    }
    // The host's adapter would write through an fd that it asked for even after a flush has closed it.
    const bool asksForBuffers = request.request.extraMap.contains(DAK_KEY_REQUEST_ID);
    if (asksForBuffers || dice.oneIn(2)) {
        putBack(request);
        return Fate::FORGET;
    }
    return dice.oneIn(3) ? Fate::ANSWER_AT_ONCE : Fate::PROCESS;
}

CodecFate Mischief::decide(const host::CodecCall& call) {
    constexpr CodecFate kFaults[] = {CodecFate::REFUSE, CodecFate::SKIP, CodecFate::FAIL,
                                     CodecFate::LOSE_IMAGE, CodecFate::BREAK_DOWN};
    Dice dice(m_seed, ++m_throws);
    if (!dice.oneIn(12)) {
        return CodecFate::PROCEED;
    }
    return call.op == CodecOp::ENCODE || call.op == CodecOp::DECODE ? dice.pick(kFaults) : CodecFate::REFUSE;
}

void Mischief::answerInAnyOrder(Dice dice) {
    while (std::optional<QIMRequestInterface> request = takeAny(dice)) {
        const bool answersInPart = dice.oneIn(3);
        if (answersInPart) {
            sendPartial(*request, dice);
        } else {
            sendFinal(*request, dice);
        }
        // One that has had its final result comes round again now and then.
        if (answersInPart || dice.oneIn(10)) {
            putBack(std::move(*request));
        }
    }
}

std::optional<QIMRequestInterface> Mischief::takeAny(Dice& dice) {
    MutexLock lock(m_lock);
    while (m_delayed.empty() && !m_stopped) {
        m_changed.wait(lock);
    }
    if (m_stopped) {
        return std::nullopt;
    }
    std::swap(m_delayed[dice.below(m_delayed.size())], m_delayed.back());
    QIMRequestInterface request = std::move(m_delayed.back());
    m_delayed.pop_back();
    return request;
}

void Mischief::putBack(QIMRequestInterface request) {
    const MutexLock lock(m_lock);
    m_delayed.push_back(std::move(request));
    m_changed.notifyOne();
}

}  // namespace qim::test
