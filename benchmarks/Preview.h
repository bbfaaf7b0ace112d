#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "algo/AlgoManager.h"
#include "host/plugins/adapter/AdapterControl.h"

namespace qim::bench {

struct Size {
    uint32_t width;
    uint32_t height;

    bool operator==(const Size&) const = default;
};

inline constexpr Size kVga{640, 480};
inline constexpr Size k8k{7680, 4320};

inline constexpr int kInFlight = 8;

// A configured node 1, and requests for it with one input and one output. It is driven like the Floor.
// It may be configured again for another image size, and then prepares requests with images of that size.
class Preview {
public:
    using Job = std::shared_ptr<IAlgoEntrance::AlgoRequestData>;

    // Under ANSWER_AT_ONCE every request must succeed; under FORGET every one must be flushed.
    explicit Preview(Size size, adapter::Fate fate = adapter::Fate::ANSWER_AT_ONCE);
    ~Preview();

    // A new request. Its buffers and metadata come round again, as they do from a framework's pools.
    Job prepare(const std::function<void()>& onAnswer);

    void submit(const Job& job);
    void configure();
    void flush();

    // Configures the node for this size. The buffers of every size that it has had are kept for when it
    // comes again, as a framework keeps its pools.
    void resize(Size size);

private:
    using Pool = std::vector<IAlgoEntrance::AlgoRequestData>;

    static Pool poolOf(Size size);

    const IAlgoEntrance::ResultStatus m_expectedStatus;
    const host::HookScope m_script;
    AlgoUtils::AlgoManager m_manager;
    std::shared_ptr<IAlgoEntrance> m_entrance;
    std::vector<std::pair<Size, Pool>> m_pools;
    size_t m_current = 0;  // The pool of the size that the node is configured for.
    uint32_t m_lastId = 0;
};

}  // namespace qim::bench
