// Scripts the host's algorithm adapter, which holds no algorithm: left alone, it copies each request's
// inputs to its outputs on the client's own thread and answers with a final result.
//
// A program that links qim_adapter shares the instance that the library opens. Everything here may be
// called from any threads at once, but not from inside a result callable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "algo/dak/DakInterface.h"
#include "host/Hook.h"
#include "platform/Export.h"

namespace qim::adapter {

// What becomes of a submitted request. Commands and queries have no result, so for them only REFUSE
// differs from PROCESS, except that a create under FAIL is accepted and yields no client context.
enum class Fate {
    PROCESS,         // Missing outputs are asked for, the pixels are copied, and a final result follows.
    REFUSE,          // The submit call fails. A refused destroy still ends its client.
    FAIL,            // An error result follows, and no pixel is touched.
    ANSWER_AT_ONCE,  // The final result comes inside the submit call, and no pixel is touched.
    HOLD,            // Nothing happens until release(), not even at a flush.
    FORGET,          // Nothing ever happens, unless somebody send()s a result.
};

// Sees every request first, inside its submit call. It may block, which holds up no other thread.
// A request whose client context is unknown is refused whatever the script says. Null counts as unknown only
// for processing, as some nodes send their commands and queries without a client.
using Script = std::function<Fate(const QIMRequestInterface&)>;
QIM_EXPORT host::HookScope follow(Script script);

// Whether the request expects a result. Zoom-ratio queries share the command, and do not.
inline bool isProcessing(const QIMRequestInterface& request) {
    return request.request.commandType == DAK_CMD_PROCESS &&
           request.request.requestType != DAK_REQUEST_TYPE_QUERY &&
           request.request.requestType != DAK_REQUEST_TYPE_SATPRO_INFO;
}

// In what follows, `request` is a copy of one that a script has seen.

// Lets a held request go on to PROCESS, FAIL or FORGET. A client answers in the order of release. False
// when the request is not held, which it is only once its submit call has returned.
QIM_EXPORT bool release(const QIMRequestInterface& request, Fate fate = Fate::PROCESS);

// Returns when all that is not held has been answered.
QIM_EXPORT void drain();

// The adapter's own answer: one frame that names the request, and its outputs and metadata echoed.
QIM_EXPORT QIMResultInterface resultFor(const QIMRequestInterface& request,
                                        DAK_RESULT_TYPE type = DAK_RESULT_TYPE_FINAL);

// The synchronous call for those outputs that came without a buffer. Once sent, it holds their records.
//
// The protocol gives the adapter no way to secure such a buffer before the call returns, so a request
// that is flushed while its buffers may be asked for should be kept until drain() or its client's end.
QIM_EXPORT QIMResultInterface bufferCallFor(const QIMRequestInterface& request);

// The work of a request for a script that answers in its own time. Made inside the submit call, it maps the
// request's images then, as the adapter does for the work that it queues.
class Job;
class QIM_EXPORT Work {
public:
    explicit Work(const QIMRequestInterface& request);
    ~Work();

    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

    // Does what PROCESS does, but on the calling thread and without a result. False, and nothing is
    // written, when a buffer was not to be had or the client has been destroyed.
    bool process();

private:
    std::unique_ptr<Job> m_job;
};

// Passes any result to the request's result callable, on the calling thread. False, and nothing is
// called, once the request's client has been destroyed.
QIM_EXPORT bool send(const QIMRequestInterface& request, QIMResultInterface& result);

// Whether the adapter may still read or write the image behind this fd for a request that it has taken:
// from the submit call until the request's final result, its release of that input, an accepted flush or
// abort of its client, or the client's end. Only requests taken while somebody watches are known.
QIM_EXPORT void watchImagesInUse(bool isWatching);
QIM_EXPORT bool isWorkingOn(int32_t fd);

// The clients that have been created and not destroyed.
QIM_EXPORT size_t clientCount();

}  // namespace qim::adapter
