/*
 * Runs tasks on detached threads of their own. The new thread checks that the launcher has not
 * stopped, counts itself in, registers with the framework, runs the task, then counts itself out
 * and unregisters. Threads and launcher share one bookkeeping object: its lock orders starts
 * against the stop, and its gate keeps framework calls away from singletons that are being
 * destroyed. At exit the stop flag is set first, then the gate is closed.
 */
#include "common/ThreadPool.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "common/Gate.h"
#include "common/Log.h"
#include "common/Mutex.h"
#include "platform/ConfigProvider.h"
#include "platform/Performance.h"

namespace qim {
namespace {

constexpr int32_t kResourceGroup = 1;
constexpr size_t kMaxSystemNameLength = 15;

// What the launcher shares with its threads.
struct Bookkeeping {
    Mutex lock;
    bool stop GUARDED_BY(lock) = false;
    std::unordered_map<std::string, std::string> taskNames GUARDED_BY(lock);  // By thread id.
    // Changed under the lock, but atomic because detach() logs it without taking the lock.
    std::atomic<int32_t> liveCount = 0;

    // Leads to the framework's singletons, and is closed before they are destroyed.
    Gate framework;
};

// Never destroyed, because nobody joins the threads that use it.
Bookkeeping& bookkeeping() {
    static Bookkeeping* const instance = [] {
        ISingleton<ThreadPool>::getInstance();  // Its destructor sets `stop`.
        return std::make_unique<Bookkeeping>().release();
    }();
    return *instance;
}

std::string currentThreadIdText() {
    std::ostringstream text;
    text << std::this_thread::get_id();
    return text.str();
}

// The end of a long name is what tells one thread from the next.
void setSystemThreadName(const std::string& name) {
    // Zero for a name of up to 15 bytes; a 20-byte name gives 5, so its last 15 bytes are set.
    // Given the whole name, the kernel would keep the first 15.
    const size_t excess = name.size() - std::min(name.size(), kMaxSystemNameLength);
    prctl(PR_SET_NAME, name.c_str() + excess);
}

// The body of a task's thread.
class TaskThread {
public:
    explicit TaskThread(ThreadPool::ThreadTask task) : m_task(std::move(task)) {}

    void operator()() {
        const std::string threadId = currentThreadIdText();
        {
            const MutexLock lock(m_books.lock);
            // detach() looked at the flag before this thread existed, so it may have been set
            // since; the task is then dropped without running.
            if (m_books.stop) {
                QIM_LOGW("m_stop");
                return;
            }
            m_books.taskNames[threadId] = m_task.name;
            const int32_t count = ++m_books.liveCount;
            QIM_LOGI("Start detach thread %s threadTask(%s), now %d", threadId.c_str(), name(), count);
        }
        registerWithFramework();
        // The bookkeeping lock is not held here, so a task may itself launch others.
        m_task.run();
        {
            const MutexLock lock(m_books.lock);
            const int32_t count = --m_books.liveCount;
            m_books.taskNames.erase(threadId);
            QIM_LOGI("End detach thread %s threadTask(%s), now %d", threadId.c_str(), name(), count);
        }
        unregisterFromFramework();
    }

private:
    const char* name() const { return m_task.name.c_str(); }

    void registerWithFramework() {
        // With the gate closed the whole visit is skipped, and the task still runs, without
        // registration or a system name.
        m_books.framework.pass([this] {
            const pid_t kernelId = gettid();
            QIM_LOGI("pmp start add thread %lu", static_cast<unsigned long>(kernelId));
            crm::ICameraResourceManager::getInstance().addThread(kResourceGroup, kernelId);

            const std::string key = ThreadPool::filterThreadName(m_task.name);
            m_settings = ISingleton<ConfigProvider>::getInstance().getThreadSettings(key);
            if (m_settings) {
                QIM_LOGI("get setting, qos(%d) - priority(%d) - name(%s)", m_settings->qos,
                         m_settings->priority, name());
            }
            if (!m_task.name.empty()) {
                QIM_LOGD("caller(%s)", name());
                setSystemThreadName(m_task.name);
            }
            if (const auto registerThread = perfUtils::TamoPerfLoader::getInstance().registerThread) {
                registerThread(kernelId, "qim_thread", "all", key, "all", m_perfParams);
            }
        });
    }

    void unregisterFromFramework() {
        m_books.framework.pass([this] {
            if (const auto unregisterThread = perfUtils::TamoPerfLoader::getInstance().unregisterThread) {
                unregisterThread(gettid(), m_perfParams);
            }
        });
    }

    Bookkeeping& m_books = bookkeeping();
    ThreadPool::ThreadTask m_task;
    std::shared_ptr<ThreadSettings> m_settings;
    TOLB::ParamMap m_perfParams;
};

}  // namespace

ThreadPool::ThreadPool() {
    // What is built before the launcher is destroyed after it, when the gate is closed.
    crm::ICameraResourceManager::getInstance();
    ISingleton<ConfigProvider>::getInstance();
    perfUtils::TamoPerfLoader::getInstance();
}

ThreadPool::~ThreadPool() {
    Bookkeeping& books = bookkeeping();
    {
        const MutexLock lock(books.lock);
        books.stop = true;
    }
    // Waits only for framework visits under way, not for tasks. The flag is set first, so a thread
    // that gets its turn later returns before it registers.
    books.framework.close();
}

void ThreadPool::detach(ThreadTask task) {
    Bookkeeping& books = bookkeeping();
    QIM_LOGD("[%s] detach thread, now: %d", task.name.c_str(), books.liveCount.load());
    {
        const MutexLock lock(books.lock);
        if (books.stop) {
            std::abort();
        }
    }
    // The lock is free by now, so the launcher may stop in between; the thread's own check covers
    // that.
    detachThread(std::move(task));
}

void ThreadPool::detachThread(ThreadTask task) {
    std::thread(TaskThread(std::move(task))).detach();
}

std::string ThreadPool::filterThreadName(std::string name) {
    // An absent marker yields npos, the largest size_t, which never undercuts the name's length.
    // "Sat_NodeId(4)" becomes "Sat", while "Sat_NId(4)" keeps its underscore and becomes "Sat_".
    name.resize(std::min({name.find("_NodeId("), name.find("_CamId("), name.find("NId("), name.size()}));
    return name;
}

}  // namespace qim
