#pragma once

#include <functional>
#include <optional>
#include <QString>
#include <set>
#include <string>
#include <vector>

namespace quorvals {

// An entry of a ranked source (a character of a dictionary) as a picture would ask it.
struct RankedEntry {
    QString text;   // what the picture draws
    QString answer; // empty when the source gives none
};

struct ReadyCard {
    long long rank = 0; // counting from 1
    QString text;
    QString answer;
};

struct ReadyCards {
    std::vector<ReadyCard> cards;
    // "呐 (rank 147): no answer", one each, in rank order.
    std::vector<std::string> passedOver;
    bool rankedEnough = true; // false when the source ran out before `count` cards
};

// Why a text cannot be drawn, or nothing.
using DrawCheck = std::function<std::optional<std::string>(const QString& text)>;

// The cards of a ready deck: from rank `first` on, the first `count` entries it can make. An entry
// without an answer, with one the quiz could not ask, that `cannotDraw` refuses, or (unless
// `sharedAnswers`) with the answer of an earlier card or of one of `answersTaken` (as the quiz
// compares them) is passed over. Throws std::runtime_error when `first` is beyond the source.
ReadyCards chooseReadyCards(const std::vector<RankedEntry>& ranked, long long first,
                            long long count, bool sharedAnswers,
                            const std::set<std::string>& answersTaken = {},
                            const DrawCheck& cannotDraw = {});

// The one line that says what was passed over, naming the first few; empty when nothing was.
std::string passedOverLine(const ReadyCards& cards, const std::string& one,
                           const std::string& many);

// The answers of the pictures already in a folder, as the quiz compares them; none when it
// does not exist.
std::set<std::string> answersInFolder(const std::string& folder);

} // namespace quorvals
