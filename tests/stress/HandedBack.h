#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "common/Mutex.h"
#include "host/HostImage.h"

namespace qim::test {

// The images that the framework has been handed back. Each is filled with a pattern that names its request:
// whoever writes to it later spoils the pattern, and whoever copies from it spreads the pattern. The most
// recent ones are kept alive, so that a late write is seen while the memory is still there, and checked when
// they are let go.
class HandedBack {
public:
    // How the request that handed an image back was answered.
    enum class Answer { EARLY_RELEASE, RESULT, FLUSH_WITH_ABORT, FLUSH_WITHOUT_ABORT };

    struct Origin {
        uint32_t requestId = 0;
        uint32_t cameraId = 0;
        uint32_t node = 0;
        std::string kind{};   // "supermoonRaw, 2 inputs"
        std::string place{};  // "input 0", "output 1"
        Answer answer = Answer::RESULT;
    };

    // What went wrong, counted apart by how the buffer that suffered was handed back: by a flush on a
    // capture node, which may or may not have sent the adapter an abort, by a flush on another node, or
    // otherwise.
    enum class Cause { FLUSH_WITHOUT_ABORT, FLUSH_WITH_ABORT, FLUSH_ELSEWHERE, OTHER, COUNT };
    struct Breaches {
        std::array<std::atomic<uint64_t>, static_cast<size_t>(Cause::COUNT)> writes{};
        std::array<std::atomic<uint64_t>, static_cast<size_t>(Cause::COUNT)> copies{};
    };

    // Fills the image with the pattern and keeps it, letting go of the oldest one kept.
    void take(const host::HostImagePtr& image, Origin origin);

    // Fails when the image, which has not been handed back, holds the pattern of one that has: somebody
    // read that one after it was handed back. `reader` names the image.
    void expectNoCopy(const host::HostImage& image, const std::string& reader);

    // Checks every kept image and lets it go. Only once nothing can write to them any more.
    void checkAll();

    const Breaches& breaches() const { return m_breaches; }

private:
    static constexpr size_t kKept = 2048;
    static constexpr size_t kUnitSize = 16;
    using Unit = std::array<uint8_t, kUnitSize>;

    struct Kept {
        host::HostImagePtr image;
        Origin origin;
        uint32_t serial;
        Unit unit;
    };

    // The serial of the kept image whose pattern an image holds, if any.
    static std::optional<uint32_t> patternIn(const host::HostImage& image);
    static Unit unitFor(uint32_t requestId, uint32_t serial);
    static Cause causeOf(const Origin& origin);
    void check(const Kept& kept);
    std::optional<Origin> find(uint32_t serial) const;

    Breaches m_breaches;

    mutable Mutex m_lock;
    std::deque<Kept> m_kept GUARDED_BY(m_lock);
    uint32_t m_nextSerial GUARDED_BY(m_lock) = 0;
};

}  // namespace qim::test
