#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "common/ISingleton.h"
#include "platform/Export.h"

namespace qim {

// Starts the worker threads. Despite its name it keeps no pool: each task gets a detached thread of its
// own, which takes the task's name and is made known to the framework. Usable from any thread.
//
// The one launcher, ISingleton<ThreadPool>::getInstance(), stops when it is destroyed at process exit.
// From then on no task starts; those that run are not waited for, and may end at any time.
class QIM_EXPORT ThreadPool {
public:
    struct ThreadTask {
        std::string name;
        std::function<void()> run;
    };

    virtual ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Runs `callable` on a new thread. Aborts the process when the launcher has stopped.
    //
    // The callable and all that it captured are destroyed on that thread BEFORE the future becomes ready.
    // Whoever has waited may therefore free what they refer to, but no destructor of theirs may wait for
    // the future. Dropping the future does not wait. When the launcher stops before the thread gets to
    // the task, the future becomes ready without a value.
    template <typename Callable>
    static auto detach(const std::string& name, Callable&& callable) {
        using Stored = std::decay_t<Callable>;
        using Result = std::invoke_result_t<Stored&>;

        // A packaged task would keep the callable for as long as the future lives, so the call takes it out.
        auto task = std::make_shared<std::packaged_task<Result()>>(
            [stored = std::make_unique<Stored>(std::forward<Callable>(callable))]() mutable -> Result {
                const auto taken = std::move(stored);
                return std::invoke(*taken);
            });
        std::future<Result> future = task->get_future();
        detach(ThreadTask{name, [task = std::move(task)] { (*task)(); }});
        return future;
    }

    // Starts the task's thread and returns at once.
    static void detachThread(ThreadTask task);

    // The key of a thread's settings: its name up to the first node or camera id.
    static std::string filterThreadName(std::string name);

private:
    friend class ISingleton<ThreadPool>;

    ThreadPool();

    static void detach(ThreadTask task);
};

}  // namespace qim
