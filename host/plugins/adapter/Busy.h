#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algo/dak/DakInterface.h"
#include "common/Mutex.h"

namespace qim::adapter {

// The images that the adapter may still read or write: those that each job it has taken names, from its
// submit call until its final result, its release of an input, an accepted flush or abort of its client, or
// the client's end.
//
// Images are known by their fds, and an fd may name another image once the framework has let the first go,
// so each is also known by its file. Kept only while somebody watches, for that costs a call per image.
class Busy {
public:
    void watch(bool isWatching) { m_isWatching = isWatching; }

    void take(const QIMRequestInterface& job) EXCLUDES(m_lock);
    // Outputs that the job has asked the library for.
    void add(const QIMRequestInterface& job, const std::vector<DAKFrameBuffer>& frames) EXCLUDES(m_lock);
    // A result on its way to the library.
    void note(const QIMRequestInterface& job, const QIMResultInterface& result) EXCLUDES(m_lock);
    void letGoOfClient(const void* context) EXCLUDES(m_lock);
    // It was refused after all.
    void letGo(const QIMRequestInterface& job) EXCLUDES(m_lock);

    bool isWorkingOn(int32_t fd) const EXCLUDES(m_lock);

private:
    struct Image {
        int32_t fd;
        uint64_t device;
        uint64_t inode;
        bool operator==(const Image&) const = default;
    };

    struct Taken {
        const void* context;
        const DAKResultCallback* callback;  // Entrances that share a client differ in it.
        uint64_t requestId;
        std::vector<Image> images;
    };

    static bool isOf(const Taken& taken, const QIMRequestInterface& job);
    static std::optional<Image> identify(int32_t fd);
    static void appendImages(const std::vector<DAKFrameBuffer>& frames, std::vector<Image>& images);
    // Drops the entries that `drops` picks, keeping their memory for the next.
    template <typename Predicate>
    void dropIfLocked(Predicate drops) REQUIRES(m_lock);
    std::span<const Taken> liveLocked() const REQUIRES(m_lock) { return {m_taken.data(), m_liveCount}; }

    // Entries past m_liveCount are spare, so that a measurement of the library finds no allocation of the
    // adapter's once it has warmed up.
    std::atomic<bool> m_isWatching = false;
    mutable Mutex m_lock;
    std::vector<Taken> m_taken GUARDED_BY(m_lock);
    size_t m_liveCount GUARDED_BY(m_lock) = 0;
};

Busy& busy();

}  // namespace qim::adapter
