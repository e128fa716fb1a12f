#pragma once

#include <cstdint>
#include <random>

namespace quorvals {

// The one source of random draws.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A uniformly distributed integer from 0 to n-1; n is at least 1.
    virtual int draw(int n) = 0;
};

class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed) : FEngine(seed) {}
    // Seeded from the high-resolution clock: once per run.
    static std::uint64_t seedFromClock();

    int draw(int n) override;

private:
    std::mt19937_64 FEngine;
};

} // namespace quorvals
