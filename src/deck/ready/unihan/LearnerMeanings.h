#pragma once

#include <QString>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace quorvals {

struct LearnerMeaning {
    QString answer;      // empty when the character is left out of meaning decks
    QString traditional; // the traditional form of this meaning, when the table names one
    QString jyutping;    // the Cantonese reading of this meaning, where Unihan's first is another
};

// The answers chosen for learners (learner-meanings.txt, compiled in), by simplified character.
const std::unordered_map<char32_t, LearnerMeaning>& learnerMeanings();

// Reads a table in that format. Throws std::runtime_error naming the line of the first entry that
// is not one character, a tab and an answer (then optionally a traditional form, a jyutping
// reading, or both), or that names a character twice.
std::unordered_map<char32_t, LearnerMeaning> readLearnerMeanings(std::string_view text);

} // namespace quorvals
