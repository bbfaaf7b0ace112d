/*
 * Turns the log lines that arrive through the redirection hook into Line records and lets a test
 * query them. Whichever thread logs enters add, which parses the line and appends it to m_lines
 * under m_lock, then wakes the threads in waitFor. The queries either copy the list or search it
 * under the same lock. The log level and logContext are global state, saved when the object is
 * made and put back when it goes, so captures that overlap must end in reverse order.
 */
#include "tests/support/LogCapture.h"

#include <algorithm>

namespace qim::test {
namespace {

// Removes the text up to and including `delimiter`, and returns what stood before it.
std::string takeUntil(std::string_view& text, std::string_view delimiter) {
    const size_t end = text.find(delimiter);
    if (end == std::string_view::npos) {
        return {};
    }
    std::string taken(text.substr(0, end));
    text.remove_prefix(end + delimiter.size());
    return taken;
}

// "[ WARN] File.cpp:12 function() message"
LogCapture::Line parse(QIM_LOG_LEVEL level, std::string_view text) {
    // For the line above, this drops "[ WARN] ", then "File.cpp" is taken, "12 " is dropped,
    // "function" is taken and "message" is left. A delimiter that is not found removes nothing, so
    // a line of another shape keeps its remaining text in the message.
    takeUntil(text, "] ");
    std::string file = takeUntil(text, ":");
    takeUntil(text, " ");
    std::string function = takeUntil(text, "() ");
    return {level, std::move(file), std::move(function), std::string(text)};
}

bool mentions(const LogCapture::Line& line, std::string_view text) {
    return line.message.find(text) != std::string::npos;
}

}  // namespace

LogCapture::LogCapture(QIM_LOG_LEVEL level)
    : m_redirection(host::redirectLogs([this](const host::LogLine& line) { add(line); })) {
    // The default initialisers of m_wasLogging and m_previousLevel have run by now, so they hold
    // the values from before this call.
    host::setLogLevel(level);
}

LogCapture::~LogCapture() {
    g_logLv[MAIN_LOG] = m_previousLevel;
    logContext = m_wasLogging;
}

std::vector<LogCapture::Line> LogCapture::lines() const {
    const MutexLock lock(m_lock);
    return m_lines;
}

std::vector<std::string> LogCapture::messages() const {
    std::vector<std::string> found;
    // lines() returns a copy, so moving the messages out leaves m_lines untouched, and the lock is
    // not held here.
    for (Line& line : lines()) {
        found.push_back(std::move(line.message));
    }
    return found;
}

std::vector<std::string> LogCapture::messages(QIM_LOG_LEVEL level) const {
    std::vector<std::string> found;
    for (Line& line : lines()) {
        if (line.level == level) {
            found.push_back(std::move(line.message));
        }
    }
    return found;
}

size_t LogCapture::count(std::string_view text) const {
    const MutexLock lock(m_lock);
    return countLocked(text);
}

bool LogCapture::contains(QIM_LOG_LEVEL level, std::string_view text) const {
    const MutexLock lock(m_lock);
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const Line& line) { return line.level == level && mentions(line, text); });
}

bool LogCapture::waitFor(std::string_view text, size_t times) const {
    // Fixed once before the loop, so that unrelated lines, which also wake the wait, cannot
    // prolong it.
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    MutexLock lock(m_lock);
    while (countLocked(text) < times) {
        if (!m_added.waitUntil(lock, deadline)) {
            return false;
        }
    }
    return true;
}

void LogCapture::clear() {
    const MutexLock lock(m_lock);
    m_lines.clear();
}

void LogCapture::add(const host::LogLine& line) {
    // Lines for other sinks, and those without a level, are not recorded.
    if (line.sink == MAIN_LOG && line.level) {
        const MutexLock lock(m_lock);
        m_lines.push_back(parse(*line.level, line.text));
        m_added.notifyAll();
    }
}

size_t LogCapture::countLocked(std::string_view text) const {
    return static_cast<size_t>(std::count_if(m_lines.begin(), m_lines.end(),
                                             [&](const Line& line) { return mentions(line, text); }));
}

std::ostream& operator<<(std::ostream& out, const LogCapture::Line& line) {
    // Indexed by the numeric level, so 2 prints W; at() throws for a level above 5.
    constexpr std::string_view kLevelLetters = "FEWIDV";
    return out << kLevelLetters.at(line.level) << ' ' << line.file << ' ' << line.function << "() "
               << line.message;
}

std::ostream& operator<<(std::ostream& out, const LogCapture& log) {
    for (const LogCapture::Line& line : log.lines()) {
        out << '\n' << line;
    }
    return out;
}

}  // namespace qim::test
