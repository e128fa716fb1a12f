// Packages made to hurt: nesting deeper than any stack, numbers at the edge of their type, text
// that is not UTF-8, views that would run for ever, and runs killed while they read.

#include "DeckSupport.h"
#include "PackageMaker.h"
#include "TempFolder.h"

#include <csignal>
#include <filesystem>
#include <QProcess>
#include <sqlite3.h>
#include <sys/stat.h>

namespace quorvals {
namespace {

using test::PackageMaker;
using test::TempFolder;

// The older form's package after SQL statements on its database.
void writeChanged(const PackageMaker& maker, const std::string& path, const char* statements) {
    TempFolder folder;
    PackageMaker::writeDatabase(maker, folder / "db", false);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / "db").c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, &error), SQLITE_OK) << error;
    sqlite3_free(error);
    sqlite3_close(db);
    test::writeZip(path, {{"collection.anki2", QByteArray::fromStdString(folder.read("db"))},
                          {"media", "{}"}});
}

test::Run runAnki(const TempFolder& folder, const QStringList& more = {}) {
    return test::runDeck(QStringList{"anki", QString::fromStdString(folder / "deck.apkg")} + more);
}

TEST(HostilePackage, DeepClozesAndEdgesOfNumbersAndText) {
    PackageMaker maker;
    const int cloze = maker.cloze();
    const int basic = maker.basic();
    QString deep, unclosed;
    for (int i = 0; i < 50000; ++i)
        deep += "{{c1::";
    deep += "core" + QString(2 * 50000, '}');
    for (int i = 0; i < 32000; ++i)
        unclosed += "{{c1::";
    maker.addNote(cloze, 1, {deep, ""});
    maker.addNote(cloze, 1, {unclosed + "{{c1::shut}}", ""});
    maker.addNote(basic, 1, {"cat", "gato"});
    maker.addNote(basic, 1, {"dog", "perro"});
    TempFolder folder;
    // The last card's number at the edge of a 32-bit integer; the dog's answer in Latin-1.
    writeChanged(maker, folder / "deck.apkg",
                 "UPDATE cards SET ord = 2147483647 WHERE nid = (SELECT MAX(nid) FROM cards "
                 "WHERE nid IN (SELECT id FROM notes WHERE flds LIKE '%shut%'));"
                 "UPDATE notes SET flds = CAST(X'646F671F706572E96F' AS TEXT) "
                 "WHERE flds LIKE 'dog%';");
    const test::Run run = runAnki(folder, {QString::fromStdString(folder / "out")});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("card 1: refused \"per\xEF\xBF\xBDo\": the answer field \"Back\" is not "
                           "valid UTF-8"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(", c2147483648: refused"), std::string::npos) << run.err;
    const test::ReadDeck read = test::readDeckAsTheQuiz(folder / "out");
    std::set<std::string> answers;
    for (const auto& [name, answer] : read.answerByName)
        answers.insert(answer);
    EXPECT_EQ(answers, (std::set<std::string>{"core", "gato"}));
}

TEST(HostilePackage, ManyDecksAndFieldsTakeTimeInProportion) {
    PackageMaker maker;
    // A thousand levels deep, and many side by side.
    QString name = "Top";
    for (int i = 0; i < 20000; ++i)
        maker.addDeck(i < 1000 ? name += "::d" + QString::number(i) : "Deck " + QString::number(i));
    QStringList fields, values;
    for (int i = 0; i < 10000; ++i) {
        fields.append("F" + QString::number(i));
        values.append(i == 9999 ? "last" : "");
    }
    const int wide = maker.addNoteType("Wide", false, fields,
                                       {{"Card 1", "{{F0}}{{F9999}}", "{{F0}}{{F9999}}{{F1}}"}});
    for (int i = 0; i < 50; ++i)
        maker.addNote(wide, 1, values);
    TempFolder folder;
    maker.write(folder / "deck.apkg", PackageMaker::Form::Anki21);
    const test::Run listing = runAnki(folder, {"--list"});
    EXPECT_EQ(listing.exitCode, 0) << listing.err;
    EXPECT_NE(listing.out.find("  Top::d0: 0 cards\n"), std::string::npos)
        << listing.out.substr(0, 500);
    const test::Run run = runAnki(folder, {QString::fromStdString(folder / "out")});
    EXPECT_EQ(run.exitCode, 1) << run.err; // no answer: F1 is empty
    EXPECT_NE(
        run.err.find("note 50, card 1: refused entry \"last\": the answer field \"F1\" is empty"),
        std::string::npos)
        << run.err;
}

// Rows as Anki never writes them: cards stored backwards, a note without cards, a card without
// a note. Read side by side with their notes, the cards still come in the notes' order, each
// note numbered by its place among all of them; ids that are no numbers are refused.
TEST(HostilePackage, CardsMeetTheirNotesWhateverTheOrderOfTheRows) {
    PackageMaker maker;
    const int reversed = maker.basicAndReversed();
    const int basic = maker.basic();
    maker.addNote(basic, 1, {"sun", "sol"});
    maker.addNote(reversed, 1, {"cat", "gato"});
    maker.addNote(basic, 1, {"dog", "perro"});
    maker.addNote(basic, 1, {"moon", "luna"});
    maker.addNote(basic, 1, {"empty", ""});
    const std::string stored = "UPDATE cards SET id = 1000 - id;"
                               "DELETE FROM cards WHERE nid = 1700000000002;"
                               "DELETE FROM notes WHERE id = 1700000000003;";
    const struct {
        const char* name;
        std::string statements;
        int exitCode;
        std::string found;
    } cases[] = {
        {"out of order", stored, 1,
         "note 4, card 1: refused entry \"empty\": the answer field \"Back\" is empty"},
        // The first note's id as bytes, sorted after every number, and after the last card: its
        // card, the first, would find no note.
        {"an id in bytes",
         stored + "CREATE TABLE loose AS SELECT * FROM notes; DROP TABLE notes;"
                  "ALTER TABLE loose RENAME TO notes;"
                  "UPDATE notes SET id = CAST(id AS BLOB) WHERE flds LIKE 'sun%';"
                  "DELETE FROM cards WHERE nid = 1700000000004;",
         2, "the collection's notes are not in the order of their ids: an id is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        writeChanged(maker, folder / "deck.apkg", c.statements.c_str());
        const std::string out = folder / "out";
        const test::Run run = runAnki(folder, {"--dry-run", QString::fromStdString(out)});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.found), std::string::npos) << run.err;
        if (c.exitCode == 1) {
            EXPECT_EQ(run.out, out + "/1.sol.bmp  sun\n" + out + "/2.gato.bmp  cat\n" + out +
                                   "/3.cat.bmp  gato\n" + "Would make 3 pictures in " + out +
                                   " (numbers 1 to 3), refused 1\n");
        }
    }
}

TEST(HostilePackage, ViewsInPlaceOfTablesAreRefused) {
    PackageMaker maker;
    maker.addNote(maker.basic(), 1, {"cat", "gato"});
    TempFolder folder;
    // Sorting this would fill $TMPDIR and run for ever.
    writeChanged(maker, folder / "deck.apkg",
                 "ALTER TABLE notes RENAME TO real_notes;"
                 "CREATE VIEW notes AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                 "FROM n) SELECT i AS id, 1 AS mid, 'x' AS flds FROM n;");
    const test::Run run = runAnki(folder, {QString::fromStdString(folder / "out")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("the collection has no table \"notes\""), std::string::npos) << run.err;
}

TEST(HostilePackage, NoCopyIsLeftInTmpdirWhateverEndsTheRun) {
    PackageMaker maker;
    for (int i = 0; i < 2000; ++i)
        maker.addNote(maker.basic(), 1, {"cat " + QString::number(i), "gato"});
    TempFolder folder;
    maker.write(folder / "deck.apkg", PackageMaker::Form::Anki21);
    ASSERT_EQ(::mkdir((folder / "tmp").c_str(), 0700), 0);
    // Qt makes a runtime folder in TMPDIR where it is not given one.
    ASSERT_EQ(::mkdir((folder / "runtime").c_str(), 0700), 0);
    for (const int signal : {SIGKILL, SIGTERM, SIGINT, 0}) {
        SCOPED_TRACE(signal);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TMPDIR", QString::fromStdString(folder / "tmp"));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder / "runtime"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(QUORVALS_DECK),
                      {"anki", "--list", QString::fromStdString(folder / "deck.apkg")});
        ASSERT_TRUE(process.waitForStarted());
        if (signal)
            ::kill(pid_t(process.processId()), signal);
        process.waitForFinished(120000);
        EXPECT_TRUE(std::filesystem::is_empty(folder / "tmp"));
    }
    // A TMPDIR that is not there: the usual /tmp, and never the root.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", QString::fromStdString(folder / "missing"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUORVALS_DECK),
                  {"anki", "--list", QString::fromStdString(folder / "deck.apkg")});
    process.waitForFinished(120000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

} // namespace
} // namespace quorvals
