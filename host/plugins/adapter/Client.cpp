/*
 * Takes requests in on the submitting thread and answers them on the client's own. accept()
 * answers at once, or makes a job that is queued or held; release() moves a held job to the queue,
 * and run() works the queue off in order. Results go through the gate m_callables, which stop()
 * closes before it joins the thread.
 */
#include "host/plugins/adapter/Client.h"

#include <algorithm>
#include <utility>

#include "host/plugins/adapter/Busy.h"
#include "host/plugins/adapter/Results.h"

namespace qim::adapter {

void Client::accept(const QIMRequestInterface& request, Fate fate) {
    if (fate == Fate::ANSWER_AT_ONCE) {
        // Reused, so that a measurement of the library finds no allocation of the adapter's.
        thread_local QIMResultInterface result;
        fillResult(request, DAK_RESULT_TYPE_FINAL, result);
        send(request, result);
    } else if (fate != Fate::FORGET) {
        // Made before the lock is taken, so that mapping the images holds up neither the worker
        // nor other submitters.
        Job job(request);
        const MutexLock lock(m_lock);
        queueLocked(std::move(job), fate);
    }
}

bool Client::release(const QIMRequestInterface& request, Fate fate) {
    const MutexLock lock(m_lock);
    // Entrances that share this client differ in their callables.
    const auto held = std::find_if(m_held.begin(), m_held.end(), [&](const Job& job) {
        return job.request().request.requestId == request.request.requestId &&
               job.request().resultCallback == request.resultCallback;
    });
    if (held == m_held.end()) {
        return false;
    }
    // Under FORGET the moved job ends with queueLocked()'s parameter, which unmaps its images.
    queueLocked(std::move(*held), fate);
    m_held.erase(held);
    return true;
}

bool Client::send(const QIMRequestInterface& request, QIMResultInterface& result) {
    return m_callables.pass([&] {
        // Said first, for the library may hand the images back before the callable returns.
        busy().note(request, result);
        (*request.resultCallback)(&result);
    });
}

bool Client::process(Job& job) {
    bool succeeded = false;
    m_callables.pass([&] { succeeded = job.process(); });
    return succeeded;
}

void Client::drain() {
    MutexLock lock(m_lock);
    // With 5 queued and 3 done it waits for a done count of 5, even if the queue count reaches 7
    // meanwhile. Held jobs count only from their release.
    const uint64_t target = m_queuedCount;
    while (!m_stopped && m_doneCount < target) {
        m_changed.wait(lock);
    }
}

void Client::stop() {
    {
        const MutexLock lock(m_lock);
        // Lets the destructor follow an explicit stop(). The lock must be free again before the
        // join, as the worker needs it to finish its task.
        if (std::exchange(m_stopped, true)) {
            return;
        }
    }
    m_changed.notifyAll();
    m_callables.close();
    m_thread.join();
}

void Client::queueLocked(Job job, Fate fate) {
    if (fate == Fate::HOLD) {
        m_held.push_back(std::move(job));
    } else if (fate != Fate::FORGET) {
        m_queue.push_back({std::move(job), fate});
        ++m_queuedCount;
        m_changed.notifyAll();
    }
}

std::optional<Client::Task> Client::nextTask() {
    MutexLock lock(m_lock);
    while (!m_stopped && m_queue.empty()) {
        m_changed.wait(lock);
    }
    if (m_stopped) {
        return std::nullopt;
    }
    Task task = std::move(m_queue.front());
    m_queue.pop_front();
    return task;
}

void Client::run() {
    while (std::optional<Task> task = nextTask()) {
        // Needs no gate here, since stop() joins this thread.
        const bool succeeded = task->fate == Fate::PROCESS && task->job.process();
        QIMResultInterface result =
            resultFor(task->job.request(), succeeded ? DAK_RESULT_TYPE_FINAL : DAK_RESULT_TYPE_ERROR);
        send(task->job.request(), result);

        const MutexLock lock(m_lock);
        // Counted after the callable has returned, so drain() cannot return while an answer is
        // still being delivered.
        ++m_doneCount;
        m_changed.notifyAll();
    }
}

}  // namespace qim::adapter
