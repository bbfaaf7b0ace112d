#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/Mutex.h"
#include "tests/support/Requests.h"

namespace qim::test {

using Completion = IAlgoEntrance::AlgoResultData;

// Holds the entrance to what it promises for one request: nothing follows the final callback, no buffer is
// handed back twice, and by the final callback no image is locked and all are attached. A breach fails the
// running test. It keeps the request's buffers alive, but not the request.
class Promise {
public:
    // Takes over the request's callback: each completion is checked, goes to the callback that the request
    // had, if any, and then to `observer`.
    static std::shared_ptr<Promise> watch(const Request& request,
                                          std::function<void(const Completion&)> observer);

    explicit Promise(const Request& request);

    bool isAnswered() const;

    // One line for each hold on the images that the buffers have now.
    std::vector<std::string> lockedImages() const;

    // For when nothing more can happen to the request.
    void expectNothingAttachedLate() const;

private:
    void check(const Completion& completion);
    size_t attachCount() const;

    const uint32_t m_requestId;
    const Buffers m_inputs;
    const Buffers m_outputs;
    const bool m_imagesAreShared;

    mutable Mutex m_lock;
    std::set<StreamBufferPtr> m_handedBack GUARDED_BY(m_lock);
    std::optional<size_t> m_attachCountAtAnswer GUARDED_BY(m_lock);
};

}  // namespace qim::test
