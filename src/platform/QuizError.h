#pragma once

#include <stdexcept>
#include <string>

namespace quorvals {

// Every failure the quiz reports to the user travels as a QuizError; its message is shown as is.
class QuizError : public std::runtime_error {
public:
    explicit QuizError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace quorvals
