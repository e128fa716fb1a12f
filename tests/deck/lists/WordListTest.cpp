#include "lists/WordList.h"

#include "DeckSupport.h"
#include "MemoryCap.h"
#include "TempFolder.h"

#include <algorithm>
#include <cstring>
#include <QStringEncoder>

namespace quorvals {
namespace {

QByteArray dataFile(const std::string& name) {
    return QByteArray::fromStdString(test::TempFolder::readFile(test::kDeckData + "/" + name));
}

struct Expected {
    int line;
    const char* text;
    const char* answer;
    const char* problem = "";
};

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

TEST(WordList, FollowsCommaSeparatorQuotingAndHtml) {
    expectList(readWordList("cities-anki.csv", dataFile("cities-anki.csv"), {}),
               {{3, "Paris, France", "paris"},
                {4, "The \"Big\" Apple", "new york"},
                {5, "Rome", "rome"},
                {6, "Bern & Zurich", "switzerland"},
                {7, "Two lines", "oslo"}}); // in HTML a line break is a space
}

TEST(WordList, ChosenColumnsAndLinesThatLackOne) {
    const QByteArray list =
        "\xEF\xBB\xBF水\twater\tshui3\r\n火\tfire\r\n  \r\n木\tbad\xFF\tmu4\r\n";
    expectList(readWordList("-", list, {1, 3}), {{1, "水", "shui3"},
                                                 {2, "火", "", "there is no answer in column 3"},
                                                 {4, "", "", "the line is not valid UTF-8"}});
}

// A list is decoded a piece at a time: a field that spans the end of a piece, and characters of
// several bytes on either side, come out as from one piece.
TEST(WordList, ReadsAcrossThePiecesItDecodes) {
    QByteArray list;
    int line = 1;
    std::size_t entries = 0;
    const auto add = [&](const QByteArray& text, int lineEnds = 1) {
        list += text;
        line += lineEnds;
        ++entries;
    };
    while (list.size() < (1 << 20) - 20)
        add("水火木\t" + QByteArray::number(line) + "\n");
    // The first piece ends after this field's own line end.
    const int quoted = line;
    add("\"a field\nover two lines\"\t\u00e9t\u00e9\n", 2);
    while (list.size() < (3 << 20))
        add("水火木\t" + QByteArray::number(line) + "\n");
    // A line longer than a piece, of characters of three bytes: the piece ends inside one.
    const int longLine = line;
    QByteArray water;
    for (int i = 0; i < 350'000; ++i)
        water += "水";
    add(water + "\tlong\n");

    const WordList read = readWordList("-", list, {});
    ASSERT_EQ(read.size(), entries);
    const auto at = std::find_if(read.begin(), read.end(),
                                 [&](const WordEntry& entry) { return entry.line == quoted; });
    ASSERT_NE(at, read.end());
    EXPECT_EQ(at->text.toStdString(), "a field\nover two lines");
    EXPECT_EQ(at->answer.toStdString(), "\u00e9t\u00e9");
    EXPECT_EQ((at + 1)->line, quoted + 2);
    EXPECT_EQ((at + 1)->answer.toStdString(), std::to_string(quoted + 2));
    EXPECT_EQ(read[read.size() - 2].text.toStdString(), "水火木");
    EXPECT_EQ(read.back().line, longLine);
    EXPECT_EQ(read.back().text, QString(350'000, QChar(0x6C34)));
    EXPECT_EQ(read.back().answer.toStdString(), "long");
    for (const WordEntry& entry : read)
        ASSERT_TRUE(entry.problem.empty()) << entry.line << ": " << entry.problem;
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
        const QByteArray file = QByteArray(mark, 2) + QByteArray(encoder(text));
        expectList(readWordList("-", file, {}), {{1, "\u6C34", "water"}, {2, "\u706B", "fire"}});
        const QByteArray loneHighSurrogate(
            encoding == QStringEncoder::Utf16LE ? "\x00\xD8" : "\xD8\x00", 2);
        EXPECT_THROW(readWordList("-", file + loneHighSurrogate + QByteArray(encoder(u"a")), {}),
                     std::runtime_error);
    }
}

// Anki's "Notes in Plain Text" export, one for each optional column ticked, as its exporter
// writes them: the marked columns come first (the tags last) and hold no field.
TEST(WordList, AnkiExportsWithEachOptionalColumn) {
    const struct {
        const char* ticked;
        const char* headers;
        const char* before; // the columns in front of the fields
        const char* after;
    } exports[] = {
        {"nothing", "", "", ""},
        {"unique identifier", "#guid column:1\n", "Ab00x&Yz\t", ""},
        {"notetype", "#notetype column:1\n", "Basic\t", ""},
        {"deck name", "#deck column:1\n", "Japanese::Animals\t", ""},
        {"tags", "#tags column:3\n", "", "\tanimals n5"},
        {"all of them", "#guid column:1\n#notetype column:2\n#deck column:3\n#tags column:6\n",
         "Ab00x&Yz\tBasic\tJapanese\t", "\tanimals"},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.ticked);
        const std::string before = e.before, after = e.after;
        const QByteArray file = QByteArray::fromStdString(
            "#separator:tab\n#html:false\n" + std::string(e.headers) + before + "犬\tdog" + after +
            "\n" + before + "猫\tcat" + after + "\n");
        const int first = 3 + int(std::count(e.headers, e.headers + std::strlen(e.headers), '\n'));
        expectList(readWordList("-", file, {}), {{first, "犬", "dog"}, {first + 1, "猫", "cat"}});
    }
}

TEST(WordList, AnkiExportColumnsByNameOrNumber) {
    const QByteArray file = "#separator:tab\n#html:false\n#guid column:1\n#tags column:5\n"
                            "#columns:guid\tFront\tBack\tReading\ttags\n"
                            "Ab00x&Yz\t犬\tdog\tinu\tanimals\n";
    expectList(readWordList("-", file, {{QStringLiteral("Front")}, {QStringLiteral("reading")}}),
               {{6, "犬", "inu"}});
    expectList(readWordList("-", file, {3, 4}), {{6, "dog", "inu"}});
    const struct {
        Columns columns;
        const char* message;
    } refused[] = {
        {{1, 2}, "column 1 holds the guid (the header #guid column:1), not a field"},
        {{{QStringLiteral("Front")}, {QStringLiteral("tags")}},
         "no column is named \"tags\"; the #columns: header names guid, Front, Back, Reading, "
         "tags"},
    };
    for (const auto& r : refused) {
        try {
            readWordList("-", file, r.columns);
            ADD_FAILURE() << "read: " << r.message;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), r.message);
        }
    }
    EXPECT_THROW(readWordList("-", "a\tb\n", {{QStringLiteral("Front")}, 2}), std::runtime_error)
        << "a name, and no #columns: header to find it by";
    try {
        readWordList("-", "#separator:tab\n# nothing but comments\n\n", {});
        FAIL() << "a list of comments was read";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "no entries: every line is blank or a comment");
    }
}

// With HTML, a field may be an image, or only a sound: said by the reader, never drawn blank.
TEST(WordList, AnkiExportFieldsThatAreImagesOrSounds) {
    const WordList list =
        readWordList("-",
                     "#separator:tab\n#html:true\n"
                     "<img src=\"vlc.png\">\tvlc\n"
                     "<div>Tokyo&nbsp;</div><div>[sound:tokyo.mp3]</div>\t東京[とうきょう]\n"
                     "[sound:a.mp3]\ta\n"
                     "b\t[sound:b.mp3]\n"
                     "c\t<img src='c.png'>\n",
                     {});
    expectList(list, {{3, "", "vlc"},
                      {4, "Tokyo", "東京[とうきょう]"},
                      {5, "", "a", "the text is only a sound"},
                      {6, "b", "", "the answer is only a sound, which cannot be typed"},
                      {7, "c", "", "the answer is only an image, which cannot be typed"}});
    EXPECT_EQ(list[0].images, QStringList{"vlc.png"});
}

// A cloze note of the export makes a picture of each deletion, as Anki makes its cards; brackets
// are text, as Anki shows a field no filter reads.
TEST(WordList, AnkiExportClozeNotesAndBrackets) {
    const WordList list = readWordList("-",
                                       "#separator:tab\n#html:true\n#notetype column:1\n"
                                       "Cloze\t{{c1::Monet}} painted<br>{{c2::Water Lilies::a "
                                       "flower}}\t\n"
                                       "Cloze\t我{{c1::是}}学生。\tBack extra\n"
                                       "Cloze\t{{c1::}} nothing\t\n"
                                       "Basic\tx[n]\ta[0]\n",
                                       {});
    expectList(list, {{4, "[...] painted\nWater Lilies", "Monet"},
                      {4, "Monet painted\n[a flower]", "Water Lilies"},
                      {5, "我[...]学生。", "是"},
                      {6, "[...] nothing", "", "the deletion c1 is empty"},
                      {7, "x[n]", "a[0]"}});
}

// Lists as LibreOffice Calc and Excel save them: no header line of Anki's, the separator told
// by the first record, RFC 4180 quoting, a byte order mark and CR LF; a first row that names
// the columns is no card.
TEST(WordList, SpreadsheetsReadAsTheySaveThem) {
    const QByteArray calc = "\xEF\xBB\xBF"
                            "Front;Back\r\n"
                            "\"Paris; France\";paris\r\n"
                            "\"The \"\"Big\"\" Apple\";\"new york\"\r\n"
                            "\"two\r\nlines\";two\r\n";
    expectList(readWordList("calc.csv", calc, {}), {{2, "Paris; France", "paris"},
                                                    {3, "The \"Big\" Apple", "new york"},
                                                    {4, "two\nlines", "two"}});
    const QByteArray excel = "cat,Katze\r\ndog,Hund\r\n";
    expectList(readWordList("excel.csv", excel, {}), {{1, "cat", "Katze"}, {2, "dog", "Hund"}});
    const QByteArray named = "Term\tDefinition\tNotes\nhund\tdog\tx\n";
    expectList(readWordList("named.csv", named, {}), {{2, "hund", "dog"}});
    // Told otherwise: the first row is a card, or names the columns.
    Columns noHeader;
    noHeader.header = Columns::Header::No;
    expectList(readWordList("named.csv", named, noHeader),
               {{1, "Term", "Definition"}, {2, "hund", "dog"}});
    Columns header(Column(QStringLiteral("katze")), Column(QStringLiteral("cat")));
    header.header = Columns::Header::Yes;
    expectList(readWordList("excel.csv", excel, header), {{2, "Hund", "dog"}});
    // The header names that --columns gives count as names.
    expectList(
        readWordList("swap.csv", "Hanzi,Meaning,Level\n水,water,1\n",
                     Columns(Column(QStringLiteral("Meaning")), Column(QStringLiteral("Hanzi")))),
        {{2, "water", "水"}});
    // Anki's export saved as .csv keeps its own headers.
    expectList(readWordList("anki.csv", "#separator:tab\nFront,x\tback\n", {}),
               {{2, "Front,x", "back"}});
}

// KWordQuiz's fill-in-the-blank: the bracketed words are asked for, the sentence drawn with a
// gap under the question; brackets with nothing in them are text.
TEST(WordList, KvtmlFillInTheBlank) {
    const QByteArray file =
        "<?xml version=\"1.0\"?>\n<kvtml version=\"2.0\"><entries>\n"
        "<entry id=\"0\"><translation id=\"0\"><text>kids like ice-cream</text></translation>"
        "<translation id=\"1\"><text>Kinder mögen [Eis]</text></translation></entry>\n"
        "<entry id=\"1\"><translation id=\"0\"><text>x</text></translation>"
        "<translation id=\"1\"><text>[ein] [Porsche] und []</text></translation></entry>\n"
        "</entries></kvtml>\n";
    expectList(readWordList("blanks.kvtml", file, {}),
               {{3, "kids like ice-cream\nKinder mögen [...]", "Eis"},
                {4, "x\n[...] [...] und []", "ein, Porsche"}});
}

TEST(WordList, ReadsKvtmlTranslationsByLanguage) {
    const QByteArray file = dataFile("travel.kvtml");
    expectList(readWordList("travel.kvtml", file, {}),
               {{13, "车", "car"}, {21, "船", "boat"}, {26, "飞机", "", "no second language"}});
    expectList(readWordList("travel.kvtml", file, {2, 3}),
               {{13, "car", "che1"}, {21, "boat", "chuan2"}, {26, "", "fei1ji1"}});
}

// Millions of lines that are not UTF-8 are each refused, in memory far below what a note of
// each took.
TEST(WordList, MillionsOfLinesNotUtf8TakeLittleMemory) {
    const QByteArray list = QByteArray("caf\xe9\n").repeated(8'000'000);
    test::MemoryCap cap(std::size_t{200} << 20);
    long long refused = 0;
    readWordList("latin1.txt", list, {}, nullptr, [&](WordEntry&& entry) {
        refused += entry.problem == "the line is not valid UTF-8";
    });
    EXPECT_EQ(refused, 8'000'000);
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
    // Ten million levels deep, under a cap of memory far below what they would take.
    QByteArray deep = "<kvtml>\n<entries>";
    for (int i = 0; i < 10'000'000; ++i)
        deep += "<a>";
    test::MemoryCap cap(std::size_t{1} << 30);
    try {
        readWordList("deep.kvtml", deep, {});
        FAIL() << "the nesting was read";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(),
                     "line 2: elements nested more than 64 deep, far deeper than a vocabulary "
                     "file's");
    }
}

// Each entry of a vocabulary file is kept as only what its columns need: many small entries
// take a few times the file, under a cap far below the maps of strings they once took.
TEST(WordList, ManyKvtmlEntriesTakeAFewTimesTheFile) {
    QByteArray file = "<?xml version=\"1.0\"?>\n<kvtml version=\"2.0\"><entries>\n";
    constexpr int kEntries = 200'000;
    for (int i = 0; i < kEntries; ++i)
        file += "<entry><translation id=\"0\"><text>w" + QByteArray::number(i) +
                "</text></translation><translation id=\"1\"><text>a" + QByteArray::number(i) +
                "</text></translation></entry>\n";
    file += "</entries></kvtml>\n";
    test::MemoryCap cap(std::size_t(file.size()) * 2);
    int entries = 0;
    WordEntry last;
    readWordList("many.kvtml", file, {}, nullptr, [&](WordEntry&& entry) {
        ++entries;
        last = std::move(entry);
    });
    EXPECT_EQ(entries, kEntries);
    expectList({last}, {{kEntries + 2, "w199999", "a199999"}});
}

// KWordQuiz's lessons and word types refer to entries; they are none themselves. Its empty rows
// are skipped, and languages past those wanted are never kept, whatever their number.
TEST(WordList, KvtmlLessonsAreNotEntries) {
    const QByteArray file = dataFile("lessons.kvtml");
    std::string choice;
    expectList(readWordList("lessons.kvtml", file, {}, &choice),
               {{19, "one", "eins"}, {36, "two", "zwei"}, {50, "three", "", "no second language"}});
    EXPECT_EQ(choice, "") << "two languages: nothing was chosen for the user";
    expectList(readWordList("lessons.kvtml", file, {{QStringLiteral("comment")}, 2}),
               {{19, "a number", "eins"},
                {36, "", "zwei", "no comment to draw"},
                {50, "", "", "no second language"}});
    expectList(
        readWordList("lessons.kvtml", file, {{QStringLiteral("German")}, {QStringLiteral("en")}}),
        {{19, "eins", "one"}, {36, "zwei", "two"}, {50, "", "three"}});
    expectList(readWordList("lessons.kvtml", file, {1, 300000001}),
               {{19, "one", "", "nothing in language 300000001"},
                {36, "two", "dos"},
                {50, "three", "", "nothing in language 300000001"}});
}

// What KHangMan's files hold: one language, and a hint for each word.
TEST(WordList, KvtmlOfOneLanguageAsksForTheWordByItsComment) {
    const QByteArray file = dataFile("hints.kvtml");
    std::string choice;
    expectList(readWordList("hints.kvtml", file, {}, &choice),
               {{15, "Large heavy animal with thick fur", "bear"},
                {23, "", "kangaroo", "no comment to draw"},
                {30, "Very large sea mammal", "whale"},
                {38, "Part of the body", "hand"}}); // the language it copies is not declared
    EXPECT_EQ(choice, "one language: each picture draws the comment and asks for the word");
    expectList(readWordList("hints.kvtml", file, {1, 2}),
               {{15, "bear", "", "no second language"},
                {23, "kangaroo", "", "no second language"},
                {30, "whale", "", "no second language"},
                {38, "hand", "Part of the body"}});
}

TEST(WordList, KvtmlThatCannotBeRead) {
    const struct {
        const char* file;
        const char* message;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml>\n<entries>\n<entry>\n"
         "<translation id=\"0\"><text>b\xE4r</text></translation>\n</entry></entries></kvtml>",
         "line 5: not valid UTF-8, which the file declares (was it saved in another encoding?)"},
        {"<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>",
         "XML, but not a KDE vocabulary file: its root is <svg>, not <kvtml>"},
        {"<kvtml version=\"2.0\"><entries/><lessons><container><entry id=\"0\"/></container>"
         "</lessons></kvtml>",
         "a KDE vocabulary file without entries"},
        {"<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"><name>English</name>"
         "</identifier></identifiers><entries><entry/></entries></kvtml>",
         "no language is named \"Latin\"; the file's languages are English, and \"comment\" is "
         "the first one's comment"},
    };
    for (const auto& c : cases) {
        try {
            readWordList("x.kvtml", c.file, {{QStringLiteral("Latin")}, 1});
            ADD_FAILURE() << "read: " << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // Latin-1 that says so is read as Latin-1.
    expectList(readWordList("x.kvtml",
                            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><kvtml><entries><entry>"
                            "<translation id=\"0\"><text>b\xE4r</text></translation>"
                            "<translation id=\"1\"><text>bear</text></translation>"
                            "</entry></entries></kvtml>",
                            {}),
               {{1, "b\u00e4r", "bear"}});
}

} // namespace
} // namespace quorvals
