/*
 * Reads dropped requests out of the log and holds them against those that the test says went
 * unanswered. hear takes the request and node numbers from matching warnings, while owe and excuse
 * record the test's side. settle compares the two and reports differences as test failures, so it
 * belongs after the last call of the others. They all take m_lock, so log lines may arrive on
 * other threads meanwhile.
 */
#include "tests/stress/Teardowns.h"

#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

namespace qim::test {
namespace {

// "drop algoE(<node name>) [req:<id>][node:<node number>] unanswered at teardown", after the usual prefix.
constexpr std::string_view kDrop = "drop algoE(";
constexpr std::string_view kRequest = ") [req:";
constexpr std::string_view kNode = "][node:";
constexpr std::string_view kEnd = "] unanswered at teardown";

// The number that `text` starts with, which it then loses along with `after`.
std::optional<uint32_t> takeNumber(std::string_view& text, std::string_view after) {
    // For "57][node:1] unanswered at teardown" and kNode, this returns 57 and leaves "1]
    // unanswered at teardown". Without a leading digit, or with a number too large for 32 bits,
    // `text` stays as it was.
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    const std::string_view rest = text.substr(static_cast<size_t>(end - text.data()));
    if (error != std::errc() || !rest.starts_with(after)) {
        return std::nullopt;
    }
    text = rest.substr(after.size());
    return number;
}

}  // namespace

void Teardowns::hear(const host::LogLine& line) {
    std::string_view text = line.text;
    if (line.sink != MAIN_LOG || line.level != QIM_LOG_LEVEL_WARN || !text.ends_with(kEnd)) {
        return;
    }
    const size_t drop = text.find(kDrop);
    const size_t request = drop == std::string_view::npos ? drop : text.find(kRequest, drop);
    if (request == std::string_view::npos) {
        return;
    }
    text.remove_prefix(request + kRequest.size());
    const std::optional<uint32_t> requestId = takeNumber(text, kNode);
    const std::optional<uint32_t> node = requestId ? takeNumber(text, kEnd) : std::nullopt;
    // Empty only if kEnd came straight after the node number and closed the line.
    if (node && text.empty()) {
        const MutexLock lock(m_lock);
        EXPECT_TRUE(m_logged.emplace(*requestId, *node).second)
            << "request " << *requestId << " was logged as dropped twice";
    }
}

void Teardowns::owe(uint32_t requestId, uint32_t node, std::string description) {
    const MutexLock lock(m_lock);
    m_owed.emplace(requestId, Owed{node, std::move(description)});
}

void Teardowns::excuse(uint32_t requestId) {
    const MutexLock lock(m_lock);
    m_excused.insert(requestId);
}

size_t Teardowns::settle() {
    const MutexLock lock(m_lock);
    size_t unexcused = 0;
    for (const auto& [requestId, owed] : m_owed) {
        const auto logged = m_logged.find(requestId);
        // A drop logged on another node does not settle the debt.
        if (logged != m_logged.end() && logged->second == owed.node) {
            continue;
        }
        // Counts on past kMostReported, so a large loss gives 20 messages here and its full number
        // below.
        if (++unexcused <= kMostReported) {
            ADD_FAILURE() << owed.description << " was accepted and never answered, and no teardown logged it"
                          << (logged != m_logged.end() ? " on its node" : "");
        }
    }
    EXPECT_EQ(unexcused, 0U) << "accepted requests left without an answer";
    for (const auto& [requestId, node] : m_logged) {
        EXPECT_TRUE(m_owed.contains(requestId) || m_excused.contains(requestId))
            << "request " << requestId << " was logged as dropped at teardown on node " << node
            << ", but it was answered or refused";
    }
    // Excused requests that were logged count too.
    return m_logged.size();
}

}  // namespace qim::test
