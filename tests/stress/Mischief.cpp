/*
 * Decides what the adapter and the codec do with each request or call in a stress run, and answers
 * some requests late from threads of its own. Both decide overloads draw from dice made of the
 * seed and a shared counter. A delayed request goes into m_delayed; an answering thread takes one
 * at random, sends a partial or final result and may put it back. m_lock guards that queue and the
 * records by which a flush, abort or destroy waits until its client's images are left alone.
 */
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

}  // namespace

Mischief::Mischief(uint64_t seed)
    : m_seed(seed),
      m_adapterScript(
          adapter::follow([this](const QIMRequestInterface& request) { return decide(request); })),
      m_codecScript(host::scriptCodec([this](const host::CodecCall& call) { return decide(call); })) {
    for (uint64_t i = 0; i < kAnsweringThreads; ++i) {
        // ~i gives numbers at the top of the 64-bit range, far from those that m_throws counts up
        // from 1, so no thread shares its dice with a decision.
        m_threads.emplace_back(&Mischief::answerInAnyOrder, this, Dice(seed, ~i));
    }
}

Mischief::~Mischief() {
    {
        // Set under the lock, or a thread that has just found m_stopped false could miss the
        // notification and hold up the join for good.
        const MutexLock lock(m_lock);
        m_stopped = true;
    }
    m_changed.notifyAll();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

bool Mischief::ignores(uint64_t requestId) const {
    // Depends on the seed and the id alone, so the answer is the same whoever asks and whenever.
    return Dice(~m_seed, requestId).oneIn(100);
}

Fate Mischief::decide(const QIMRequestInterface& request) {
    Dice dice(m_seed, ++m_throws);
    if (request.request.commandType == DAK_CMD_ABORT) {
        Flushing::noteAbort();
    }
    const DAK_COMMAND_TYPE command = request.request.commandType;
    if (isOneOf(command, {DAK_CMD_FLUSH, DAK_CMD_ABORT, DAK_CMD_DESTROY})) {
        giveUpWorkOf(request.request.clientContext);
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
        delay(request);
        // Here FORGET leaves the answer to an answering thread; for an ignored id nothing is
        // queued, so none of them answers it.
        return Fate::FORGET;
    }
    // Of the requests that are neither ignored nor asking for buffers, about 1/15 are refused or
    // failed, 7/15 delayed, 7/45 answered at once and 14/45 processed.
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
    while (std::optional<Delayed> delayed = takeAny(dice)) {
        const bool answersInPart = dice.oneIn(3);
        if (answersInPart) {
            sendPartial(*delayed, dice);
        } else {
            sendFinal(*delayed, dice);
        }
        // Must precede putBack, which moves away the request that names the client to strike off.
        endWork(*delayed);
        // One that has had its final result comes round again now and then.
        if (answersInPart || dice.oneIn(10)) {
            putBack(std::move(*delayed));
        }
    }
}

void Mischief::processIfAllowed(Delayed& delayed) {
    if (delayed.isWorking && !delayed.hasProcessed) {
        delayed.hasWritten = delayed.work->process();
        delayed.hasProcessed = true;
    }
}

void Mischief::sendPartial(Delayed& delayed, Dice& dice) {
    constexpr DAK_PARTIAL_RESULT_TYPE kTypes[] = {
        DAK_PARTIAL_RESULT_FRAME_SELECT, DAK_PARTIAL_RESULT_IMAGE_ECHO, DAK_PARTIAL_RESULT_RELEASE_INPUT};
    const QIMRequestInterface& request = delayed.request;
    QIMResultInterface result = adapter::resultFor(request, DAK_RESULT_TYPE_EARLY);
    result.result.partialResultType = dice.pick(kTypes);
    if (result.result.partialResultType == DAK_PARTIAL_RESULT_RELEASE_INPUT) {
        processIfAllowed(delayed);
    }
    if (!request.request.inputFrame.empty()) {
        result.frames.front().frame = dice.pick(request.request.inputFrame);
    }
    adapter::send(request, result);
}

void Mischief::sendFinal(Delayed& delayed, Dice& dice) {
    const QIMRequestInterface& request = delayed.request;
    processIfAllowed(delayed);
    const bool hasWritten = delayed.hasWritten;
    delayed.hasEnded = true;
    // A request whose client gave up before it was processed has written nothing, so it ends in an
    // error if it has outputs.
    const bool fails = (!hasWritten && !request.request.outputFrame.empty()) || dice.oneIn(10);
    QIMResultInterface result =
        adapter::resultFor(request, fails ? DAK_RESULT_TYPE_ERROR : DAK_RESULT_TYPE_FINAL);
    adapter::send(request, result);
}

void Mischief::delay(const QIMRequestInterface& request) {
    uint64_t giveUps = 0;
    {
        const MutexLock lock(m_lock);
        // Read before the images are mapped: if a flush then raises the count from 3 to 4, takeAny
        // finds 4 against 3 and leaves them alone.
        giveUps = m_giveUps[request.request.clientContext];
    }
    // Its images are mapped now, inside the submit call, as the adapter does for the work that it queues.
    putBack({request, std::make_shared<adapter::Work>(request), giveUps});
}

std::optional<Mischief::Delayed> Mischief::takeAny(Dice& dice) {
    MutexLock lock(m_lock);
    while (m_delayed.empty() && !m_stopped) {
        m_changed.wait(lock);
    }
    if (m_stopped) {
        return std::nullopt;
    }
    std::swap(m_delayed[dice.below(m_delayed.size())], m_delayed.back());
    Delayed delayed = std::move(m_delayed.back());
    m_delayed.pop_back();
    const void* const client = delayed.request.request.clientContext;
    // The check and the entry in m_working share one hold of the lock, so giveUpWorkOf either
    // raises the count first or finds the client listed and waits.
    delayed.isWorking = !delayed.hasEnded && m_giveUps[client] == delayed.giveUpsSeen;
    if (delayed.isWorking) {
        m_working.push_back(client);
    }
    return delayed;
}

void Mischief::putBack(Delayed delayed) {
    const MutexLock lock(m_lock);
    m_delayed.push_back(std::move(delayed));
    // Answering threads and giveUpWorkOf wait on the same condition, so waking just one could wake
    // the wrong one.
    m_changed.notifyAll();
}

void Mischief::giveUpWorkOf(const void* clientContext) {
    MutexLock lock(m_lock);
    // Raised before the wait, so that nothing queued earlier can start work while the wait has
    // released the lock.
    ++m_giveUps[clientContext];
    while (std::find(m_working.begin(), m_working.end(), clientContext) != m_working.end()) {
        m_changed.wait(lock);
    }
}

void Mischief::endWork(Delayed& delayed) {
    if (!std::exchange(delayed.isWorking, false)) {
        return;
    }
    const MutexLock lock(m_lock);
    // Strikes off a single entry: the client is listed twice when both threads work for it.
    m_working.erase(std::find(m_working.begin(), m_working.end(), delayed.request.request.clientContext));
    m_changed.notifyAll();
}

}  // namespace qim::test
