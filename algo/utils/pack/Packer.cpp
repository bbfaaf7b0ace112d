#include "algo/utils/pack/Packer.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "algo/utils/pack/JpegBlob.h"
#include "common/ImageAccess.h"
#include "common/Log.h"

namespace qim {
namespace {

// Keeps a job's images locked for a scope.
class ScopedPackLocks {
public:
    ScopedPackLocks(const Packer& packer, const PackJob& job)
        : m_job(job), m_unlockOrder(packer.unlockOrder.empty() ? packer.lockOrder : packer.unlockOrder) {
        applyInOrder(packer.lockOrder, &ImageBuffer::lock);
    }

    ~ScopedPackLocks() { applyInOrder(m_unlockOrder, &ImageBuffer::unlock); }

    ScopedPackLocks(const ScopedPackLocks&) = delete;
    ScopedPackLocks& operator=(const ScopedPackLocks&) = delete;

    std::vector<ImagePtr> held() const {
        std::vector<ImagePtr> images;
        for (const PackRole role : m_unlockOrder) {
            if (const auto chosen = m_job.images.find(role); chosen != m_job.images.end()) {
                images.push_back(chosen->second);
            }
        }
        return images;
    }

private:
    void applyInOrder(std::span<const PackRole> order, void (ImageBuffer::*operation)(const char*, bool)) {
        for (const PackRole role : order) {
            if (const auto chosen = m_job.images.find(role); chosen != m_job.images.end()) {
                (*chosen->second.*operation)(kPackLockUser, false);
            }
        }
    }

    const PackJob& m_job;
    const std::span<const PackRole> m_unlockOrder;
};

// Locks for a scope, each once, the images that its owner does not hold yet, for a platform's lock need not
// nest.
class ScopedFurtherLocks {
public:
    explicit ScopedFurtherLocks(std::vector<ImagePtr> held)
        : m_held(std::move(held)), m_heldBefore(m_held.size()) {}

    ~ScopedFurtherLocks() {
        while (m_held.size() > m_heldBefore) {
            m_held.back()->unlock(kPackLockUser, false);
            m_held.pop_back();
        }
    }

    ScopedFurtherLocks(const ScopedFurtherLocks&) = delete;
    ScopedFurtherLocks& operator=(const ScopedFurtherLocks&) = delete;

    void lock(const ImagePtr& image) {
        if (image && std::ranges::find(m_held, image) == m_held.end()) {
            image->lock(kPackLockUser, false);
            m_held.push_back(image);
        }
    }

private:
    std::vector<ImagePtr> m_held;
    const size_t m_heldBefore;
};

ImagePtr outputOf(const PackJob& job) {
    return job.outputs.empty() ? nullptr : imageOf(job.outputs.front());
}

bool chooseImages(const Packer& packer, PackJob& job) {
    packer.choose(job);
    if (job.outputs.size() > 1) {
        packer.logOutputCount(asInt(job.outputs.size()));
    }
    job.images[PackRole::Out] = outputOf(job);
    if (!job.images.contains(PackRole::Main) ||
        std::any_of(job.images.begin(), job.images.end(),
                    [](const auto& chosen) { return !chosen.second; })) {
        packer.logMissingImage();
        return false;
    }
    return true;
}

bool overlaps(std::span<const uint8_t> first, std::span<const uint8_t> second) {
    const std::less<const uint8_t*> before;
    return !first.empty() && !second.empty() && before(first.data(), second.data() + second.size()) &&
           before(second.data(), first.data() + first.size());
}

// The framework may give one image as an input and as the output. That is sound only for an input that the
// pack has read before it writes.
bool readsNothingThatItHasWritten(const Packer& packer, const PackJob& job) {
    const std::span<const uint8_t> output = memoryOf(job.image(PackRole::Out));
    for (const auto& [role, image] : job.images) {
        if (role != PackRole::Out && packer.readsAfterWriting(job, role) &&
            overlaps(memoryOf(*image), output)) {
            QIM_LOGE(
                "jpeg pack: the output is also the %s, which the pack reads after it has begun to write the "
                "output",
                nameOf(role));
            return false;
        }
    }
    return true;
}

// Needs the request's images locked. Every input of the request counts, for a pack that has failed to choose
// its images has not chosen them all.
bool liesInAnInput(const PackJob& job, const BlobTrailer& trailer) {
    return std::ranges::any_of(job.inputs, [&trailer](const StreamBufferPtr& input) {
        const ImagePtr image = imageOf(input);
        return image && overlaps(memoryOf(*image), trailer.bytes());
    });
}

// Buffers are recycled, so the trailer of a failed pack's output may still describe an earlier photo. A
// refusal writes nothing into an input, though, and a trailer that is an input's too stays as it is. `held`
// are the images that the caller holds locked.
void clearOutputTrailer(const PackJob& job, std::vector<ImagePtr> held) {
    const ImagePtr output = outputOf(job);
    if (!output) {
        return;
    }
    ScopedFurtherLocks locks(std::move(held));
    locks.lock(output);
    for (const StreamBufferPtr& input : job.inputs) {
        locks.lock(imageOf(input));
    }
    if (const BlobTrailer trailer(*output); !liesInAnInput(job, trailer)) {
        trailer.clear();
    }
}

// Needs the job's images locked. Refuses an output that the pack may not write.
PackedSize packAndClaimTheSize(const Packer& packer, PackJob& job) {
    if (!readsNothingThatItHasWritten(packer, job)) {
        return std::nullopt;
    }
    const PackedSize size = packer.pack(job, packer.entries.front());
    if (!size) {
        return std::nullopt;
    }
    BlobTrailer::locate(job.image(PackRole::Out)).write(static_cast<uint32_t>(*size));
    packer.logDone(*size);
    if (packer.report != nullptr) {
        packer.report(job, *size);
    }
    return size;
}

// Logs why not.
bool canPack(const Packer& packer, PackJob& job) {
    if (!job.library.isOpen()) {
        QIM_LOGE("jpeg pack: type %d is configured, but the packing library is missing", job.type);
        return false;
    }
    return chooseImages(packer, job);
}

}  // namespace

const Packer* findPacker(int32_t type) {
    for (const std::span<const Packer> table : {multiImagePackers(), gainMapPackers(), tdrPackers()}) {
        for (const Packer& packer : table) {
            if (packer.type == type) {
                return &packer;
            }
        }
    }
    return nullptr;
}

PackedSize runPacker(const Packer& packer, PackJob& job) {
    if (packer.isDue != nullptr && !packer.isDue(job)) {
        return 0;
    }
    if (!canPack(packer, job)) {
        clearOutputTrailer(job, {});
        return std::nullopt;
    }
    const ScopedPackLocks locks(packer, job);
    const PackedSize size = packAndClaimTheSize(packer, job);
    if (!size) {
        clearOutputTrailer(job, locks.held());
    }
    return size;
}

}  // namespace qim
