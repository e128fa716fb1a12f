#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvals {

// A picture's file name: its number, its answer, ".bmp".
std::string pictureName(long long number, std::string_view answer);

// The number in front of a picture name (its digits before the first "."), or -1 when there is
// none; beyond 18 digits a number cannot be continued, and such names have none.
long long pictureNumberOf(std::string_view name);

// Why an answer cannot become the name of picture number `number`, or nothing when the quiz
// would ask for it exactly.
std::optional<std::string> answerRefusal(std::string_view answer, long long number);

// Why a character of an answer keeps anyone from typing it: a control character (below U+0020,
// U+007F, U+0080 to U+009F), an invisible one (zero-width space, byte order mark, line and
// paragraph separators, direction marks and the like), or a space other than the plain one;
// nothing when every character can be typed. Text that is not UTF-8 is left to the quiz's rules.
std::optional<std::string> answerCharacterProblem(std::string_view answer);
// An answer as the tool makes it: Unicode spaces (no-break space and the like) as plain spaces,
// blanks trimmed.
std::string answerAsMade(std::string_view answer);
// How a text is quoted in a message: on one line, and cut short when long.
std::string quotedForMessage(std::string_view text);

} // namespace quorvals
