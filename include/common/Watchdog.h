#pragma once

#include <functional>

#include "common/ISingleton.h"
#include "common/TimeoutHandler.h"

namespace qim {

// Runs `onExpiry` on the timeout thread if its scope lasts too long.
class Watchdog {
public:
    static constexpr int kTimeoutMs = 30000;

    Watchdog(QIMTIMER_TYPE type, long requestId, const std::function<void()>& onExpiry)
        : m_type(type),
          m_requestId(
              timers().startTimer(kTimeoutMs, onExpiry, type, requestId, kStage, false, false, false)) {}

    ~Watchdog() {
        // A start is refused when another entrance runs a timer of the same id, which is not ours to stop.
        if (m_requestId != QimTimerThread::kNotStarted) {
            timers().stopTimer(m_type, m_requestId, kStage, 0, false);
        }
    }

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    static constexpr int kStage = 99;

    static QimTimerThread& timers() { return ISingleton<QimTimerThread>::getInstance(); }

    const QIMTIMER_TYPE m_type;
    const long m_requestId;
};

}  // namespace qim
