#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace qim::test {

// Small and quick to seed, so that every request can have its own.
class Dice {
public:
    Dice(uint64_t seed, uint64_t stream) : m_state(seed * kGoldenRatio ^ stream) {}

    size_t below(size_t bound) {
        uint64_t bits = m_state += kGoldenRatio;
        bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9;
        bits = (bits ^ (bits >> 27)) * 0x94d049bb133111eb;
        return (bits ^ (bits >> 31)) % bound;
    }

    bool oneIn(size_t chances) { return below(chances) == 0; }

    const auto& pick(const auto& choices) { return choices[below(std::size(choices))]; }

private:
    static constexpr uint64_t kGoldenRatio = 0x9e3779b97f4a7c15;

    uint64_t m_state;
};

}  // namespace qim::test
