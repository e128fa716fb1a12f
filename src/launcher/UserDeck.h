#pragma once

#include <filesystem>
#include <string>

namespace quorvals {

// "$XDG_DATA_HOME/quorvals", or "~/.local/share/quorvals" when that is unset or not absolute.
std::filesystem::path dataFolder();
// A path as the system resolves it, or as written when it cannot be resolved.
std::filesystem::path canonical(const std::string& folder);
// A short key for a text, the same from run to run and build to build.
std::string keyOf(const std::string& text);

// The deck a player plays when no folder is named: their own copy of the installed deck, so
// that scores are written where the player may write, and never into the installed files.
class UserDeck {
public:
    // "$XDG_DATA_HOME/quorvals/deck", or "~/.local/share/quorvals/deck" when that is unset or
    // not an absolute path.
    static std::string path();

    // Makes "deck" from the installed deck unless it exists, in which case it is left as it is
    // with its scores. The copy is made beside it and renamed into place, so that an
    // interrupted first use never leaves half a deck behind. Whether it made the copy; throws
    // QuizError.
    static bool makeFrom(const std::string& installed, const std::string& deck);

    // Whether a folder must be played from a copy: the installed deck always, and any other
    // folder where the quiz could not save (it may not create files there, and there is no
    // scores.txt it may write in place).
    static bool needsCopy(const std::string& folder, const std::string& installed);
    // Where the player's copy of a folder is: the installed deck's is path(), any other's is
    // "$XDG_DATA_HOME/quorvals/copies/NAME-KEY", KEY from the folder's full path.
    static std::string copyPathFor(const std::string& folder, const std::string& installed);
};

} // namespace quorvals
