/*
 * Runs timers on one thread, which sleeps until the earliest deadline in m_idTimerMap and then
 * calls that timer's callback. startTimer() and stopTimer() change the map and wake the thread if
 * it would otherwise notice too late. m_timerLock guards the timers, counts and profiles; where
 * m_startLock or m_tempIdLock nests with it, m_timerLock is taken first. Callbacks run with
 * m_timerLock held, so they must not start or stop timers. Accumulating timers of one type and
 * stage form a queue: a new one runs for its own time on top of the last one's, and is shortened
 * when one ahead of it goes.
 */
#include "common/TimeoutHandler.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "common/Log.h"
#include "platform/Properties.h"

// The debug and verbose lines have a switch of their own.
#define TIMER_LOGD(...) (m_logEnabled ? QIM_LOGD(__VA_ARGS__) : void())
#define TIMER_LOGV(...) (m_logEnabled ? QIM_LOGV(__VA_ARGS__) : void())

namespace qim {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kStartTimeout{50};
// Request ids from here up are given to timers started with kTemporaryRequestId and are released
// when the timer goes, so ordinary request ids must stay below.
constexpr long kFirstTemporaryId = 0xffffffff;
constexpr size_t kMaxProfileRecords = 64;

// A request id that lies further than this below another has wrapped around, and is the later one.
constexpr int64_t kRequestIdWindow = 20000;

// A timer starts when the priority reaches the level of its type.
enum Level : uint32_t { kLevelAlways, kLevelWatchdog, kLevelDetail };
// Lies above the levels: leaves the choice to the highPriority argument of each start.
constexpr uint32_t kPriorityPerStart = 3;

// Types 0 to 31 are details. Type 33 belongs with those above QIMTIMER_UNINIT_WATCHDOG, which no
// priority holds back; the rest are watchdogs.
constexpr Level levelOf(uint32_t type) {
    constexpr uint32_t kLastDetailType = 31;
    constexpr uint32_t kUnlistedType = 33;
    if (type <= kLastDetailType) {
        return kLevelDetail;
    }
    return type <= QIMTIMER_UNINIT_WATCHDOG && type != kUnlistedType ? kLevelWatchdog : kLevelAlways;
}

// In decimal a timer id reads: the request id, two digits of stage, three digits of type.
constexpr int64_t kStageUnit = 1000;
// The digits stay apart only while a type is below 1000 and a stage below 100, neither negative.
constexpr int64_t kRequestUnit = 100000;

constexpr int64_t typeAndStageKey(QIMTIMER_TYPE type, int stage) {
    return stage * kStageUnit + type;
}
// Type 33 of request 7 at stage 2 gives 702033, from which the functions below recover 33, 2 and
// 7.
constexpr int64_t makeTimerId(QIMTIMER_TYPE type, long requestId, int stage) {
    return requestId * kRequestUnit + typeAndStageKey(type, stage);
}
constexpr QIMTIMER_TYPE typeOf(int64_t timerId) {
    return static_cast<QIMTIMER_TYPE>(timerId % kStageUnit);
}
constexpr int stageOf(int64_t timerId) {
    return static_cast<int>(timerId % kRequestUnit / kStageUnit);
}
constexpr long requestIdOf(int64_t timerId) {
    return timerId / kRequestUnit;
}

constexpr bool hasTypeAndStage(int64_t timerId, QIMTIMER_TYPE type, int stage) {
    return typeOf(timerId) == type && stageOf(timerId) == stage;
}

constexpr bool isQueuedBehind(int64_t timerId, int64_t otherId) {
    if (timerId == otherId || !hasTypeAndStage(timerId, typeOf(otherId), stageOf(otherId))) {
        return false;
    }
    // With type and stage equal, timer ids compare as their request ids do. Request 8 is behind 5
    // (distance 3), and 5 is behind 30000 (distance -29995, wrapped), but 30000 is not behind 5.
    const int64_t distance = requestIdOf(timerId) - requestIdOf(otherId);
    return timerId > otherId ? distance < kRequestIdWindow : distance < -kRequestIdWindow;
}

int64_t nowMs() {
    return std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count();
}

// The difference is taken in 32 bits too, so that it is right however often the clock has passed 2^32 ms.
int64_t elapsedSince(uint32_t startTime) {
    return static_cast<uint32_t>(nowMs()) - startTime;
}

}  // namespace

template <>
QimTimerThread& ISingleton<QimTimerThread>::getInstance() {
    // The object is never deleted. At exit only shutDown() runs, after which calls still find a
    // live object that refuses to start timers.
    static QimTimerThread* const instance = [] {
        auto service = std::make_unique<QimTimerThread>();
        std::atexit([] { getInstance().shutDown(); });
        return service.release();
    }();
    return *instance;
}

// The thread

QimTimerThread::QimTimerThread() : m_logEnabled(property_get_bool("vendor.debug.qim.log.timer", true)) {
    TIMER_LOGD("Timer constructor");
    setPriority(property_get_int32("vendor.debug.qim.timer.priority", kPriorityPerStart));
    kickTimerThread();
    // startTimer() refuses while the state is NotRunning, so the first caller should find the
    // thread up. After a timeout the object is kept, and starts are refused until the thread
    // arrives.
    if (!waitForStart()) {
        QIM_LOGW("Timeout occurred: 50ms");
    }
}

QimTimerThread::~QimTimerThread() {
    shutDown();
}

// May run only once for an object, as a second join would throw. Timers still waiting are dropped
// without their callbacks.
void QimTimerThread::shutDown() {
    {
        const MutexLock lock(m_timerLock);
        m_stop = true;
        m_timerCondition.notifyAll();
    }
    // The lock must be free here: the thread needs it to wake up and leave.
    m_thread.join();

    // Only now is every start refused, so nothing can be added behind our back.
    const MutexLock lock(m_timerLock);
    m_idTimerMap.clear();
    m_inflightCounts.clear();
    m_profiles.clear();
    const MutexLock tempIdLock(m_tempIdLock);
    m_tempIds.clear();
}

void QimTimerThread::kickTimerThread() {
    m_thread = std::thread([this] {
        MutexLock lock(m_timerLock);
        m_state = State::Idle;
        reportStart();
        // The lock is given up only inside the waits. After the last timer expires the state is
        // still Timing, so the next round does not sleep but finds the map empty and turns Idle;
        // the round after that sleeps.
        while (waitForWorkLocked(lock)) {
            if (m_idTimerMap.empty()) {
                TIMER_LOGD("m_idTimerMap is empty, back to pending state");
                m_state = State::Idle;
            } else if (waitForExpiryLocked(lock)) {
                const Timer& timer = m_idTimerMap.begin()->second;
                if (timer.accumulatedVal) {
                    TIMER_LOGD("timer_val is accumlative val");
                } else {
                    TIMER_LOGD("timer_val is the orig val");
                }
                QIM_LOGE("Timer:%lld, Timer Timeout!!!!! TimeOutCallBack will trigger, timer_val: %lld",
                         asLld(timer.id), asLld(timer.accumulatedVal.value_or(timer.timeVal)));
                expireLocked(timer);
            }
        }
        m_state = State::NotRunning;
        TIMER_LOGD("Timer deconstructor");
    });
}

bool QimTimerThread::waitForStart() {
    const auto deadline = Clock::now() + kStartTimeout;
    MutexLock lock(m_startLock);
    while (m_state == State::NotRunning && m_startCondition.waitUntil(lock, deadline)) {
    }
    return m_state != State::NotRunning;
}

// The lock keeps the notification from falling between the constructor's look at the state and its wait.
void QimTimerThread::reportStart() {
    const MutexLock lock(m_startLock);
    m_startCondition.notifyOne();
}

// Sleeps while the thread is idle. False when it is to end.
bool QimTimerThread::waitForWorkLocked(MutexLock& lock) {
    if (m_state == State::Idle) {
        // No kick is lost: the lock has been held since the state became Idle with an empty map.
        m_kick = false;
        while (!m_stop && !m_kick) {
            m_timerCondition.wait(lock);
        }
    }
    return !m_stop;
}

// True when the earliest timer has run out; false when a change or the end came first.
bool QimTimerThread::waitForExpiryLocked(MutexLock& lock) {
    m_state = State::Timing;
    m_kick = false;
    m_awaitedDeadline = m_idTimerMap.begin()->first;
    const milliseconds remaining(m_awaitedDeadline - nowMs());
    if (remaining.count() < 0) {
        return true;
    }
    const auto deadline = Clock::now() + remaining;
    while (!m_stop && !m_kick && m_timerCondition.waitUntil(lock, deadline)) {
    }
    if (m_idTimerMap.empty()) {
        m_state = State::Idle;
    }
    // A removal by stopTimer() sets m_kick, so true also means that the map is not empty, which
    // the caller relies on when it takes the first entry.
    return !m_stop && !m_kick;
}

void QimTimerThread::expireLocked(const Timer& timer) {
    // Copied because the removal destroys the timer that the reference names.
    const int64_t timerId = timer.id;
    if (timer.callback) {
        timer.callback();
    }
    removeTimerMapLocked(timerId);
    if (requestIdOf(timerId) >= kFirstTemporaryId) {
        removeUsedTempTimerReqId(requestIdOf(timerId));
    }
}

// A thread that will wake in time by itself sees the change then. So a flush, which starts and stops a
// watchdog for each request, does not wake it for each.
void QimTimerThread::kickLocked() {
    // Set even when no wake-up is sent: at its old deadline the thread then looks at the map
    // afresh instead of expiring the first timer.
    m_kick = true;
    // While the thread waits for 5000, a new deadline of 7000 needs no wake-up but 4000 does; an
    // idle thread is woken whenever the map holds a timer.
    const bool wakesInTime =
        m_idTimerMap.empty() || (m_state == State::Timing && nowMs() < m_awaitedDeadline &&
                                 m_awaitedDeadline <= m_idTimerMap.begin()->first);
    if (!wakesInTime) {
        m_timerCondition.notifyOne();
    }
}

// Starting and stopping

void QimTimerThread::setPriority(uint32_t priority) {
    m_priority = std::min(priority, kPriorityPerStart);
}

bool QimTimerThread::mayStart(QIMTIMER_TYPE type, bool highPriority) const {
    uint32_t priority = m_priority;
    // At 3, a high-priority start gets level 2 and passes for every type; others get 1, which
    // leaves out types 0 to 31. A lower, fixed priority ignores the flag.
    if (priority == kPriorityPerStart) {
        priority = highPriority ? kLevelDetail : kLevelWatchdog;
    }
    return priority >= levelOf(type);
}

// Returns the request id in use, which the caller of a temporary timer needs for stopTimer(), or
// kNotStarted.
long QimTimerThread::startTimer(long timeVal, const std::function<void()>& callback, QIMTIMER_TYPE type,
                                long requestId, int stage, bool accumulate, bool profile, bool highPriority) {
    const MutexLock lock(m_timerLock);
    if (!mayStart(type, highPriority)) {
        return kNotStarted;
    }
    if (m_state == State::NotRunning) {
        QIM_LOGW("timer thread isn't running");
        return kNotStarted;
    }
    if (timeVal == 0) {
        QIM_LOGW("Give 0 timeVal, something wrong?");
        return kNotStarted;
    }
    // Comes after the checks above, so that their refusals leave no temporary id taken.
    if (requestId == kTemporaryRequestId) {
        requestId = getNotUsedTempTimerReqId();
    }
    const int64_t timerId = makeTimerId(type, requestId, stage);
    if (findTimerLocked(timerId) != m_idTimerMap.end()) {
        QIM_LOGE("there is timer with same REQ Id: %lld running", asLld(timerId));
        return kNotStarted;
    }

    const int64_t now = nowMs();
    // Read before the new timer enters the map, or it would find itself. If 100 ms timers for
    // requests 1, 2 and 3 start together with `accumulate` set, they run for 100, 200 and 300 ms.
    const int64_t runningVal = timeVal + (accumulate ? getInfligntTimeValByType(type, stage) : 0);
    updateTimerTypeInflightLocked(type, stage);
    m_idTimerMap.emplace(now + runningVal,
                         Timer{.id = timerId,
                               .timeVal = timeVal,
                               .accumulatedVal = accumulate ? std::optional(runningVal) : std::nullopt,
                               .startTime = static_cast<uint32_t>(now),
                               .callback = callback});
    startProfile(type, requestId, stage, profile);
    TIMER_LOGD("type:%d, req:%lld, id:%lld, timer:%lld, orig_val:%lld start cmd received, nowtime:%lld",
               asInt(type), asLld(requestId), asLld(timerId), asLld(runningVal), asLld(timeVal), asLld(now));
    kickLocked();
    return requestId;
}

void QimTimerThread::stopTimer(QIMTIMER_TYPE type, long requestId, int stage, uint32_t profileValue,
                               bool profile) {
    const MutexLock lock(m_timerLock);
    if (m_state == State::NotRunning) {
        QIM_LOGW("timer thread isn't running");
        return;
    }
    const int64_t timerId = makeTimerId(type, requestId, stage);
    if (findTimerLocked(timerId) == m_idTimerMap.end()) {
        return;
    }
    // Must precede the removal, since the elapsed time is taken from the timer's entry.
    stopProfile(type, requestId, stage, profileValue, profile);
    removeTimerMapLocked(timerId);
    if (requestId >= kFirstTemporaryId) {
        removeUsedTempTimerReqId(requestId);
    }
    TIMER_LOGD("type:%d, req:%lld, id:%lld stop cmd received", asInt(type), asLld(requestId), asLld(timerId));
    kickLocked();
}

// Only a handful of timers run at a time, so a walk is cheaper than keeping an index.
QimTimerThread::TimerMap::iterator QimTimerThread::findTimerLocked(int64_t timerId) {
    return std::find_if(m_idTimerMap.begin(), m_idTimerMap.end(),
                        [timerId](const auto& entry) { return entry.second.id == timerId; });
}

void QimTimerThread::removeTimerMapLocked(int64_t timerId) {
    removeTimerTypeInflightLocked(typeOf(timerId), stageOf(timerId));
    const auto entry = findTimerLocked(timerId);
    if (entry == m_idTimerMap.end()) {
        QIM_LOGW("Cannot find relate id:%lld in map, something wrong?", asLld(timerId));
        return;
    }
    if (entry->second.accumulatedVal) {
        // The removed timer is still in the map, but it is not queued behind itself, so `entry`
        // stays valid for the erase below.
        reduceTimeValByType(timerId, entry->second.timeVal);
    }
    m_idTimerMap.erase(entry);
    TIMER_LOGD("req:%lld, remove, m_idTimerMap.size():%d", asLld(timerId), asInt(m_idTimerMap.size()));
}

void QimTimerThread::updateTimerTypeInflightLocked(QIMTIMER_TYPE type, int stage) {
    ++m_inflightCounts[typeAndStageKey(type, stage)];
}

void QimTimerThread::removeTimerTypeInflightLocked(QIMTIMER_TYPE type, int stage) {
    const int64_t key = typeAndStageKey(type, stage);
    const auto count = m_inflightCounts.find(key);
    if (count == m_inflightCounts.end() || count->second == 0) {
        QIM_LOGW("Cannot find relate timerType(%lld) in map, something wrong?", asLld(key));
        return;
    }
    --count->second;
}

// Accumulation. A plain timer of the same type and stage takes no part in it.

long QimTimerThread::getInfligntTimeValByType(QIMTIMER_TYPE type, int stage) const {
    // Goes backwards from the latest deadline, so the first match is the end of the queue. With
    // none, 0 lets the new timer run for its own time alone.
    for (auto entry = m_idTimerMap.rbegin(); entry != m_idTimerMap.rend(); ++entry) {
        const Timer& timer = entry->second;
        if (timer.accumulatedVal && hasTypeAndStage(timer.id, type, stage)) {
            TIMER_LOGD("id:%lld accum:%lld", asLld(timer.id), asLld(*timer.accumulatedVal));
            return *timer.accumulatedVal;
        }
    }
    return 0;
}

// The timers behind the removed one give up its share, and count what is left from now.
void QimTimerThread::reduceTimeValByType(int64_t removedId, int64_t timeVal) {
    const int64_t now = nowMs();
    // Kept apart until the walk is over: put back at once, an entry could be met again and
    // shortened twice.
    TimerMap shortened;
    for (auto next = m_idTimerMap.begin(); next != m_idTimerMap.end();) {
        const auto entry = next++;
        Timer& timer = entry->second;
        if (timer.accumulatedVal && isQueuedBehind(timer.id, removedId)) {
            *timer.accumulatedVal -= timeVal;
            // With accumulated times of 100, 200 and 300 ms, stopping the first after 30 ms leaves
            // 100 and 200, so the others end at 130 and 230 ms instead of 200 and 300.
            const int64_t deadline = now + *timer.accumulatedVal;
            shortened.emplace(deadline, std::move(timer));
            m_idTimerMap.erase(entry);
        }
    }
    m_idTimerMap.merge(shortened);
}

// Temporary request ids

long QimTimerThread::getNotUsedTempTimerReqId() {
    const MutexLock lock(m_tempIdLock);
    long requestId = kFirstTemporaryId;
    while (std::ranges::find(m_tempIds, requestId) != m_tempIds.end()) {
        ++requestId;
    }
    m_tempIds.push_back(requestId);
    return requestId;
}

void QimTimerThread::removeUsedTempTimerReqId(long requestId) {
    const MutexLock lock(m_tempIdLock);
    if (std::erase(m_tempIds, requestId) == 0) {
        QIM_LOGW("Cannot find relate id:%lld in map, something wrong?", asLld(requestId));
    }
}

// Profiling

void QimTimerThread::startProfile(QIMTIMER_TYPE type, long requestId, int stage, bool profile) {
    if (!profile) {
        return;
    }
    if (m_profiles.size() >= kMaxProfileRecords) {
        // Makes room by dropping the first record along with those after it that share its request
        // id. Records outlive their timers, so without this they would pile up.
        auto record = m_profiles.begin();
        const long oldestRequestId = requestIdOf(record->first);
        while (record != m_profiles.end() && requestIdOf(record->first) == oldestRequestId) {
            // A timer that expired did not go through stopProfile(), so its record is still
            // unprocessed here.
            if (!record->second.processed) {
                QIM_LOGW("erase item is not processed, maybe occur some error?");
            }
            record = m_profiles.erase(record);
        }
    }
    m_profiles[makeTimerId(type, requestId, stage)] = {.type = type};
    TIMER_LOGV("insert timerReq %ld timerType %ld", requestId, static_cast<long>(type));
}

void QimTimerThread::stopProfile(QIMTIMER_TYPE type, long requestId, int stage, uint32_t profileValue,
                                 bool profile) {
    if (!profile) {
        return;
    }
    const int64_t timerId = makeTimerId(type, requestId, stage);
    const auto timer = findTimerLocked(timerId);
    const auto entry = m_profiles.find(timerId);
    // A missing record can mean that the start did not ask for profiling, or that the record was
    // dropped to make room.
    if (timer == m_idTimerMap.end() || entry == m_profiles.end()) {
        QIM_LOGW("can't find request/stage(%d/%d) in record table, maybe occur some error?", asInt(requestId),
                 stage);
        return;
    }
    ProfileRecord& record = entry->second;
    record.processed = true;
    record.elapsed = elapsedSince(timer->second.startTime);
    record.value = profileValue;
    if (record.type == QIMTIMER_TYPE{0}) {
        m_lastType0Profile = record;
    }
}

}  // namespace qim
