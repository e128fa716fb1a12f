/*
 * Counts where the pictures of a deck folder stand, from its scores.txt, and renders those counts
 * as a table of bars. deckStatus lists the folder's regular files and sorts each into learned, in
 * progress, new, never seen or unreadable by its score. statusTable turns those counts into rows
 * with a bar and a rounded percentage of the total.
 */
#include "DeckStatus.h"

#include "IntegerText.h"
#include "PictureFolder.h"
#include "PictureRules.h"
#include "scores/ScoreFile.h"
#include "scores/ScoreStore.h"

#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>

namespace quorvals {
namespace {

// Each bar is 30 characters of '#' and '.'.
constexpr int kBarWidth = 30;

} // namespace

DeckStatus deckStatus(const std::string& folder) {
    DeckStatus status;
    struct stat folderStatus {};
    // A missing path, or one that is not a folder, is refused before scores are read.
    if (::stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
        throw std::runtime_error("There is no folder \"" + folder + "\"");
    ScoreStore scores;
    const ScoreFile file(folder);
    // The load result is kept, so the table can say that no scores.txt exists yet.
    status.hasScoreFile = file.load(scores);
    PictureFolder::list(folder, [&](const PictureFolder::Entry& entry) {
        // Entries that are not regular files are not counted at all.
        if (!entry.isRegularFile)
            return;
        const std::string_view value = scores.valueOf(entry.name);
        // A file with no score is never seen, which is distinct from a score of 0.
        if (value.empty()) {
            ++status.neverSeen;
            return;
        }
        try {
            const std::int32_t score = textToInteger(value);
            // Scores at or above kLearnedScore are learned, positive ones below it are in
            // progress, and 0 or negative scores count as new.
            if (score >= kLearnedScore)
                ++status.learned;
            else if (score > 0)
                ++status.inProgress;
            else
                ++status.fresh;
        } catch (const std::exception&) {
            // A score that does not parse as an integer is counted apart instead of failing the
            // whole status.
            ++status.unreadable;
        }
    });
    return status;
}

std::string statusTable(const DeckStatus& status) {
    const int total = status.total();
    std::string table;
    const auto row = [&](const char* label, int count) {
        // Both the bar and the percentage round to nearest by adding half the total: 2 of 7 gives
        // (60+3)/7 = 9 marks and (200+3)/7 = 29%. A zero total gives empty bars and 0%.
        const int filled = total ? (count * kBarWidth + total / 2) / total : 0;
        char line[160];
        std::snprintf(line, sizeof line, "%-20s %6d  %s%s %3d%%\n", label, count,
                      std::string(std::size_t(filled), '#').c_str(),
                      std::string(std::size_t(kBarWidth - filled), '.').c_str(),
                      total ? (count * 100 + total / 2) / total : 0);
        table += line;
    };
    const std::string learned = "learned (" + std::to_string(kLearnedScore) + " or more)";
    std::string progress = "in progress (1";
    // The label lists each score below kLearnedScore, so with 3 it reads "in progress (1, 2)".
    for (int score = 2; score < kLearnedScore; ++score)
        progress += ", " + std::to_string(score);
    progress += ")";
    row(learned.c_str(), status.learned);
    row(progress.c_str(), status.inProgress);
    row("new (0)", status.fresh);
    row("never seen", status.neverSeen);
    // The unreadable row appears only when there is some.
    if (status.unreadable)
        row("score not a number", status.unreadable);
    char last[80];
    std::snprintf(last, sizeof last, "%-20s %6d\n", "pictures", total);
    table += last;
    if (!status.hasScoreFile)
        table += "No scores.txt yet: the quiz writes it after the first answer.\n";
    return table;
}

} // namespace quorvals
