/*
 * Checks that readWordList turns word lists into entries that each carry a line, a text, an answer
 * and a problem message. The inputs are tab- or comma-separated text with quoting and HTML, every
 * kind of line end, UTF-8 or UTF-16 with a byte order mark, and KVTML XML. Each test builds the
 * bytes or loads a fixture and passes them to readWordList with a name and a pair of column
 * numbers. An empty pair leaves the choice of columns to the reader. The result is compared entry
 * by entry through expectList. A bad line becomes an entry with a problem, while an unpaired
 * UTF-16 surrogate and broken XML are expected to throw std::runtime_error.
 */
#include "WordList.h"

#include "DeckSupport.h"
#include "TempFolder.h"

#include <QStringEncoder>

namespace quorvals {
namespace {

// Returns the fixture's contents as bytes, since readWordList takes the contents and a name rather
// than opening a path itself.
QByteArray dataFile(const std::string& name) {
    return QByteArray::fromStdString(test::TempFolder::readFile(test::kDeckData + "/" + name));
}

// The problem defaults to empty, so a line that reads well needs only its line, text and answer.
struct Expected {
    int line;
    const char* text;
    const char* answer;
    const char* problem = "";
};

// The size is checked with ASSERT first so the loop never indexes past either vector, and
// SCOPED_TRACE names which entry failed.
void expectList(const WordList& list, const std::vector<Expected>& expected) {
    ASSERT_EQ(list.size(), expected.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        EXPECT_EQ(list[i].line, expected[i].line);
        EXPECT_EQ(list[i].text.toStdString(), expected[i].text);
        EXPECT_EQ(list[i].answer.toStdString(), expected[i].answer);
        EXPECT_EQ(list[i].problem, expected[i].problem);
    }
}

TEST(WordList, ReadsAnAnkiExportWithItsHeadersAndExtraColumns) {
    expectList(readWordList("farm-anki.txt", dataFile("farm-anki.txt"), {}), {{5, "牛", "cow"},
                                                                              {6, "羊", "sheep"},
                                                                              {7, "猪", "pig"},
                                                                              {9, "鸡", "chicken"},
                                                                              {10, "马", "horse"}});
}

// The expected texts show the quoting undone, "&" decoded and a line break inside a field turned
// into a space.
TEST(WordList, FollowsCommaSeparatorQuotingAndHtml) {
    expectList(readWordList("cities-anki.csv", dataFile("cities-anki.csv"), {}),
               {{3, "Paris, France", "paris"},
                {4, "The \"Big\" Apple", "new york"},
                {5, "Rome", "rome"},
                {6, "Bern & Zurich", "switzerland"},
                {7, "Two lines", "oslo"}}); // in HTML a line break is a space
}

TEST(WordList, ChosenColumnsAndLinesThatLackOne) {
    // The bytes open with the UTF-8 byte order mark and hold a line with only two columns, a blank
    // line and a line with a byte that is not valid UTF-8.
    const QByteArray list =
        "\xEF\xBB\xBF水\twater\tshui3\r\n火\tfire\r\n  \r\n木\tbad\xFF\tmu4\r\n";
    expectList(readWordList("-", list, {1, 3}), {{1, "水", "shui3"},
                                                 {2, "火", "", "there is no answer in column 3"},
                                                 {4, "", "", "the line is not valid UTF-8"}});
}

// A file whose lines end in CR alone is judged line by line, not as one line.
TEST(WordList, EveryKindOfLineEnd) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        const std::string e = end;
        const QByteArray list = QByteArray::fromStdString(
            "one\tuno" + e + "\"two\nlines\"\tdos" + e + "three\ttr\xE8s" + e + "four\tcuatro" + e);
        expectList(readWordList("-", list, {}), {{1, "one", "uno"},
                                                 {2, "two\nlines", "dos"},
                                                 {4, "", "", "the line is not valid UTF-8"},
                                                 {5, "four", "cuatro"}});
    }
}

// What Windows' Notepad saves as "Unicode".
TEST(WordList, Utf16WithItsByteOrderMark) {
    const QString text = QStringLiteral("\u6C34\twater\r\n\u706B\tfire\r\n");
    for (const auto& [encoding, mark] : {std::pair{QStringEncoder::Utf16LE, "\xFF\xFE"},
                                         std::pair{QStringEncoder::Utf16BE, "\xFE\xFF"}}) {
        QStringEncoder encoder(encoding);
        // The two-byte mark goes first, then the text, which the encoder writes in that byte order
        // with no mark of its own.
        const QByteArray file = QByteArray(mark, 2) + QByteArray(encoder(text));
        expectList(readWordList("-", file, {}), {{1, "\u6C34", "water"}, {2, "\u706B", "fire"}});
        // A high surrogate with no low surrogate after it, so the UTF-16 cannot be decoded and the
        // read must throw.
        const QByteArray loneHighSurrogate(
            encoding == QStringEncoder::Utf16LE ? "\x00\xD8" : "\xD8\x00", 2);
        EXPECT_THROW(readWordList("-", file + loneHighSurrogate + QByteArray(encoder(u"a")), {}),
                     std::runtime_error);
    }
}

TEST(WordList, ReadsKvtmlTranslationsByLanguage) {
    const QByteArray file = dataFile("travel.kvtml");
    // With no columns the first two translations are used, and entry 26 lacks a second one, so its
    // answer is empty with no problem.
    expectList(readWordList("travel.kvtml", file, {}),
               {{13, "车", "car"}, {21, "船", "boat"}, {26, "飞机", ""}});
    // Columns {2, 3} take the second and third translations, and an entry without the second gets
    // empty text.
    expectList(readWordList("travel.kvtml", file, {2, 3}),
               {{13, "car", "che1"}, {21, "boat", "chuan2"}, {26, "", "fei1ji1"}});
}

TEST(WordList, KvtmlOfTheOlderFormAndBrokenXml) {
    expectList(
        readWordList("-", "<?xml version=\"1.0\"?><kvtml><e><o>dog</o><t>Hund</t></e></kvtml>", {}),
        {{1, "dog", "Hund"}});
    try {
        readWordList("broken.kvtml", "<kvtml>\n<entry><translation id=\"0\">\n</kvtml>", {});
        FAIL() << "broken XML was read";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).substr(0, 7), "line 3:") << error.what();
    }
}

} // namespace
} // namespace quorvals
