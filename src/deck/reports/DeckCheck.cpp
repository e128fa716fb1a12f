#include "reports/DeckCheck.h"

#include "AtomicFile.h"
#include "cards/AnswerRules.h"
#include "cards/Lookalikes.h"
#include "CaseFold.h"
#include "drawing/Drawing.h"
#include "drawing/QtMessages.h"
#include "input/InputFile.h"
#include "PictureFolder.h"
#include "PictureLoader.h"
#include "PictureRules.h"
#include "QuizError.h"
#include "scores/ScoreFile.h"
#include "scores/ScoreStore.h"

#include <algorithm>
#include <map>
#include <QImageReader>
#include <set>
#include <tuple>

namespace quorvals {
namespace {

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string joined(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

} // namespace

DeckCheck checkDeck(const std::string& folder) {
    DeckCheck check;
    // Names sorted by number, then by name, so the report reads in deck order.
    std::vector<std::tuple<long long, std::string, bool>> entries;
    // The quiz also draws the lines of scores.txt that name a regular file, whatever its ending.
    ScoreStore scores;
    try {
        ScoreFile(folder).load(scores);
    } catch (const QuizError& error) {
        check.problems.push_back(std::string(ScoreFile::kFileName) + ": " + error.what() +
                                 "; the quiz asks nothing");
    }
    std::vector<std::string> temporaries;
    PictureFolder::list(
        folder,
        [&](const PictureFolder::Entry& entry) {
            entries.emplace_back(pictureNumberOf(entry.name), std::string(entry.name),
                                 entry.isRegularFile);
        },
        [&](const PictureFolder::OtherEntry& entry) {
            if (AtomicFile::isTemporary(entry.name))
                temporaries.emplace_back(entry.name);
            else if (!entry.name.empty() && canHaveScoreLine(entry.name) &&
                     scores.indexOf(entry.name) >= 0 && entry.isRegularFile())
                entries.emplace_back(pictureNumberOf(entry.name), std::string(entry.name), true);
        });
    std::sort(temporaries.begin(), temporaries.end());
    for (const std::string& name : temporaries)
        check.problems.push_back(name + ": a temporary file left by a save or a deck run that was "
                                        "cut short; the next quiz or quorvals-deck run removes it");
    std::sort(entries.begin(), entries.end());

    std::map<std::string, std::vector<std::string>> byAnswer;
    std::map<std::string, std::vector<std::string>> byFoldedName;
    // By folded name: the quiz takes names alike but for case as one picture.
    std::set<std::string> showable;
    std::vector<std::pair<std::uint64_t, std::string>> byPicture;
    for (const auto& entry : entries) {
        const std::string& name = std::get<1>(entry);
        const bool isRegularFile = std::get<2>(entry);
        ++check.pictures;
        const auto problem = [&](const std::string& text) {
            check.problems.push_back(name + ": " + text);
        };
        byFoldedName[caseFoldKey(name)].push_back(name);
        if (!canHaveScoreLine(name)) {
            problem("the name holds \"=\" or a line break, so scores.txt cannot keep its score");
            continue;
        }
        if (!isRegularFile) {
            problem("the quiz cannot show it: not a regular file");
            continue;
        }
        const QtMessagesConcern concern(folder + "/" + name);
        std::uint64_t hash = 0;
        try {
            // A pixel beyond the box is enough to tell that the quiz clips it; the loader reads
            // no more of a huge file than that needs.
            const std::string path = folder + "/" + name;
            const QImage corner =
                loadPictureFile(path, QSize(kPictureWidth + 1, kPictureHeight + 1));
            showable.insert(caseFoldKey(name));
            // What the quiz shows of it: the box's worth from the top-left corner.
            const QImage shown =
                corner.copy(QRect(0, 0, kPictureWidth, kPictureHeight) & corner.rect());
            hash = pictureHash(shown);
            if (isBlankPicture(shown))
                problem("the quiz shows it blank: every pixel it shows is white");
            if (corner.width() > kPictureWidth || corner.height() > kPictureHeight) {
                const QSize size = QImageReader(openInput(path).get()).size();
                problem((size.isValid() ? std::to_string(size.width()) + " x " +
                                              std::to_string(size.height()) + " is larger"
                                        : std::string("it is larger")) +
                        " than the picture box (" + std::to_string(kPictureWidth) + " x " +
                        std::to_string(kPictureHeight) +
                        "); the quiz shows only its top-left corner");
            }
        } catch (const std::exception& error) {
            problem(std::string("the quiz cannot show it: ") + error.what());
            continue;
        }
        const std::string answer = answerTextOf(name);
        if (std::count(name.begin(), name.end(), '.') < 2)
            problem("asks for " + quoted(answer) + ", the ending: put a number in front (1." +
                    name + ")");
        else if (answer.empty())
            problem("asks for an empty answer");
        else {
            byAnswer[comparedFormOf(answer)].push_back(name); // as the quiz compares them
            byPicture.emplace_back(hash, name);
        }
        if (const auto characters = answerCharacterProblem(answer))
            problem(*characters);
        else if (!answer.empty() && (answer.front() == ' ' || answer.back() == ' '))
            problem("the answer " + quoted(answer) + (answer.front() == ' ' ? " starts" : " ends") +
                    " with a blank, which no one sees");
    }
    for (const auto& [answer, names] : byAnswer) {
        if (names.size() < 2)
            continue;
        check.notes.push_back("the answer " + quoted(answer) + " is shared by " + joined(names));
    }
    for (const std::string& names : lookalikeGroups(std::move(byPicture)))
        check.notes.push_back(names +
                              " are the same picture asking for different answers: the learner "
                              "cannot tell which is wanted");
    for (const auto& [key, names] : byFoldedName) {
        if (names.size() < 2)
            continue;
        check.problems.push_back("the quiz takes " + joined(names) +
                                 " for one picture: their names differ only in letter case");
    }
    check.showable = int(showable.size());
    if (check.showable < kOptionCount)
        check.problems.push_back("the quiz needs at least " + std::to_string(kOptionCount) +
                                 " pictures it can show; this deck has " +
                                 std::to_string(check.showable));
    return check;
}

std::string checkReport(const DeckCheck& check) {
    std::string report;
    for (const std::string& problem : check.problems)
        report += problem + "\n";
    for (const std::string& note : check.notes)
        report += "note: " + note + "\n";
    report += std::to_string(check.pictures) + " picture" + (check.pictures == 1 ? "" : "s") +
              ", " + std::to_string(check.showable) + " the quiz can show: " +
              (check.sound() ? "the deck is sound"
                             : std::to_string(check.problems.size()) + " problem" +
                                   (check.problems.size() == 1 ? "" : "s")) +
              (check.notes.empty() ? ""
                                   : " (" + std::to_string(check.notes.size()) + " note" +
                                         (check.notes.size() == 1 ? "" : "s") + ")") +
              "\n";
    return report;
}

} // namespace quorvals
