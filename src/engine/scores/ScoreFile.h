#pragma once

#include "platform/SystemCalls.h"

#include <string>

namespace quorvals {

class ScoreStore;

// "scores.txt" in the quiz's folder: read whole at start-up, rewritten whole, durably, after
// every answered question.
class ScoreFile {
public:
    static constexpr const char* kFileName = "scores.txt";

    explicit ScoreFile(const std::string& folder, SystemCalls calls = SystemCalls::real());

    const std::string& path() const { return FPath; }
    bool exists() const;
    // Throws QuizError "Cannot open file "<path>". <reason>".
    void load(ScoreStore& store) const;
    // Every line followed by CR LF. Throws QuizError "Cannot create file "<path>". <reason>",
    // and the old file stays as it was.
    void save(const ScoreStore& store) const;

private:
    std::string FPath;
    SystemCalls FCalls;
};

} // namespace quorvals
