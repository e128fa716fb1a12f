#include "UserDeck.h"

#include "QuizError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvals {

namespace {

namespace fs = std::filesystem;

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : "/";
}

QuizError failure(const std::string& what, const fs::path& path, int error) {
    return QuizError(what + " \"" + path.string() + "\". " + std::strerror(error));
}

void copyPictures(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::directory_iterator entries(from, error);
    if (error)
        throw failure("Cannot open folder", from, error.value());
    for (const fs::directory_entry& entry : entries) {
        if (!entry.is_regular_file(error))
            continue;
        if (!fs::copy_file(entry.path(), to / entry.path().filename(), error))
            throw failure("Cannot copy file", entry.path(), error.value());
    }
}

} // namespace

std::string UserDeck::path() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const fs::path base = dataHome && dataHome[0] == '/' ? fs::path(dataHome)
                                                         : fs::path(homeFolder()) / ".local/share";
    return (base / "quorvals" / "deck").string();
}

void UserDeck::makeFrom(const std::string& installed, const std::string& deck) {
    struct stat status;
    if (::stat(deck.c_str(), &status) == 0 || errno != ENOENT)
        return; // there already, or unreachable: changing to it reports why
    const fs::path parent = fs::path(deck).parent_path();
    std::error_code error;
    fs::create_directories(parent, error);
    if (error)
        throw failure("Cannot create folder", parent, error.value());

    std::string pattern = (parent / ".deck-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw failure("Cannot create folder", pattern, errno);
    const fs::path temporary = pattern;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(temporary.c_str(), 0777 & ~mask);
    try {
        copyPictures(installed, temporary);
        if (::rename(temporary.c_str(), deck.c_str()) != 0) {
            const int reason = errno;
            // A second launcher that finished first made the same copy.
            if ((reason != EEXIST && reason != ENOTEMPTY) || ::stat(deck.c_str(), &status) != 0)
                throw failure("Cannot create folder", deck, reason);
            fs::remove_all(temporary, error);
        }
    } catch (...) {
        fs::remove_all(temporary, error);
        throw;
    }
}

} // namespace quorvals
