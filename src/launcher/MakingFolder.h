#pragma once

#include <filesystem>
#include <string>

namespace quorvals {

// The folder a deck is made in, beside the made decks, so that it is renamed into place whole;
// removed with whatever is in it when it goes.
class MakingFolder {
public:
    // A new one in `parent`; throws QuizError.
    explicit MakingFolder(const std::filesystem::path& parent);
    // One made by the program this one was before its exec, which must be a making folder of
    // `parent` by its name; throws QuizError where `name` is none.
    MakingFolder(const std::filesystem::path& parent, const std::string& name);
    ~MakingFolder();
    MakingFolder(const MakingFolder&) = delete;
    MakingFolder& operator=(const MakingFolder&) = delete;

    const std::filesystem::path& path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

} // namespace quorvals
