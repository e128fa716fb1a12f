// Kanji decks: the romaji of readings, KANJIDIC2 as the reader sees it, and the ranks a deck
// draws from, in a fixture and on Debian 12's kanjidic-xml.

#include "cards/AnswerRules.h"
#include "commands/JapaneseCommand.h"
#include "DeckSupport.h"
#include "drawing/CardPainter.h"
#include "PictureRules.h"
#include "ready/KanjiDic.h"
#include "ready/Romaji.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <map>
#include <zlib.h>

namespace quorvals {
namespace {

using test::TempFolder;

TEST(Romaji, HepburnAsALearnerTypesIt) {
    const struct {
        const char16_t* kana;
        const char* romaji;
    } cases[] = {
        {u"しんぶん", "shinbun"},
        {u"きゃく", "kyaku"},
        {u"しゃしん", "shashin"},
        {u"ちゃ", "cha"},
        {u"じょ", "jo"},
        {u"ぢ", "ji"},
        {u"づ", "zu"},
        {u"を", "o"},
        {u"ふつ", "futsu"},
        {u"がっこう", "gakkou"},
        {u"まっちゃ", "matcha"},
        {u"きって", "kitte"},
        {u"こんや", "kon'ya"},
        {u"げんいん", "gen'in"},
        {u"さんぽ", "sanpo"},
        {u"キョウ", "kyou"},
        {u"ジュウ", "juu"},
        {u"コーヒー", "koohii"},
        {u"ファ", "fa"},
        {u"とお", "too"},
        // What is not kana, or cannot be spelled, gives nothing.
        {u"漢", ""},
        {u"っ", ""},
        {u"ーあ", ""},
        {u"a", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(romajiOf(QString::fromUtf16(c.kana)).toStdString(), c.romaji)
            << QString::fromUtf16(c.kana).toStdString();
}

// KANJIDIC2 writes a kun reading with a dot between the stem and the okurigana and with a hyphen
// where it is a prefix or suffix. kunAnswerOf drops both marks and romanises the whole word, so
// おお.きい gives ookii and -び gives bi. okuriganaOf returns only the kana after the dot, and an empty
// string when there is no dot.
TEST(Romaji, AKunReadingIsTheWholeWord) {
    EXPECT_EQ(kunAnswerOf(u"おお.きい"), "ookii");
    EXPECT_EQ(kunAnswerOf(u"あ.う"), "au");
    EXPECT_EQ(kunAnswerOf(u"い.く"), "iku");
    EXPECT_EQ(okuriganaOf(u"おお.きい"), "きい");
    EXPECT_EQ(okuriganaOf(u"やま"), "");
    EXPECT_EQ(kunAnswerOf(u"-び"), "bi");
    EXPECT_EQ(kunAnswerOf(u"ひと-"), "hito");
    EXPECT_EQ(kunAnswerOf(u"やま"), "yama");
}

// Writes text to path as a gzip file. gzwrite returns the count of uncompressed bytes it took, so
// the check compares that count with text.size(). ASSERT is used so a file that cannot be opened
// or written stops the helper before gzclose.
void writeGzip(const std::string& path, const std::string& text) {
    gzFile file = ::gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(::gzwrite(file, text.data(), unsigned(text.size())), int(text.size()));
    ::gzclose(file);
}

// Builds one <character> element, with misc placed in <misc> and readings in a single <rmgroup>.
// The arguments are pasted in unescaped, so callers pass ready-made markup and literals that need
// no escaping.
std::string character(const char* literal, const char* misc, const char* readings) {
    return std::string("<character><literal>") + literal + "</literal><misc>" + misc +
           "</misc><reading_meaning><rmgroup>" + readings +
           "</rmgroup></reading_meaning></character>";
}

// Four kanji: 山 is frequent and of grade 1; 川 has no frequency; 出 is most frequent; 鬱 has
// no kun reading and a meaning only in English.
const std::string kKanjidic =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE kanjidic2 [\n<!ELEMENT kanjidic2 (header,character*)>\n]>\n"
    "<kanjidic2><header><file_version>4</file_version></header>\n" +
    character("山", "<grade>1</grade><freq>131</freq><jlpt>4</jlpt>",
              "<reading r_type=\"pinyin\">shan1</reading><reading r_type=\"ja_on\">サン</reading>"
              "<reading r_type=\"ja_on\">セン</reading><reading r_type=\"ja_kun\">やま</reading>"
              "<meaning>mountain</meaning><meaning m_lang=\"fr\">montagne</meaning>") +
    character("川", "<grade>1</grade><jlpt>4</jlpt>",
              "<reading r_type=\"ja_on\">セン</reading><reading r_type=\"ja_kun\">かわ</reading>"
              "<meaning>stream</meaning><meaning>river</meaning>"
              "<meaning m_lang=\"fr\">rivière</meaning>") +
    character("出", "<grade>1</grade><freq>13</freq><jlpt>4</jlpt>",
              "<reading r_type=\"ja_on\">シュツ</reading><reading r_type=\"ja_kun\">で.る</reading>"
              "<meaning>exit</meaning><meaning m_lang=\"fr\">sortir</meaning>") +
    character("鬱", "<grade>8</grade><freq>2000</freq><jlpt>1</jlpt>",
              "<reading r_type=\"ja_on\">ウツ</reading><meaning>gloom (depression)</meaning>") +
    "</kanjidic2>\n";

// Turns each ranked entry into "text answer", joined by one space. An empty answer therefore
// leaves a trailing space, as in "鬱 ", which is how the tests see entries kept without an answer.
std::vector<std::string> rows(const std::vector<RankedEntry>& ranked) {
    std::vector<std::string> rows;
    for (const RankedEntry& entry : ranked)
        rows.push_back((entry.text + u' ' + entry.answer).toStdString());
    return rows;
}

// Reads the fixture back from gzip, then ranks the four kanji under different requests: each
// answer form, a grade filter, a JLPT filter and another meaning language.
TEST(KanjiDic, RanksByFrequencyFiltersAndAnswersInEachForm) {
    TempFolder folder;
    writeGzip(folder / "kanjidic2.xml.gz", kKanjidic);
    const std::vector<Kanji> kanjidic = readKanjidic(folder / "kanjidic2.xml.gz");
    ASSERT_EQ(kanjidic.size(), 4u);
    // On readings keep their file order, which matters because the On deck answers with the first
    // one (山 gives san, not sen).
    EXPECT_EQ(kanjidic[0].on, (QStringList{"サン", "セン"}));

    // Builds a JapaneseRequest from the arguments and returns rankedKanji's result as rows. A
    // grade or jlpt of 0 leaves that filter off, as the first three checks show by keeping all
    // four kanji.
    const auto ranked = [&](KanjiAnswer answer, int grade = 0, int jlpt = 0,
                            const char* lang = "en") {
        JapaneseRequest request;
        request.answer = answer;
        request.grade = grade;
        request.jlpt = jlpt;
        request.language = QString::fromLatin1(lang);
        return rows(rankedKanji(kanjidic, request));
    };
    // Order follows <freq>: 出 (13), then 山 (131), then 鬱 (2000), with 川, which has no freq, last.
    // 川 answers river though its first English meaning is stream, so the answer is not simply the
    // first <meaning>. "gloom (depression)" is shortened to gloom.
    EXPECT_EQ(ranked(KanjiAnswer::Meaning),
              (std::vector<std::string>{"出 exit", "山 mountain", "鬱 gloom", "川 river"}));
    EXPECT_EQ(ranked(KanjiAnswer::On),
              (std::vector<std::string>{"出 shutsu", "山 san", "鬱 utsu", "川 sen"}));
    // A kun answer with okurigana changes the card text as well, so 出 with で.る becomes 出る / deru.
    // 鬱 has no kun reading but stays in the deck with an empty answer.
    EXPECT_EQ(ranked(KanjiAnswer::Kun),
              (std::vector<std::string>{"出る deru", "山 yama", "鬱 ", "川 kawa"}));
    // Grade 1 drops 鬱 (grade 8). French takes the m_lang="fr" meanings, and the order by frequency
    // stays the same.
    EXPECT_EQ(ranked(KanjiAnswer::Meaning, 1, 0, "fr"),
              (std::vector<std::string>{"出 sortir", "山 montagne", "川 rivière"}));
    // JLPT 1 keeps only 鬱. It has no French meaning, yet it is still listed, with an empty answer.
    EXPECT_EQ(ranked(KanjiAnswer::Meaning, 0, 1, "fr"), (std::vector<std::string>{"鬱 "}));
}

// With both IPAGothic and Noto Sans CJK JP installed, the choice is Noto Sans CJK JP. A list
// holding only Chinese faces gives an empty string.
TEST(KanjiDic, KanjiAreDrawnInAJapaneseFaceWhereOneIsInstalled) {
    EXPECT_EQ(japaneseFamilyOf({"DejaVu Sans", "IPAGothic", "Noto Sans CJK JP"}),
              "Noto Sans CJK JP");
    EXPECT_EQ(japaneseFamilyOf({"WenQuanYi Zen Hei", "Noto Sans CJK SC"}), "");
}

// The face Qt resolves for the deck's kanji, not the name asked for: a .ttc of Noto Sans CJK holds
// the Chinese faces beside the Japanese one, and 直, 骨, 角, 画 and 今 differ between them.
TEST(KanjiDic, AKanjiDeckDrawsInTheJapaneseFaceQtResolves) {
    // A GUI application is set up before asking Qt for fonts. The test is skipped, not failed, on
    // machines without a Japanese face.
    test::ensureGuiApplication();
    const QString family = kanjiFamily({});
    if (family.isEmpty())
        GTEST_SKIP() << "no Japanese face is installed (fonts-noto-cjk has Noto Sans CJK JP)";
    // familyFor reports the family Qt actually uses for a text. Each listed kanji, and the kana in
    // 会う, must come out in the chosen family and not in a Chinese face of the same .ttc.
    CardPainter painter(family);
    for (const char* text : {"直", "骨", "角", "画", "今", "会う"})
        EXPECT_EQ(painter.familyFor(QString::fromUtf8(text)), family) << text;
    EXPECT_EQ(kanjiFamily(QStringLiteral("DejaVu Sans")), "DejaVu Sans"); // --font wins
}

// Each case must throw a runtime_error whose message holds the path, the reason and the package
// that provides the file. The cases are a missing file, a directory, an XML file with a different
// root element, and XML cut off partway.
TEST(KanjiDic, AFileItCannotReadIsNamed) {
    TempFolder folder;
    writeGzip(folder / "other.xml.gz", "<?xml version=\"1.0\"?><jmdict></jmdict>");
    writeGzip(folder / "broken.xml.gz", "<kanjidic2><character><literal>山</literal>");
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder / "missing.xml.gz", "No such file or directory"},
        {folder.path(), "not a regular file"},
        {folder / "other.xml.gz", "not KANJIDIC2 (no kanjidic2 element)"},
        {folder / "broken.xml.gz", "line 1: Premature end of document."},
    };
    // ADD_FAILURE records a reader that returns normally instead of throwing, and the loop goes on
    // to the next case.
    for (const auto& c : cases) {
        try {
            readKanjidic(c.path);
            ADD_FAILURE() << "no error for " << c.path;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot read KANJIDIC2: " + c.path + ": " + c.reason +
                          ". Debian's kanjidic-xml package installs it.");
        }
    }
}

// The file is read as it is decompressed, a piece at a time: markup, references and characters
// split across pieces read whole, and whatever is not well-formed XML is refused with its line.
TEST(KanjiDic, ReadsAPieceAtATimeAndRefusesMalformedXml) {
    // Uses a DOCTYPE whose internal subset holds "]" and ">" inside a comment and inside an
    // attribute default. The reader must therefore find the subset's real end, not the first "]>".
    TempFolder folder;
    // Past several pieces, so that the later characters straddle their ends at some byte.
    std::string padded = "<?xml version='1.0' encoding='utf-8'?>\n<!DOCTYPE kanjidic2 [\n"
                         "<!-- brackets ] and > in a comment -->\n<!ATTLIST x y CDATA \"]>\">\n]>\n"
                         "<kanjidic2>\n<!--" +
                         std::string(200000, '-').replace(0, 2, "x ") + "-->\n";
    // 3000 identical entries with single-quoted attributes, an entity reference and a character
    // reference. Each must decode to "mountain & hill!" however the piece boundaries fall.
    for (int i = 0; i < 3000; ++i)
        padded += character("山", "<freq>1</freq>",
                            "<reading r_type='ja_on'>サン</reading>"
                            "<meaning>mountain &amp; hill&#x21;</meaning>");
    writeGzip(folder / "padded.xml.gz", padded + "</kanjidic2>\n");
    const std::vector<Kanji> read = readKanjidic(folder / "padded.xml.gz");
    ASSERT_EQ(read.size(), 3000u);
    for (const Kanji& kanji : read) {
        ASSERT_EQ(kanji.literal, "山");
        ASSERT_EQ(kanji.on, QStringList{"サン"});
        ASSERT_EQ(kanji.meanings.at("en"), QStringList{"mountain & hill!"});
    }

    const std::string head = "<kanjidic2>\n";
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {head + "<character><literal>山</character>", "line 2: Opening and ending tag mismatch."},
        {head + "<meaning>a &nbsp; b</meaning>", "line 2: Entity 'nbsp' not declared."},
        {head + "\n<reading r_type=ja_on>サン</reading>",
         "line 3: Expected a quoted attribute value."},
        {head + "<literal>\xE5\xB1</literal>", "line 2: Encountered incorrectly encoded content."},
        {head + "<literal>山<b/></literal>", "line 2: Expected character data."},
        {head + "</kanjidic2><character/>", "line 2: Extra content at end of document."},
        {"<?xml version='1.0' encoding='Shift_JIS'?><kanjidic2/>",
         "line 1: the text is not in UTF-8"},
    };
    for (const auto& c : cases) {
        writeGzip(folder / "bad.xml.gz", c.text);
        try {
            readKanjidic(folder / "bad.xml.gz");
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot read KANJIDIC2: " + folder / "bad.xml.gz" + ": " + c.reason +
                          ". Debian's kanjidic-xml package installs it.");
        }
    }
}

// Debian 12's kanjidic-xml, as installed by tools/setup-debian.sh.
TEST(KanjiDic, DebianFirstRanksInEachForm) {
    // Reads KANJIDIC2 from its default location, so this test needs Debian's kanjidic-xml to be
    // installed.
    const std::vector<Kanji> kanjidic = readKanjidic();
    EXPECT_GT(kanjidic.size(), 13000u);
    // Returns the first six rows, so it needs at least six ranked kanji.
    const auto first = [&](KanjiAnswer answer, int grade = 0, int jlpt = 0) {
        JapaneseRequest request;
        request.answer = answer;
        request.grade = grade;
        request.jlpt = jlpt;
        const std::vector<std::string> all = rows(rankedKanji(kanjidic, request));
        return std::vector<std::string>(all.begin(), all.begin() + 6);
    };
    EXPECT_EQ(first(KanjiAnswer::Meaning),
              (std::vector<std::string>{"日 day", "一 one", "国 country", "会 meeting", "人 person",
                                        "年 year"}));
    EXPECT_EQ(first(KanjiAnswer::On), (std::vector<std::string>{"日 nichi", "一 ichi", "国 koku",
                                                                "会 kai", "人 jin", "年 nen"}));
    EXPECT_EQ(first(KanjiAnswer::Kun),
              (std::vector<std::string>{"日 hi", "一 hito", "国 kuni", "会う au", "人 hito",
                                        "年 toshi"}));
    // Grade 2 removes 日, 一, 人 and 年, and the kun deck writes okurigana into the card text (長い, 同じ,
    // 自ら).
    EXPECT_EQ(first(KanjiAnswer::Kun, 2),
              (std::vector<std::string>{"国 kuni", "会う au", "長い nagai", "同じ onaji", "時 toki",
                                        "自ら mizukara"}));
    EXPECT_EQ(first(KanjiAnswer::Meaning, 2),
              (std::vector<std::string>{"国 country", "会 meeting", "長 long", "同 same", "時 time",
                                        "自 oneself"}));
    // JLPT 4 leaves the first six of the unfiltered meaning-order ranking in place, here asked for
    // in the On form.
    EXPECT_EQ(
        first(KanjiAnswer::On, 0, 4),
        (std::vector<std::string>{"日 nichi", "一 ichi", "国 koku", "会 kai", "人 jin", "年 nen"}));
}

// The reviewed table covers the 1,000 kanji KANJIDIC2 ranks most frequent, and a meaning deck
// of them passes none over: no two share an answer, and the quiz asks each exactly.
TEST(KanjiDic, DebianThousandMostFrequentTakeTheReviewedMeanings) {
    // The default request gives a meaning deck with no filters. Its first 1000 entries must each
    // be a key of japaneseMeanings, whose size must be exactly 1000.
    constexpr std::size_t kTableSize = 1000;
    const std::vector<RankedEntry> ranked = rankedKanji(readKanjidic(), JapaneseRequest{});
    ASSERT_GE(ranked.size(), kTableSize);
    EXPECT_EQ(japaneseMeanings().size(), kTableSize);
    std::map<std::string, QString> kanjiByAnswer;
    std::map<QString, QString> answers;
    for (std::size_t rank = 0; rank < kTableSize; ++rank) {
        const RankedEntry& entry = ranked[rank];
        const std::string answer = entry.answer.toStdString();
        // The table is keyed by a code point. The text's first code point is looked up, and
        // value(0) gives 0 for an empty text instead of failing.
        EXPECT_TRUE(japaneseMeanings().count(entry.text.toUcs4().value(0)))
            << "rank " << rank + 1 << ": " << entry.text.toStdString();
        // answerRefusal must return nullopt, with 100000 passed as its second argument, for every
        // answer in the table's range.
        EXPECT_EQ(answerRefusal(answer, 100000), std::nullopt) << entry.text.toStdString();
        // Keyed by comparedFormOf(answer), so two answers that compare the same collide. A failed
        // emplace reports both kanji and the shared answer.
        const auto [at, added] = kanjiByAnswer.emplace(comparedFormOf(answer), entry.text);
        EXPECT_TRUE(added) << entry.text.toStdString() << " and " << at->second.toStdString()
                           << " share " << answer;
        answers.emplace(entry.text, entry.answer);
    }
    // Where KANJIDIC2's first meaning is no learner's, and near kanji told apart.
    for (const auto& [kanji, answer] : {std::pair{"校", "school"},
                                        {"対", "versus"},
                                        {"相", "mutual"},
                                        {"互", "each other"},
                                        {"経", "pass through"},
                                        {"参", "participate"},
                                        {"作", "make"},
                                        {"建", "build"},
                                        {"造", "construct"},
                                        {"顔", "face"},
                                        {"面", "surface"},
                                        {"所", "place"},
                                        {"場", "location"},
                                        {"金", "money"},
                                        {"私", "I"},
                                        {"英", "England"}})
        EXPECT_EQ(answers[QString::fromUtf8(kanji)].toStdString(), answer) << kanji;
}

} // namespace
} // namespace quorvals
