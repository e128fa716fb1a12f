#pragma once

#include <string>

namespace quorvals {

// The deck a player plays when no folder is named: their own copy of the installed deck, so
// that scores are written where the player may write, and never into the installed files.
class UserDeck {
public:
    // "$XDG_DATA_HOME/quorvals/deck", or "~/.local/share/quorvals/deck" when that is unset or
    // not an absolute path.
    static std::string path();

    // Makes "deck" from the installed deck unless it exists, in which case it is left as it is
    // with its scores. The copy is made beside it and renamed into place, so that an
    // interrupted first use never leaves half a deck behind. Throws QuizError.
    static void makeFrom(const std::string& installed, const std::string& deck);
};

} // namespace quorvals
