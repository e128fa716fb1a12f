#pragma once

#include "ByteSearch.h"

#include <string>
#include <string_view>

class QString;

namespace quorvals {

// What a picture's name and its score mean to the quiz. The quiz obeys these, and the deck tool
// makes and judges decks by them, so each is stated here once.

// The answer a picture name asks for: the text between its first and second full stop.
std::string answerTextOf(std::string_view pictureName);

// Whether scores.txt can keep a line for this name: one with "=" could never be found again in
// a name=value line, and one with a line break would come back from the file as two lines.
inline bool canHaveScoreLine(std::string_view pictureName) {
    return findFirstOf<'=', '\r', '\n'>(pictureName, 0) == pictureName.size();
}

// The text a name's bytes stand for, to show and to compare: UTF-8 where they are valid UTF-8,
// else Windows-1252, the code page of names from Windows, as zip archives still carry them.
QString textOfName(std::string_view bytes);
// A message that may carry paths and names (an error's): each part between "/" and "\"" read as
// textOfName reads it, so that a name reads there as on its choice button and the rest of the
// message as UTF-8.
QString textOfMessage(std::string_view bytes);

// Whether a typed answer, or a choice's caption, is the answer: the same bytes, or the same text
// (textOfName) once both are in Unicode normalisation form C, so that a name stored decomposed,
// or in Windows-1252, can be typed. Letter case, blanks and every other character count.
bool typedAnswerMatches(std::string_view typed, std::string_view answer);
// What that comparison sees of an answer, as UTF-8. Two answers match exactly when these are
// equal.
std::string comparedFormOf(std::string_view answer);

// A score this high means learned: the picture leaves play.
inline constexpr int kLearnedScore = 3;
// The choices a question offers, and so the fewest pictures the quiz can play.
inline constexpr int kOptionCount = 4;
// The pictures in play at a time.
inline constexpr int kWorkingSetSize = 15;

// The picture box: a larger picture shows only its top-left corner.
inline constexpr int kPictureWidth = 97;
inline constexpr int kPictureHeight = 89;

} // namespace quorvals
