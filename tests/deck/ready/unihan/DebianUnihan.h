#pragma once

// Debian 12's unicode-data (Unicode 15.0), as installed by tools/setup-debian.sh, ranked as the
// chinese command ranks it in either script: read once for a suite, as that takes a second.

#include "ChineseCharacters.h"

#include <gtest/gtest.h>
#include <vector>

namespace quorvals::test {

class DebianUnihanTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        FSimplified = new auto(rankedChineseCharacters());
        FTraditional =
            new auto(rankedChineseCharacters("/usr/share/unicode", ChineseScript::Traditional));
    }
    static void TearDownTestSuite() {
        delete FSimplified;
        delete FTraditional;
        FSimplified = FTraditional = nullptr;
    }
    inline static const std::vector<ChineseCharacter>* FSimplified = nullptr;
    inline static const std::vector<ChineseCharacter>* FTraditional = nullptr;
};

} // namespace quorvals::test
