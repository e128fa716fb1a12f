#pragma once

#include <stdexcept>
#include <string>

namespace quorvals {

// Every failure the quiz reports to the user travels as a QuizError; its message is shown as is.
class QuizError : public std::runtime_error {
public:
    explicit QuizError(const std::string& message, int systemError = 0)
        : std::runtime_error(message), FSystemError(systemError) {}

    // The errno behind a failed system call, or 0: a caller may act on the cause (a full disk).
    int systemError() const { return FSystemError; }

private:
    int FSystemError;
};

} // namespace quorvals
