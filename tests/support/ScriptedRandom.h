#pragma once

#include "RandomSource.h"

#include <deque>
#include <stdexcept>

namespace quorvals::test {

// Gives the draws a test lists, then falls back to a fixed-seed generator.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::deque<int> draws = {}) : FDraws(std::move(draws)) {}
    int draw(int n) override {
        if (FDraws.empty())
            return FFallback.draw(n);
        const int value = FDraws.front();
        FDraws.pop_front();
        if (value < 0 || value >= n)
            throw std::logic_error("scripted draw out of range");
        return value;
    }

private:
    std::deque<int> FDraws;
    SeededRandom FFallback{12345};
};

} // namespace quorvals::test
