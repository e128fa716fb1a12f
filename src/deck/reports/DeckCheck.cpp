/*
 * Checks a picture deck folder the way the quiz reads it and gathers the problems and notes into a
 * DeckCheck, which checkReport writes out as text. DeckChecker::check lists the pictures in
 * number-then-name order and judges each one: its name, whether it loads, its size, blankness and
 * its answer. While judging, it files each picture under its compared answer, its case-folded name
 * and its picture hash. judgeShared then reports what several pictures share. A DeckChecker serves
 * one check: check moves its result out.
 */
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

// Separates names with ", ", e.g. {"1.a.png", "2.a.png"} gives "1.a.png, 2.a.png".
std::string joined(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

// Names sorted by number, then by name, so the report reads in deck order.
using ListedPicture = std::tuple<long long, std::string, bool>;

// Reads a deck as the quiz will: each picture, then what they share.
class DeckChecker {
public:
    explicit DeckChecker(std::string folder) : FFolder(std::move(folder)) {}

    // judgeShared must run after every judge call, because it reads the maps those calls fill. The
    // moved-out FCheck leaves a second call nothing to return.
    DeckCheck check() {
        for (const auto& [number, name, isRegularFile] : listedPictures())
            judge(name, isRegularFile);
        judgeShared();
        return std::move(FCheck);
    }

private:
    // Merges the folder's picture entries with the other regular files that scores.txt names and
    // that canHaveScoreLine accepts. Temporary files are reported as problems instead of being
    // judged.
    std::vector<ListedPicture> listedPictures() {
        std::vector<ListedPicture> entries;
        // The quiz also draws the lines of scores.txt that name a regular file, whatever its
        // ending.
        ScoreStore scores;
        // A scores.txt that fails to load becomes a problem, and the listing goes on.
        try {
            ScoreFile(FFolder).load(scores);
        } catch (const QuizError& error) {
            FCheck.problems.push_back(std::string(ScoreFile::kFileName) + ": " + error.what() +
                                      "; the quiz asks nothing");
        }
        std::vector<std::string> temporaries;
        PictureFolder::list(
            FFolder,
            [&](const PictureFolder::Entry& entry) {
                entries.emplace_back(pictureNumberOf(entry.name), std::string(entry.name),
                                     entry.isRegularFile);
            },
            [&](const PictureFolder::OtherEntry& entry) {
                if (AtomicFile::isTemporary(entry.name))
                    temporaries.emplace_back(entry.name);
                else if (!entry.name.empty() && canHaveScoreLine(entry.name) &&
                         scores.indexOf(entry.name) >= 0 && entry.isRegularFile())
                    entries.emplace_back(pictureNumberOf(entry.name), std::string(entry.name),
                                         true);
            });
        // Both lists are sorted so the report does not depend on the order the folder is read in.
        // Entries sort by number, then name, then the regular-file flag.
        std::sort(temporaries.begin(), temporaries.end());
        for (const std::string& name : temporaries)
            FCheck.problems.push_back(
                name + ": a temporary file left by a save or a deck run that was cut short; the "
                       "next quiz or quorvals-deck run removes it");
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    void problem(const std::string& name, const std::string& text) {
        FCheck.problems.push_back(name + ": " + text);
    }

    void judge(const std::string& name, bool isRegularFile) {
        ++FCheck.pictures;
        // Every listed name enters the folded map, even one that fails a later step, so case
        // clashes are reported for it too.
        FByFoldedName[caseFoldKey(name)].push_back(name);
        // An early return still leaves the picture counted in FCheck.pictures, but it gets no load
        // or answer checks.
        if (!canHaveScoreLine(name))
            return problem(name,
                           "the name holds \"=\" or a line break, so scores.txt cannot keep its "
                           "score");
        if (!isRegularFile)
            return problem(name, "the quiz cannot show it: not a regular file");
        // A picture that cannot be shown gets one problem, and its answer is not judged.
        if (judgeShown(name))
            judgeAnswer(name);
    }

    // What the quiz shows of a picture; false when it cannot show it at all.
    bool judgeShown(const std::string& name) {
        const std::string path = FFolder + "/" + name;
        const QtMessagesConcern concern(path);
        try {
            // A pixel beyond the box is enough to tell that the quiz clips it; the loader reads
            // no more of a huge file than that needs.
            const QImage corner =
                loadPictureFile(path, QSize(kPictureWidth + 1, kPictureHeight + 1));
            // Showable pictures are counted by folded name, so two names that differ only in case
            // count once, as the quiz takes them for one picture.
            FShowable.insert(caseFoldKey(name));
            // What the quiz shows of it: the box's worth from the top-left corner.
            const QImage shown =
                corner.copy(QRect(0, 0, kPictureWidth, kPictureHeight) & corner.rect());
            // judgeAnswer reads this hash through FHash, so it must follow judgeShown for the same
            // name.
            FHash = pictureHash(shown);
            if (isBlankPicture(shown))
                problem(name, "the quiz shows it blank: every pixel it shows is white");
            // The loader was asked for at most one pixel beyond the box, so a corner wider or
            // taller than the box means the file itself is larger.
            if (corner.width() > kPictureWidth || corner.height() > kPictureHeight) {
                // The file is opened again to read its full size from the image header; when that
                // fails, the message gives no numbers.
                const QSize size = QImageReader(openInput(path).get()).size();
                problem(name, (size.isValid() ? std::to_string(size.width()) + " x " +
                                                    std::to_string(size.height()) + " is larger"
                                              : std::string("it is larger")) +
                                  " than the picture box (" + std::to_string(kPictureWidth) +
                                  " x " + std::to_string(kPictureHeight) +
                                  "); the quiz shows only its top-left corner");
            }
        } catch (const std::exception& error) {
            problem(name, std::string("the quiz cannot show it: ") + error.what());
            return false;
        }
        return true;
    }

    void judgeAnswer(const std::string& name) {
        const std::string answer = answerTextOf(name);
        // A name with fewer than two dots is reported as asking for its ending. Like an empty
        // answer, it stays out of FByAnswer and FByPicture, so it joins no shared-answer or
        // lookalike note.
        if (std::count(name.begin(), name.end(), '.') < 2)
            problem(name, "asks for " + quoted(answer) + ", the ending: put a number in front (1." +
                              name + ")");
        else if (answer.empty())
            problem(name, "asks for an empty answer");
        else {
            FByAnswer[comparedFormOf(answer)].push_back(name); // as the quiz compares them
            FByPicture.emplace_back(FHash, name);
        }
        // Character problems are checked for every answer, including the ones flagged above. A
        // leading or trailing blank is reported only when there is no character problem.
        if (const auto characters = answerCharacterProblem(answer))
            problem(name, *characters);
        else if (!answer.empty() && (answer.front() == ' ' || answer.back() == ' '))
            problem(name, "the answer " + quoted(answer) +
                              (answer.front() == ' ' ? " starts" : " ends") +
                              " with a blank, which no one sees");
    }

    void judgeShared() {
        // Answers are keyed by their compared form, so spellings the quiz treats as equal are
        // grouped. Names are listed in deck order because pictures are judged in sorted order.
        for (const auto& [answer, names] : FByAnswer)
            if (names.size() >= 2)
                FCheck.notes.push_back("the answer " + quoted(answer) + " is shared by " +
                                       joined(names));
        // FByPicture is read only here, so it is moved instead of copied.
        for (const std::string& names : lookalikeGroups(std::move(FByPicture)))
            FCheck.notes.push_back(names +
                                   " are the same picture asking for different answers: the "
                                   "learner cannot tell which is wanted");
        for (const auto& [key, names] : FByFoldedName)
            if (names.size() >= 2)
                FCheck.problems.push_back("the quiz takes " + joined(names) +
                                          " for one picture: their names differ only in letter "
                                          "case");
        FCheck.showable = int(FShowable.size());
        // A deck showing fewer pictures than the quiz's option count is a problem, even when every
        // picture is fine on its own.
        if (FCheck.showable < kOptionCount)
            FCheck.problems.push_back("the quiz needs at least " + std::to_string(kOptionCount) +
                                      " pictures it can show; this deck has " +
                                      std::to_string(FCheck.showable));
    }

    std::string FFolder;
    DeckCheck FCheck;
    // Picture names by the compared form of their answer; an answer with two or more names is
    // reported as shared.
    std::map<std::string, std::vector<std::string>> FByAnswer;
    // By folded name: the quiz takes names alike but for case as one picture.
    std::map<std::string, std::vector<std::string>> FByFoldedName;
    std::set<std::string> FShowable;
    std::uint64_t FHash = 0; // of the picture judgeShown last read
    // The hash and name of each picture with a usable answer, grouped by lookalikeGroups into
    // pictures that look alike but ask for different answers.
    std::vector<std::pair<std::uint64_t, std::string>> FByPicture;
};

} // namespace

DeckCheck checkDeck(const std::string& folder) {
    return DeckChecker(folder).check();
}

// Problems come first, then notes prefixed "note: ", then one summary line. For 1 picture, 0
// showable and 2 problems the summary reads "1 picture, 0 the quiz can show: 2 problems". With
// three notes it gets " (3 notes)" appended.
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
