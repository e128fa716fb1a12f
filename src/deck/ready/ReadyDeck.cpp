/*
 * Picks the cards of a ready deck from a ranked list, reports what it skipped, and gathers the
 * answers a target folder already holds. chooseReadyCards walks the ranking from a starting rank
 * and records a reason for each entry it passes over. passedOverLine turns those reasons into one
 * summary line. answersInFolder supplies the set that chooseReadyCards checks new answers against
 * when answers may not be shared.
 */
#include "ready/ReadyDeck.h"

#include "cards/AnswerRules.h"
#include "PictureFolder.h"
#include "PictureRules.h"

#include <filesystem>
#include <map>
#include <stdexcept>

namespace quorvals {
namespace {

// How many passed-over entries passedOverLine names before it only counts the rest.
constexpr std::size_t kNamedInLine = 5;

} // namespace

ReadyCards chooseReadyCards(const std::vector<RankedEntry>& ranked, long long first,
                            long long count, bool sharedAnswers,
                            const std::set<std::string>& answersTaken,
                            const DrawCheck& cannotDraw) {
    // Ranks count from 1, so with 300 entries `first` must be 1 to 300; 301 throws.
    if (first < 1 || std::size_t(first) > ranked.size())
        throw std::runtime_error("The data ranks " + std::to_string(ranked.size()) +
                                 " entries; --first " + std::to_string(first) + " is beyond them");
    ReadyCards chosen;
    // Compared forms of the answers chosen so far, each with the rank of the card that took it, so
    // a later clash can name that card.
    std::map<std::string, long long> rankByAnswer;
    std::size_t index = std::size_t(first - 1);
    // The walk stops at the end of the ranking or once `count` cards are chosen; a count of 0
    // chooses none.
    for (; index < ranked.size() && (long long)chosen.cards.size() < count; ++index) {
        const RankedEntry& entry = ranked[index];
        const long long rank = (long long)index + 1;
        const auto passOver = [&](const std::string& why) {
            chosen.passedOver.push_back(entry.text.toStdString() + " (rank " +
                                        std::to_string(rank) + "): " + why);
        };
        if (entry.answer.isEmpty()) {
            passOver("no answer");
            continue;
        }
        const std::string answer = entry.answer.toStdString();
        // The number only changes the length of the name; the writer checks it again in place.
        if (const auto refusal = answerRefusal(answer, rank)) {
            passOver(*refusal);
            continue;
        }
        if (!sharedAnswers) {
            const std::string compared = comparedFormOf(answer);
            if (answersTaken.count(compared)) {
                passOver("\"" + answer + "\" is the answer of a picture in the folder already");
                continue;
            }
            if (const auto found = rankByAnswer.find(compared); found != rankByAnswer.end()) {
                passOver("\"" + answer + "\" is the answer of " +
                         ranked[std::size_t(found->second - 1)].text.toStdString() + " (rank " +
                         std::to_string(found->second) + ")");
                continue;
            }
        }
        if (cannotDraw)
            if (const auto reason = cannotDraw(entry.text)) {
                passOver(*reason);
                continue;
            }
        // An answer is claimed only after every check has passed, so an entry that cannot be drawn
        // does not block a later entry with the same answer.
        if (!sharedAnswers)
            rankByAnswer.emplace(comparedFormOf(answer), rank);
        chosen.cards.push_back({rank, entry.text, entry.answer});
    }
    // If 5 cards were asked for and the ranking ended after 3, this is false.
    chosen.rankedEnough = (long long)chosen.cards.size() == count;
    return chosen;
}

std::string passedOverLine(const ReadyCards& cards, const std::string& one,
                           const std::string& many) {
    const std::size_t passed = cards.passedOver.size();
    if (passed == 0)
        return {};
    std::string line = "Passed over " + std::to_string(passed) + " " + (passed == 1 ? one : many) +
                       " this deck cannot ask: ";
    // With 7 entries passed over, the first 5 reasons are joined by "; " and "; and 2 more"
    // follows.
    for (std::size_t i = 0; i < passed && i < kNamedInLine; ++i)
        line += (i ? "; " : "") + cards.passedOver[i];
    if (passed > kNamedInLine)
        line += "; and " + std::to_string(passed - kNamedInLine) + " more";
    return line;
}

std::set<std::string> answersInFolder(const std::string& folder) {
    std::set<std::string> answers;
    std::error_code error;
    // Given an error code, is_directory does not throw, and a missing folder yields the empty set.
    if (!std::filesystem::is_directory(folder, error))
        return answers;
    PictureFolder::list(folder, [&](const PictureFolder::Entry& entry) {
        // Answers are stored in compared form, so answers the quiz would take as equal collapse
        // into one entry.
        answers.insert(comparedFormOf(answerTextOf(entry.name)));
    });
    return answers;
}

} // namespace quorvals
