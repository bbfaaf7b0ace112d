// Locks whose use clang's -Wthread-safety checks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>

#include "common/TryBriefly.h"

#ifdef __clang__
#define QIM_LOCK_ANNOTATION(x) __attribute__((x))
#else
#define QIM_LOCK_ANNOTATION(x)
#endif

#define CAPABILITY(kind) QIM_LOCK_ANNOTATION(capability(kind))
#define SCOPED_CAPABILITY QIM_LOCK_ANNOTATION(scoped_lockable)
#define GUARDED_BY(lock) QIM_LOCK_ANNOTATION(guarded_by(lock))
#define REQUIRES(...) QIM_LOCK_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) QIM_LOCK_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define EXCLUDES(...) QIM_LOCK_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) QIM_LOCK_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) QIM_LOCK_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) QIM_LOCK_ANNOTATION(release_capability(__VA_ARGS__))
#define ASSERT_CAPABILITY(lock) QIM_LOCK_ANNOTATION(assert_capability(lock))

namespace qim {

// Neither lock can be taken by hand: each is held by a scope.
class CAPABILITY("mutex") Mutex {
    friend class MutexLock;
    std::mutex m_mutex;
};

class CAPABILITY("mutex") SharedMutex {
    friend class ReaderLock;
    friend class WriterLock;
    std::shared_mutex m_mutex;
};

class SCOPED_CAPABILITY MutexLock {
public:
    explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : m_lock(mutex.m_mutex) {}

    // For a lock that two busy threads pass back and forth: sleeps only if it does not come free at once.
    struct Eagerly {};
    MutexLock(Mutex& mutex, Eagerly) ACQUIRE(mutex) : m_lock(mutex.m_mutex, std::defer_lock) {
        if (!tryBriefly([this] { return m_lock.try_lock(); })) {
            m_lock.lock();
        }
    }

    ~MutexLock() RELEASE() {}

private:
    friend class Condition;
    std::unique_lock<std::mutex> m_lock;
};

class SCOPED_CAPABILITY ReaderLock {
public:
    explicit ReaderLock(SharedMutex& mutex) ACQUIRE_SHARED(mutex) : m_lock(mutex.m_mutex) {}
    ~ReaderLock() RELEASE() {}

private:
    std::shared_lock<std::shared_mutex> m_lock;
};

class SCOPED_CAPABILITY WriterLock {
public:
    explicit WriterLock(SharedMutex& mutex) ACQUIRE(mutex) : m_lock(mutex.m_mutex) {}
    ~WriterLock() RELEASE() {}

private:
    std::lock_guard<std::shared_mutex> m_lock;
};

// Waits take no predicate, because the analysis cannot see that a lambda runs under the lock: loop.
class Condition {
public:
    void wait(MutexLock& lock) { m_condition.wait(lock.m_lock); }

    // False when the deadline has passed.
    bool waitUntil(MutexLock& lock, std::chrono::steady_clock::time_point deadline) {
        return m_condition.wait_until(lock.m_lock, deadline) == std::cv_status::no_timeout;
    }

    void notifyOne() { m_condition.notify_one(); }
    void notifyAll() { m_condition.notify_all(); }

private:
    std::condition_variable m_condition;
};

}  // namespace qim
