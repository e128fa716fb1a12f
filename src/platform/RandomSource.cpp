#include "RandomSource.h"

#include <chrono>

namespace quorvals {

std::uint64_t SeededRandom::seedFromClock() {
    return static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

int SeededRandom::draw(int n) {
    // Rejection keeps the draw unbiased: values from the incomplete last block are drawn again.
    const std::uint64_t range = static_cast<std::uint64_t>(n);
    const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % range);
    std::uint64_t value;
    do {
        value = FEngine();
    } while (value >= limit);
    return static_cast<int>(value % range);
}

} // namespace quorvals
