#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/ISingleton.h"
#include "common/Mutex.h"
#include "platform/Export.h"

namespace qim {

// The kinds of timer. Any number below 1000 is one; these are the kinds that the library uses.
enum QIMTIMER_TYPE : uint32_t {
    QIMTIMER_FLUSH_WATCHDOG = 35,
    QIMTIMER_UNINIT_WATCHDOG = 36,
};

// The watchdog service: one thread that runs the callback of each timer that is not stopped in time.
// A timer is known by its type, its request id and its stage (0 to 99). Usable from any thread but its own.
//
// Lock order: the timer lock, then the start lock or the temporary-id lock.
class QIM_EXPORT QimTimerThread {
public:
    // Given to startTimer in place of a request id, it asks for a temporary one.
    static constexpr long kTemporaryRequestId = -1;
    // What startTimer returns when it refuses.
    static constexpr long kNotStarted = -1;

    QimTimerThread();
    // Drops the running timers without calling them.
    virtual ~QimTimerThread();

    QimTimerThread(const QimTimerThread&) = delete;
    QimTimerThread& operator=(const QimTimerThread&) = delete;

    // Starts a timer of `timeVal` milliseconds and returns the request id to stop it with.
    //
    // An accumulative timer queues behind the others of its type and stage: it runs for their time as well
    // as its own, and gives up their share as they go. The callback is run and destroyed under the timer
    // lock, so it must neither start nor stop a timer, nor call exit().
    long startTimer(long timeVal, const std::function<void()>& callback, QIMTIMER_TYPE type, long requestId,
                    int stage, bool accumulate, bool profile, bool highPriority) EXCLUDES(m_timerLock);

    // Once this returns, the timer's callback is not running and never will. Does nothing when there is
    // no such timer.
    void stopTimer(QIMTIMER_TYPE type, long requestId, int stage, uint32_t profileValue, bool profile)
        EXCLUDES(m_timerLock);

    // Which timers may start. 0: only types without a level; 1: the watchdogs too; 2: all;
    // 3 and more: as 2 for a start with high priority, and as 1 for any other.
    void setPriority(uint32_t priority);

private:
    friend class ISingleton<QimTimerThread>;
    // The profile table has no reader but a debugger and the tests.
    friend class TimerProfileReader;

    enum class State : uint32_t { Idle = 0, Timing = 2, NotRunning = 15 };

    struct Timer {
        int64_t id = 0;
        int64_t timeVal = 0;
        std::optional<int64_t> accumulatedVal;  // Of an accumulative timer only.
        uint32_t startTime = 0;                 // The low 32 bits of the clock.
        std::function<void()> callback;
    };
    // By deadline; equal deadlines stay in the order of their starts. All times are in milliseconds.
    using TimerMap = std::multimap<int64_t, Timer>;

    struct ProfileRecord {
        bool processed = false;  // The timer was stopped with the profile flag.
        QIMTIMER_TYPE type{};
        int64_t elapsed = 0;
        int64_t value = 0;
    };

    void kickTimerThread();
    void shutDown() EXCLUDES(m_timerLock);
    bool waitForStart() EXCLUDES(m_startLock);
    void reportStart() EXCLUDES(m_startLock);
    bool waitForWorkLocked(MutexLock& lock) REQUIRES(m_timerLock);
    bool waitForExpiryLocked(MutexLock& lock) REQUIRES(m_timerLock);
    void expireLocked(const Timer& timer) REQUIRES(m_timerLock);
    void kickLocked() REQUIRES(m_timerLock);

    bool mayStart(QIMTIMER_TYPE type, bool highPriority) const;
    TimerMap::iterator findTimerLocked(int64_t timerId) REQUIRES(m_timerLock);
    void removeTimerMapLocked(int64_t timerId) REQUIRES(m_timerLock);
    void updateTimerTypeInflightLocked(QIMTIMER_TYPE type, int stage) REQUIRES(m_timerLock);
    void removeTimerTypeInflightLocked(QIMTIMER_TYPE type, int stage) REQUIRES(m_timerLock);

    long getInfligntTimeValByType(QIMTIMER_TYPE type, int stage) const REQUIRES(m_timerLock);
    void reduceTimeValByType(int64_t removedId, int64_t timeVal) REQUIRES(m_timerLock);

    long getNotUsedTempTimerReqId() EXCLUDES(m_tempIdLock);
    void removeUsedTempTimerReqId(long requestId) EXCLUDES(m_tempIdLock);

    void startProfile(QIMTIMER_TYPE type, long requestId, int stage, bool profile) REQUIRES(m_timerLock);
    void stopProfile(QIMTIMER_TYPE type, long requestId, int stage, uint32_t profileValue, bool profile)
        REQUIRES(m_timerLock);

    const bool m_logEnabled;
    std::atomic<State> m_state = State::NotRunning;  // Written by the timer thread, under the timer lock.
    std::atomic<uint32_t> m_priority = 0;

    Mutex m_startLock;
    Condition m_startCondition;

    Mutex m_timerLock;
    Condition m_timerCondition;
    bool m_stop GUARDED_BY(m_timerLock) = false;
    bool m_kick GUARDED_BY(m_timerLock) = false;  // The timers have changed since the thread last looked.
    int64_t m_awaitedDeadline GUARDED_BY(m_timerLock) = 0;
    TimerMap m_idTimerMap GUARDED_BY(m_timerLock);
    std::unordered_map<int64_t, uint32_t> m_inflightCounts GUARDED_BY(m_timerLock);  // By type and stage.
    std::map<int64_t, ProfileRecord> m_profiles GUARDED_BY(m_timerLock);             // By timer id.
    ProfileRecord m_lastType0Profile GUARDED_BY(m_timerLock);

    Mutex m_tempIdLock;
    std::vector<long> m_tempIds GUARDED_BY(m_tempIdLock);

    std::thread m_thread;
};

// The process's service. At exit its thread ends and its timers are dropped, but the object stays, so that
// an entrance that is destroyed later still is refused its watchdog instead of touching freed memory.
template <>
QIM_EXPORT QimTimerThread& ISingleton<QimTimerThread>::getInstance();

}  // namespace qim
