#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "algo/AlgoManager.h"
#include "host/plugins/adapter/AdapterControl.h"

namespace qim::bench {

struct Size {
    uint32_t width;
    uint32_t height;
};

inline constexpr Size kVga{640, 480};
inline constexpr Size k8k{7680, 4320};

inline constexpr int kInFlight = 8;

// A configured node 1, and requests for it with one input and one output. It is driven like the Floor.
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

private:
    const Size m_size;
    const IAlgoEntrance::ResultStatus m_expectedStatus;
    const host::HookScope m_script;
    AlgoUtils::AlgoManager m_manager;
    std::shared_ptr<IAlgoEntrance> m_entrance;
    std::vector<IAlgoEntrance::AlgoRequestData> m_pool;
    uint32_t m_lastId = 0;
};

}  // namespace qim::bench
