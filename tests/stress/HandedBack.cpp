/*
 * Finds buffers that are used after they were handed back. An image that is taken gets filled with
 * a repeated 16-byte unit and joins a bounded queue; when it leaves the queue, or at the final
 * check, any byte that differs is a late write. An image not yet handed back that begins with such
 * a unit is a late read, and the serial in the unit leads back to the source. m_lock guards the
 * queue and the serials, and is not held while an image is checked.
 */
#include "tests/stress/HandedBack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "config/GraphNodes.h"

namespace qim::test {
namespace {

constexpr std::array<uint8_t, 8> kMagic = {0xa5, 0x5a, 0xc3, 0x3c, 0x96, 0x69, 0x0f, 0xf0};
// A unit is the magic in bytes 0 to 7, the request's ID in 8 to 11 and the serial in 12 to 15,
// which fills kUnitSize exactly.
constexpr size_t kIdOffset = kMagic.size();
constexpr size_t kSerialOffset = kIdOffset + sizeof(uint32_t);

const char* wordsFor(HandedBack::Answer answer) {
    switch (answer) {
        case HandedBack::Answer::EARLY_RELEASE:
            return "released early";
        case HandedBack::Answer::RESULT:
            return "handed back by its result";
        case HandedBack::Answer::FLUSH_WITH_ABORT:
            return "handed back by a flush that sent an abort";
        case HandedBack::Answer::FLUSH_WITHOUT_ABORT:
            return "handed back by a flush that sent no abort";
    }
    return "";
}

std::string describeOrigin(const HandedBack::Origin& origin) {
    return "request " + std::to_string(origin.requestId) + "'s " + origin.place + " (" + origin.kind +
           ", camera " + std::to_string(origin.cameraId) + ", node " + std::to_string(origin.node) + ", " +
           wordsFor(origin.answer) + ")";
}

}  // namespace

void HandedBack::take(const host::HostImagePtr& image, Origin origin) {
    if (!image || image->bytes().empty()) {
        return;
    }
    std::optional<Kept> oldest;
    {
        const MutexLock lock(m_lock);
        const uint32_t serial = m_nextSerial++;
        const Unit unit = unitFor(origin.requestId, serial);
        const std::span<uint8_t> bytes = image->bytes();
        // The unit repeats to the end, and a last partial one is cut short: byte 20 holds unit[4].
        for (size_t index = 0; index < bytes.size(); ++index) {
            bytes[index] = unit[index % kUnitSize];
        }
        m_kept.push_back({image, std::move(origin), serial, unit});
        // The 2049th image pushes out the first.
        if (m_kept.size() > kKept) {
            oldest = std::move(m_kept.front());
            m_kept.pop_front();
        }
    }
    // Checked only after m_lock is released, because check() may call find(), which takes it
    // again.
    if (oldest) {
        check(*oldest);
    }
}

void HandedBack::expectNoCopy(const host::HostImage& image, const std::string& reader) {
    const std::optional<uint32_t> serial = patternIn(image);
    if (!serial) {
        return;
    }
    const std::optional<Origin> source = find(*serial);
    // A copy is counted under the buffer that was read, not under the reader. When the source has
    // left the queue, its origin is lost and the cause is OTHER.
    ++m_breaches.copies[static_cast<size_t>(source ? causeOf(*source) : Cause::OTHER)];
    ADD_FAILURE() << reader << " holds pixels of "
                  << (source ? describeOrigin(*source) : "a buffer that is no longer kept")
                  << ", read after they were handed back";
}

void HandedBack::checkAll() {
    std::deque<Kept> kept;
    {
        const MutexLock lock(m_lock);
        // The loop works on a copy because check() may take m_lock. Nothing may call take()
        // meanwhile, as clear() would drop that image unchecked.
        kept = m_kept;
    }
    // Each is checked while the others can still be found by their patterns.
    for (const Kept& each : kept) {
        check(each);
    }
    const MutexLock lock(m_lock);
    m_kept.clear();
}

std::optional<uint32_t> HandedBack::patternIn(const host::HostImage& image) {
    const std::span<const uint8_t> bytes = image.bytes();
    // Only the start of the image is looked at, so one shorter than 16 bytes never matches.
    if (bytes.size() < kUnitSize || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) {
        return std::nullopt;
    }
    uint32_t serial = 0;
    std::memcpy(&serial, &bytes[kSerialOffset], sizeof(serial));
    return serial;
}

HandedBack::Unit HandedBack::unitFor(uint32_t requestId, uint32_t serial) {
    Unit unit{};
    std::copy(kMagic.begin(), kMagic.end(), unit.begin());
    std::memcpy(&unit[kIdOffset], &requestId, sizeof(requestId));
    std::memcpy(&unit[kSerialOffset], &serial, sizeof(serial));
    return unit;
}

HandedBack::Cause HandedBack::causeOf(const Origin& origin) {
    const bool isFlush =
        origin.answer == Answer::FLUSH_WITHOUT_ABORT || origin.answer == Answer::FLUSH_WITH_ABORT;
    if (!isFlush) {
        return Cause::OTHER;
    }
    // A flush on JPGPACK_NODE is FLUSH_ELSEWHERE whether it sent an abort or not.
    if (origin.node != RAWPROC_NODE && origin.node != YUVPROC_NODE) {
        return Cause::FLUSH_ELSEWHERE;
    }
    return origin.answer == Answer::FLUSH_WITH_ABORT ? Cause::FLUSH_WITH_ABORT : Cause::FLUSH_WITHOUT_ABORT;
}

void HandedBack::check(const Kept& kept) {
    const std::span<const uint8_t> bytes = kept.image->bytes();
    size_t index = 0;
    while (index < bytes.size() && bytes[index] == kept.unit[index % kUnitSize]) {
        ++index;
    }
    if (index == bytes.size()) {
        return;
    }
    ++m_breaches.writes[static_cast<size_t>(causeOf(kept.origin))];
    // If the writer copied a whole kept image over this one, its start now names that source.
    const std::optional<uint32_t> serial = patternIn(*kept.image);
    const std::optional<Origin> source = serial ? find(*serial) : std::nullopt;
    ADD_FAILURE() << describeOrigin(kept.origin) << " was written after it was handed back, from byte "
                  << index << " of " << bytes.size()
                  << (source ? ", with pixels of " + describeOrigin(*source) : std::string());
}

std::optional<HandedBack::Origin> HandedBack::find(uint32_t serial) const {
    const MutexLock lock(m_lock);
    const auto kept =
        std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& each) { return each.serial == serial; });
    // Returns a copy of the origin, which stays valid once the lock is gone and the entry is
    // dropped.
    return kept != m_kept.end() ? std::optional(kept->origin) : std::nullopt;
}

}  // namespace qim::test
