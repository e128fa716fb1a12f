// The learners' table of Chinese answers, read on Debian 12's Unihan data, and the choice of
// the cards a ready deck makes.

#include "cards/AnswerRules.h"
#include "ChineseCharacters.h"
#include "LearnerMeanings.h"
#include "PictureRules.h"
#include "ready/ReadyDeck.h"
#include "unihan/DebianUnihan.h"

#include <gtest/gtest.h>
#include <map>
#include <QRegularExpression>

namespace quorvals {
namespace {

// Tests the learners' table of Chinese answers and the choice of a ready deck's cards.
// readLearnerMeanings parses tab-separated lines into a table keyed by character, and the tests
// check both what it keeps and how it refuses a bad line by its number. Fixture tests then read
// the ranked FSimplified and FTraditional decks from test::DebianUnihanTest. They check that the
// first kTableSize ranks are all in learnerMeanings(), and that their answers are typable,
// distinct and survive a picture's file name. Last, chooseReadyCards is driven with a small ranked
// list to show what it passes over and when it still makes the count.
TEST(LearnerMeanings, ReadsCharacterAnswerAndTraditionalFormAfterComments) {
    // Of seven lines, the comment and the blank line are skipped, leaving five entries. A third
    // field is told apart by its form: 後 is a traditional form, while hon3, letters and a tone
    // digit, is jyutping. A trailing "# ..." field is a comment, and "-" keeps the character with
    // an empty answer.
    const auto table = readLearnerMeanings("# a comment\n"
                                           "\n"
                                           "我\tI\n"
                                           "后\tafter\t後\t# 后 stands for 後\n"
                                           "呐\t-\t# left out\n"
                                           "会\tcan\t會\twui5\n"
                                           "看\tto look\thon3\n");
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table.at(U'我').answer, "I");
    EXPECT_EQ(table.at(U'后').traditional, "後");
    EXPECT_EQ(table.at(U'会').traditional, "會");
    EXPECT_EQ(table.at(U'会').jyutping, "wui5");
    EXPECT_EQ(table.at(U'看').jyutping, "hon3");
    EXPECT_TRUE(table.at(U'看').traditional.isEmpty());
    EXPECT_TRUE(table.at(U'呐').answer.isEmpty());
}

TEST(LearnerMeanings, RefusesAMalformedLineByItsNumber) {
    // The cases cover a missing answer, two characters as the key, an empty answer, a traditional
    // form of two characters, a fifth field, jyutping before the traditional form, a tone of 7,
    // and a repeated character.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"我\n", "line 2: not CHARACTER<TAB>ANSWER[<TAB>TRADITIONAL][<TAB>JYUTPING]"},
        {"我们\twe\n", "line 2: not CHARACTER<TAB>ANSWER[<TAB>TRADITIONAL][<TAB>JYUTPING]"},
        {"我\t\n", "line 2: not CHARACTER<TAB>ANSWER[<TAB>TRADITIONAL][<TAB>JYUTPING]"},
        {"我\tI\t後後\n", "line 2: not CHARACTER<TAB>ANSWER[<TAB>TRADITIONAL][<TAB>JYUTPING]"},
        {"我\tI\t後\textra\n", "line 2: not CHARACTER<TAB>ANSWER[<TAB>TRADITIONAL][<TAB>JYUTPING]"},
        {"我\tI\tngo5\t後\n", "line 2: not CHARACTER<TAB>ANSWER[<TAB>TRADITIONAL][<TAB>JYUTPING]"},
        {"我\tI\tngo7\n", "line 2: not CHARACTER<TAB>ANSWER[<TAB>TRADITIONAL][<TAB>JYUTPING]"},
        {"我\tI\n我\tme\n", "line 3: 我 twice"},
    };
    for (const auto& c : cases) {
        try {
            readLearnerMeanings(std::string("# header\n") + c.text);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

using DebianLearnerMeaningsTest = test::DebianUnihanTest;

// The table must hold exactly this many entries, and the loops below look only at this many ranks
// of each deck.
constexpr std::size_t kTableSize = 1000;

TEST_F(DebianLearnerMeaningsTest, TheTableGivesTheThousandMostFrequentCharacters) {
    // Guards the indexing of (*FSimplified)[rank] in the loop below.
    ASSERT_GE(FSimplified->size(), kTableSize);
    const auto& table = learnerMeanings();
    EXPECT_EQ(table.size(), kTableSize);
    // The table is keyed by code point, so each character is reduced to its first UCS-4 value.
    for (std::size_t rank = 0; rank < kTableSize; ++rank)
        EXPECT_TRUE(table.count((*FSimplified)[rank].character.toUcs4().front()))
            << "rank " << rank + 1 << ": " << (*FSimplified)[rank].character.toStdString();
}

// Letters, digits, marks, punctuation and symbols, one space between words: no control,
// format or other invisible character that a learner could neither see nor type.
bool typable(const QString& answer) {
    // simplified() trims and collapses whitespace, so leading, trailing or doubled spaces, tabs
    // and newlines fail here, before any character is looked at.
    if (answer != answer.simplified())
        return false;
    for (const QChar c : answer) {
        // Only the plain space passes; any other Separator_Space, such as a no-break space, falls
        // to the refusal below.
        if (c == u' ')
            continue;
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
    }
    return true;
}

// Where a learner's textbook and the database part: the meanings of near words, and the
// Cantonese reading of the meaning asked, in both scripts.
TEST_F(DebianLearnerMeaningsTest, FirstRanksAsALearnerReadsThem) {
    // The same meaning and jyutping are expected in the simplified and the traditional deck. 么 and
    // 什 give pinyin (me5, shen2) as their meaning.
    const struct {
        const char* simplified;
        const char* traditional;
        const char* meaning;
        const char* jyutping;
    } cases[] = {
        {"做", "做", "to do", "zou6"},   {"作", "作", "to make", "zok3"},
        {"路", "路", "road", "lou6"},    {"道", "道", "way", "dou6"},
        {"里", "裡", "inside", "leoi5"}, {"么", "麼", "me5", "mo1"},
        {"会", "會", "can", "wui5"},     {"看", "看", "to look", "hon3"},
        {"我", "我", "I", "ngo5"},       {"应", "應", "should", "jing1"},
        {"率", "率", "rate", "leot6"},   {"画", "畫", "painting", "waa2"},
        {"什", "什", "shen2", "sam6"},
    };
    // Searches only the first kTableSize ranks. On a miss it returns an empty ChineseCharacter, so
    // the comparisons that follow fail too.
    const auto find = [](const std::vector<ChineseCharacter>& deck, const char* character) {
        for (std::size_t rank = 0; rank < kTableSize; ++rank)
            if (deck[rank].character == QString::fromUtf8(character))
                return deck[rank];
        ADD_FAILURE() << character << " is not in the first ranks";
        return ChineseCharacter{};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.simplified);
        for (const ChineseCharacter& found :
             {find(*FSimplified, c.simplified), find(*FTraditional, c.traditional)}) {
            EXPECT_EQ(found.meaning.toStdString(), c.meaning);
            EXPECT_EQ(found.jyutping.toStdString(), c.jyutping);
        }
    }
}

TEST_F(DebianLearnerMeaningsTest, AThousandMeaningsShareNoAnswerAndTheQuizAsksEachExactly) {
    // Matches lowercase letters followed by a tone digit from 1 to 5, as in me5.
    const QRegularExpression pinyin(QStringLiteral("^[a-z]+[1-5]$"));
    for (const auto* deck : {FSimplified, FTraditional}) {
        std::map<std::string, std::string> characterByAnswer;
        int leftOut = 0;
        for (std::size_t rank = 0; rank < kTableSize; ++rank) {
            const ChineseCharacter& c = (*deck)[rank];
            const std::string character = c.character.toStdString();
            if (c.meaning.isEmpty()) {
                ++leftOut;
                continue;
            }
            const std::string answer = c.meaning.toStdString();
            EXPECT_TRUE(typable(c.meaning)) << character << " " << answer;
            EXPECT_EQ(answerRefusal(answer, 100000), std::nullopt) << character << " " << answer;
            // The answer must come back unchanged from a picture named "1.<answer>.bmp".
            EXPECT_EQ(answerTextOf("1." + answer + ".bmp"), answer);
            // Keying by comparedFormOf counts two answers as shared whenever they compare equal.
            // emplace hands back the earlier entry, which names the other character in the
            // failure.
            const auto [at, added] = characterByAnswer.emplace(comparedFormOf(answer), character);
            EXPECT_TRUE(added) << character << " and " << at->second << " share " << answer;
            // A grammatical character asks for its pinyin, as the pinyin deck spells it.
            if (pinyin.match(c.meaning).hasMatch()) {
                EXPECT_EQ(c.meaning, c.pinyin) << character;
            }
        }
        // The only meanings left empty among these ranks are those of the two characters marked
        // "-" in the table.
        EXPECT_EQ(leftOut, 2) << "呐 and 嘛";
    }
}

TEST(ChooseReadyCards, PassesOverWhatItCannotAskAndStillMakesTheCount) {
    // Each entry is a character and its answer. 二 has no answer, 三 repeats 一's answer, 四 holds
    // "=", and 六 fails the draw check below.
    const std::vector<RankedEntry> ranked = {
        {"一", "one"},  {"二", ""},    {"三", "one"},   {"四", "x=y"},
        {"五", "five"}, {"六", "six"}, {"七", "seven"}, {"八", "eight"},
    };
    const DrawCheck noFontForSix = [](const QString& text) -> std::optional<std::string> {
        if (text == "六")
            return "no installed font has the character 六";
        return std::nullopt;
    };
    const auto answers = [](const ReadyCards& chosen) {
        std::vector<std::string> texts;
        for (const ReadyCard& card : chosen.cards)
            texts.push_back(std::to_string(card.rank) + " " + card.answer.toStdString());
        return texts;
    };

    // Starting at rank 1 and asking for 3 meanings, ranks 2, 3, 4 and 6 are passed over with their
    // reasons, giving ranks 1, 5 and 7.
    const ReadyCards meanings = chooseReadyCards(ranked, 1, 3, false, {}, noFontForSix);
    EXPECT_EQ(answers(meanings), (std::vector<std::string>{"1 one", "5 five", "7 seven"}));
    EXPECT_EQ(meanings.passedOver,
              (std::vector<std::string>{
                  "二 (rank 2): no answer", "三 (rank 3): \"one\" is the answer of 一 (rank 1)",
                  "四 (rank 4): the answer holds \"=\"; scores.txt could not keep its score",
                  "六 (rank 6): no installed font has the character 六"}));
    EXPECT_TRUE(meanings.rankedEnough);
    EXPECT_EQ(passedOverLine(meanings, "character", "characters"),
              "Passed over 4 characters this deck cannot ask: 二 (rank 2): no answer; 三 (rank 3): "
              "\"one\" is the answer of 一 (rank 1); 四 (rank 4): the answer holds \"=\"; "
              "scores.txt could not keep its score; 六 (rank 6): no installed font has the "
              "character 六");

    // Readings share answers by nature; a folder's answers count against a meaning deck.
    EXPECT_EQ(answers(chooseReadyCards(ranked, 1, 2, true)),
              (std::vector<std::string>{"1 one", "3 one"}));
    // With "one" already taken, 一 and 三 drop out, and 二 and 四 fail as before. 六 is kept because no
    // draw check is given here.
    EXPECT_EQ(answers(chooseReadyCards(ranked, 1, 2, false, {comparedFormOf("one")})),
              (std::vector<std::string>{"5 five", "6 six"}));

    // From rank 7 only 七 and 八 remain of the 5 asked for, so rankedEnough is false. Nothing was
    // passed over, so the line is empty.
    const ReadyCards short_ = chooseReadyCards(ranked, 7, 5, false);
    EXPECT_EQ(answers(short_), (std::vector<std::string>{"7 seven", "8 eight"}));
    EXPECT_FALSE(short_.rankedEnough);
    EXPECT_EQ(passedOverLine(short_, "character", "characters"), "");
    // Rank 9 lies past the eight entries, which throws rather than returning an empty choice.
    EXPECT_THROW(chooseReadyCards(ranked, 9, 1, false), std::runtime_error);
}

} // namespace
} // namespace quorvals
