#pragma once

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/Mutex.h"
#include "host/Logging.h"

namespace qim::test {

// For waits that end at once unless something is broken.
inline constexpr std::chrono::seconds kDeadline{30};

// Collects, while it lives, what any thread writes to the main log at `level` or a more severe one.
// Every `text` below is looked for within a line's message.
class LogCapture {
public:
    struct Line {
        QIM_LOG_LEVEL level = QIM_LOG_LEVEL_FATAL;
        std::string file;
        std::string function;
        std::string message;  // Without the prefix.
    };

    explicit LogCapture(QIM_LOG_LEVEL level = QIM_LOG_LEVEL_VERB);
    ~LogCapture();

    std::vector<Line> lines() const;
    std::vector<std::string> messages() const;
    std::vector<std::string> messages(QIM_LOG_LEVEL level) const;  // Of exactly this level.

    size_t count(std::string_view text) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    bool contains(QIM_LOG_LEVEL level, std::string_view text) const;

    // False when fewer than `times` such lines have come by the deadline. Earlier lines count.
    [[nodiscard]] bool waitFor(std::string_view text, size_t times = 1) const;

    void clear();

private:
    void add(const host::LogLine& line);
    size_t countLocked(std::string_view text) const REQUIRES(m_lock);

    const bool m_wasLogging = logContext;
    const uint32_t m_previousLevel = g_logLv[MAIN_LOG];

    mutable Mutex m_lock;
    mutable Condition m_added;
    std::vector<Line> m_lines GUARDED_BY(m_lock);

    const host::HookScope m_redirection;  // Last, so that no line arrives before or after the rest exists.
};

std::ostream& operator<<(std::ostream& out, const LogCapture::Line& line);

// EXPECT_TRUE(log.contains("...")) << log;
std::ostream& operator<<(std::ostream& out, const LogCapture& log);

}  // namespace qim::test
