// How the host program listens in on the host layer.
#pragma once

#include <functional>
#include <utility>

#include "common/Mutex.h"

namespace qim::host {

// Keeps a callback installed. Its end waits for the calls under way and brings the previous callback
// back, so scopes must nest, and a callback must not install or remove one of its own kind.
class [[nodiscard]] HookScope {
public:
    explicit HookScope(std::function<void()> undo) : m_undo(std::move(undo)) {}
    HookScope(HookScope&& other) noexcept : m_undo(std::exchange(other.m_undo, nullptr)) {}

    ~HookScope() {
        if (m_undo) {
            m_undo();
        }
    }

private:
    std::function<void()> m_undo;
};

// The place for one callback. It runs on its callers' threads, on several at once.
template <typename Callback>
class Hook {
public:
    HookScope install(Callback callback) {
        return HookScope([this, previous = exchange(std::move(callback))] { exchange(previous); });
    }

    // False when no callback is installed.
    template <typename... Args>
    bool call(const Args&... args) const {
        const ReaderLock lock(m_lock);
        if (m_callback) {
            m_callback(args...);
        }
        return m_callback != nullptr;
    }

private:
    Callback exchange(Callback callback) {
        const WriterLock lock(m_lock);
        return std::exchange(m_callback, std::move(callback));
    }

    mutable SharedMutex m_lock;
    Callback m_callback GUARDED_BY(m_lock);
};

}  // namespace qim::host
