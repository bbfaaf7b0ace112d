#include "host/ImageLocks.h"

#include <algorithm>
#include <atomic>

namespace qim::host {
namespace {

constexpr size_t kUsualHolderCount = 4;

constinit std::atomic<size_t> heldLocks = 0;
constinit std::atomic<size_t> unbalancedUnlocks = 0;

}  // namespace

size_t heldLockCount() {
    return heldLocks;
}

size_t unbalancedUnlockCount() {
    return unbalancedUnlocks;
}

ImageLocks::ImageLocks() {
    m_holders.reserve(kUsualHolderCount);
}

void ImageLocks::add(std::string_view user) {
    const MutexLock lock(m_lock);
    const auto found = findLocked(user);
    Holder& holder = found != m_holders.end() ? *found : m_holders.emplace_back(Holder{std::string(user)});
    ++holder.holds;
    heldLocks.fetch_add(1, std::memory_order_relaxed);
}

void ImageLocks::remove(std::string_view user) {
    const MutexLock lock(m_lock);
    if (const auto holder = findLocked(user); holder != m_holders.end()) {
        removeLocked(holder);
    } else {
        ++unbalancedUnlocks;
    }
}

void ImageLocks::removeAny() {
    const MutexLock lock(m_lock);
    if (!m_holders.empty()) {
        removeLocked(m_holders.begin());
    }
}

bool ImageLocks::isHeld() const {
    const MutexLock lock(m_lock);
    return !m_holders.empty();
}

std::vector<std::string> ImageLocks::holders() const {
    const MutexLock lock(m_lock);
    std::vector<std::string> users;
    for (const Holder& holder : m_holders) {
        users.insert(users.end(), holder.holds, holder.user);
    }
    return users;
}

ImageLocks::Holders::iterator ImageLocks::findLocked(std::string_view user) {
    return std::find_if(m_holders.begin(), m_holders.end(),
                        [&](const Holder& holder) { return holder.user == user; });
}

void ImageLocks::removeLocked(Holders::iterator holder) {
    if (--holder->holds == 0) {
        m_holders.erase(holder);
    }
    heldLocks.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace qim::host
