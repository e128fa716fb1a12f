#pragma once

#include "Folder.h"
#include "SystemCalls.h"

#include <string>
#include <string_view>

namespace quorvals {

class ScoreStore;

// "scores.txt" in the quiz's folder: read whole at start-up, rewritten whole, durably, after
// every answered question. It is reached through the folder's descriptor, so it stays the file of
// the folder the quiz started in, whatever the folder is called meanwhile.
class ScoreFile {
public:
    static constexpr const char* kFileName = "scores.txt";

    explicit ScoreFile(Folder folder, SystemCalls calls = SystemCalls::real());

    const Folder& folder() const { return FFolder; }
    // The full path, for messages.
    const std::string& path() const { return FPath; }
    // False when there is no file, the store left as it was; a dangling symbolic link is no file
    // yet, and the first save creates its target. Throws QuizError "Cannot open file "<path>".
    // <reason>".
    bool load(ScoreStore& store) const;
    // Every line followed by CR LF. Throws QuizError "Cannot create file "<path>". <reason>",
    // and the old file stays as it was.
    void save(const ScoreStore& store) const;
    // What saves cut short left behind, found in a listing of the folder: whether an entry is
    // one, and its removal; only while holding the folder's lock.
    // Finishes a save of the file in place that was cut short; only while holding the folder.
    void finishCutShortSave() const;
    static bool isStaleTemporary(std::string_view entry);
    void removeStaleTemporary(const std::string& entry) const;

private:
    Folder FFolder;
    std::string FPath;
    SystemCalls FCalls;
};

} // namespace quorvals
