#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/Mutex.h"
#include "platform/Export.h"

namespace qim::host {

// Of all images together. A hold that its image took to the grave still counts.
QIM_EXPORT size_t heldLockCount();

// Unlocks, with the flag clear, by a user who held no lock.
QIM_EXPORT size_t unbalancedUnlockCount();

// Who holds one image locked.
class ImageLocks {
public:
    ImageLocks();

    void add(std::string_view user);
    void remove(std::string_view user);

    // Takes from the user who has held longest, so never from a brief one who came in between.
    void removeAny();

    bool isHeld() const;

    // One name for each hold.
    std::vector<std::string> holders() const;

private:
    struct Holder {
        std::string user;
        size_t holds = 0;
    };
    using Holders = std::vector<Holder>;

    Holders::iterator findLocked(std::string_view user) REQUIRES(m_lock);
    void removeLocked(Holders::iterator holder) REQUIRES(m_lock);

    mutable Mutex m_lock;
    Holders m_holders GUARDED_BY(m_lock);
};

}  // namespace qim::host
