#include "QuizEngine.h"

#include "PictureFolder.h"
#include "PictureRules.h"

#include <vector>

namespace quorvals {

QuizEngine::QuizEngine(Folder folder, QuizControls& controls, RandomSource& random,
                       SystemCalls calls)
    : FControls(controls), FScoreFile(std::move(folder), std::move(calls)),
      FComposer(FScores, FScoreFile, FCatalogue, random, controls, FChoiceButtons),
      FEvaluation(FComposer, controls, FChoiceButtons) {}

void QuizEngine::FormCreate() {
    FScoreFile.load(FScores);
    enterPictures();
    for (int j = 0; j < static_cast<int>(FChoiceButtons.size()); ++j)
        FChoiceButtons[j] = &FControls.choiceButton(j);
    FComposer.enterDrawableLines();
    FComposer.NextQuestion(0);
}

void QuizEngine::enterPictures() {
    // The folder's names are taken a group at a time, so that those found by hashing are looked
    // up together (see ScoreStore::indexOfEach).
    constexpr std::size_t kGroup = 256;
    struct Listed {
        std::size_t offset, length;
        bool isRegularFile;
    };
    std::string text;
    std::vector<Listed> listed;
    std::vector<std::string_view> names, unguessed;
    std::vector<int> positions, found;
    int previous = -1;
    bool guessing = true;
    const auto enterGroup = [&] {
        names.clear();
        unguessed.clear();
        positions.assign(listed.size(), -1);
        // The quiz appends new pictures in the folder's order, so a file it wrote follows the
        // listing: a name is then at the line after the last one found, and is checked there
        // while the last group mostly followed the file.
        int guess = previous;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            names.emplace_back(text.data() + listed[i].offset, listed[i].length);
            if (guessing && FScores.isFirstLineOf(guess + 1, names[i]))
                positions[i] = ++guess;
            else
                unguessed.push_back(names[i]);
        }
        found.resize(unguessed.size());
        FScores.indexOfEach(unguessed, found);
        std::size_t followed = 0;
        for (std::size_t i = 0, next = 0; i < listed.size(); ++i) {
            int position = positions[i] >= 0 ? positions[i] : found[next++];
            // An earlier name of the group may have been entered since: two files whose names
            // differ only in case.
            if (position < 0)
                position = FScores.indexOf(names[i]);
            if (position < 0) {
                FScores.append(names[i], "0");
                position = FScores.count() - 1;
            } else if (FScores.valueAt(position).empty()) {
                FScores.setValueOf(names[i], "0");
            }
            if (listed[i].isRegularFile)
                FCatalogue.addPicture(FScores, position, names[i]);
            followed += position == previous + 1 ? 1 : 0;
            previous = position;
        }
        guessing = followed * 2 >= listed.size();
        listed.clear();
        text.clear();
    };
    // What saves cut short left behind is found in the same listing: a second one would cost
    // as much as the first in a large folder.
    std::vector<std::string> staleTemporaries;
    const auto noteStale = [&staleTemporaries](std::string_view name) {
        if (name.starts_with('.') && ScoreFile::isStaleTemporary(name))
            staleTemporaries.emplace_back(name);
    };
    PictureFolder::list(
        FScoreFile.folder(),
        [&](const PictureFolder::Entry& entry) {
            if (!canHaveScoreLine(entry.name))
                return;
            listed.push_back({text.size(), entry.name.size(), entry.isRegularFile});
            text.append(entry.name);
            if (listed.size() == kGroup)
                enterGroup();
        },
        noteStale);
    enterGroup();
    for (const std::string& name : staleTemporaries)
        FScoreFile.removeStaleTemporary(name);
}

} // namespace quorvals
