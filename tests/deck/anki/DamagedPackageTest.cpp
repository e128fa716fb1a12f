// Packages are outside input: each damaged one gets one message naming what is wrong, and no
// deck folder is made.

#include "AnkiPackage.h"
#include "DeckSupport.h"
#include "PackageMaker.h"
#include "TempFolder.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace quorvals {
namespace {

using test::PackageMaker;
using test::TempFolder;

// Builds a collection database and returns its raw bytes through a scratch folder; newer selects
// the newest layout, whose bytes the cases below still have to pack with Zstandard before it
// stands for a sound anki21b collection.
QByteArray databaseOf(const PackageMaker& maker, bool newer) {
    TempFolder folder;
    PackageMaker::writeDatabase(maker, folder / "db", newer);
    return QByteArray::fromStdString(folder.read("db"));
}

// Each call builds a fresh maker holding one basic note, cat and gato, so the older and newer
// databases carry the same single note.
PackageMaker oneNote() {
    PackageMaker maker;
    maker.addNote(maker.basic(), 1, {"cat", "gato"});
    return maker;
}

TEST(DamagedPackage, EachGetsOneMessageAndNoFolder) {
    const QByteArray older = databaseOf(oneNote(), false);
    const QByteArray newer = databaseOf(oneNote(), true);
    // Packed once and shared: whole, it is the sound collection beside a damaged media map; cut to
    // its first half, it is a collection stopped short.
    const QByteArray newerPacked = test::zstdCompressed(newer);
    // The older database after one SQL statement.
    const auto changed = [&older](const char* statement) {
        // Each statement runs on its own copy in its own folder, so the bytes held in older stay
        // unchanged for the cases that zip them whole.
        TempFolder folder;
        folder.write("db", older.toStdString());
        sqlite3* db = nullptr;
        sqlite3_open((folder / "db").c_str(), &db);
        sqlite3_exec(db, statement, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return QByteArray::fromStdString(folder.read("db"));
    };
    const QByteArray noNotes = changed("DROP TABLE notes"); // a table Anki always has
    // Cuts the note types' JSON off after its first key, which the reader reports as an
    // unterminated object.
    const QByteArray badModels = changed("UPDATE col SET models = '{\"1\": '");
    using Entries = std::vector<std::pair<std::string, QByteArray>>;
    const struct {
        const char* name;
        std::optional<Entries> entries; // none: the file is "not a zip"
        // Only the tail of the error line; the loop adds the program name and the package path in
        // front of it.
        std::string message;
    } cases[] = {
        {"not a zip", std::nullopt, "not a zip archive, as an Anki package is"},
        {"no collection", Entries{{"notes.txt", "cat\tgato\n"}, {"media", "{}"}},
         "no collection in it (collection.anki21b, collection.anki21 or collection.anki2), so "
         "not an Anki package"},
        {"not a database", Entries{{"collection.anki2", QByteArray(4096, 'x')}},
         "the collection cannot be read as an Anki database (file is not a database)"},
        {"a table missing", Entries{{"collection.anki21", noNotes}},
         "the collection has no table \"notes\""},
        {"note types not JSON", Entries{{"collection.anki2", badModels}},
         "the collection's note types do not parse (unterminated object)"},
        {"newest form not compressed", Entries{{"collection.anki21b", newer}},
         "the collection \"collection.anki21b\" is damaged (not whole Zstandard data)"},
        {"newest form cut short",
         Entries{{"collection.anki21b", newerPacked.left(newerPacked.size() / 2)}},
         "the collection \"collection.anki21b\" is damaged (not whole Zstandard data)"},
        {"media map not JSON", Entries{{"collection.anki2", older}, {"media", "{\"0\": "}},
         "the media map does not parse (unterminated object)"},
        {"media map not a message",
         Entries{{"collection.anki21b", newerPacked}, {"media", test::zstdCompressed("\x0A\x7F")}},
         "the media map does not parse (not a protocol buffer message)"},
        {"media map not whole",
         Entries{{"collection.anki21b", newerPacked},
                 {"media", test::zstdCompressed(test::protoBytes(1, "\x0A\x01x")).chopped(3)}},
         "the media map is damaged (not whole Zstandard data)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // With no entries the package is plain tab-separated text, so the zip reader refuses it
        // before any collection is looked for.
        if (c.entries)
            test::writeZip(folder / "deck.apkg", *c.entries);
        else
            folder.write("deck.apkg", "front\tback\n");
        // Runs the program as its own process, naming an out folder that must never come to exist.
        const test::Run run = test::runDeck({"anki", QString::fromStdString(folder / "deck.apkg"),
                                             QString::fromStdString(folder / "out")});
        // Every case must end with exit code 2 and exactly one error line: the program name, the
        // path, then the message.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "quorvals-deck: " + folder / "deck.apkg" + ": " + c.message + "\n");
        // The listing must hold only the package, so neither out nor any partly written file may
        // outlive a refusal.
        EXPECT_EQ(folder.listingOrder(), std::vector<std::string>{"deck.apkg"});
    }
}

TEST(DamagedPackage, NotAFileIsRefusedWithoutWaiting) {
    TempFolder folder;
    // Opening a named pipe for reading blocks until a writer appears, so the program has to turn
    // it away before opening it, or this test would hang.
    ASSERT_EQ(::mkfifo((folder / "fifo.apkg").c_str(), 0600), 0);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder / "fifo.apkg", "not a file"},
        {folder.path(), "not a file"},
        {folder / "nowhere.apkg", "cannot open it: No such file or directory"},
    };
    for (const auto& c : cases) {
        const test::Run run = test::runDeck(
            {"anki", QString::fromStdString(c.path), QString::fromStdString(folder / "out")});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err, "quorvals-deck: " + c.path + ": " + c.message + "\n");
        EXPECT_FALSE(folder.exists("out"));
    }
}

// The bounds are the package's own defaults scaled down, so that each bomb is small to make; the
// last older case is the package just within every bound.
TEST(DamagedPackage, ZipBombsAreRefusedByName) {
    // The older zip then holds four entries: the collection, the media map and one per media file,
    // the first stored under the name "0".
    PackageMaker maker = oneNote();
    maker.addMedia("a.png", QByteArray(4000, 'a'));
    maker.addMedia("b.png", QByteArray(4000, 'b'));
    TempFolder folder;
    // The same maker in both forms: the older keeps each part as a plain zip entry, while the
    // newest packs them with Zstandard, so its bounds apply to what that data expands to.
    maker.write(folder / "older.apkg", PackageMaker::Form::Anki2);
    maker.write(folder / "newest.apkg", PackageMaker::Form::Anki21b);
    const struct {
        const char* package;
        // Fields left out of a designated initializer keep the defaults AnkiLimits gives them, so
        // most cases tighten a single bound.
        AnkiLimits limits;
        std::string message;
    } cases[] = {
        {"older.apkg", {.entries = 3}, "refused as a zip bomb: 4 entries, more than 3"},
        {"older.apkg",
         {.database = 8192},
         "refused as a zip bomb: the entry \"collection.anki2\" expands to more than 8192 bytes"},
        {"older.apkg",
         {.mediaFile = 3000},
         "refused as a zip bomb: the entry \"0\" expands to more than 3000 bytes"},
        {"older.apkg",
         {.total = 10000},
         "refused as a zip bomb: the package expands to more than 10000 bytes"},
        {"older.apkg",
         {.entries = 4, .database = 1 << 20, .mediaFile = 4000, .total = 1 << 20},
         ""},
        // Zstandard inside the zip: the entry is small, what it expands to is not.
        {"newest.apkg",
         {.database = 16384},
         "refused as a zip bomb: the collection \"collection.anki21b\" expands to more than 16384 "
         "bytes"},
        {"newest.apkg",
         {.mediaFile = 3000},
         "refused as a zip bomb: the media file \"a.png\" expands to more than 3000 bytes"},
    };
    // Worked bound: in the fifth case, media files of exactly 4000 bytes pass a mediaFile bound of
    // 4000, since only more than the bound is refused; its message stays empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string message;
        try {
            // Constructing the package is enough to run every bound check; no other call is made
            // on it.
            AnkiPackage package(folder / c.package, c.limits);
        } catch (const AnkiError& error) {
            message = error.what();
        }
        EXPECT_EQ(message, c.message);
    }
}

TEST(DamagedPackage, WordsSaysWhatAZipIsAndWhichCommandReadsIt) {
    TempFolder folder;
    PackageMaker maker = oneNote();
    // One note in three forms; "shared" has no extension yet is still named a deck, so the check
    // does not rest on the file name alone.
    maker.write(folder / "deck.apkg", PackageMaker::Form::Anki21);
    maker.write(folder / "all.colpkg", PackageMaker::Form::Anki21b);
    maker.write(folder / "shared", PackageMaker::Form::Anki2);
    // A zip without any collection gets the advice to unpack it rather than the Anki command.
    test::writeZip(folder / "lists.zip", {{"animals.txt", "cat\tgato\n"}});
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {"deck.apkg", " is an Anki package (a deck), not a word list: quorvals-deck anki reads it"},
        {"all.colpkg",
         " is an Anki package (a whole collection), not a word list: quorvals-deck anki reads it"},
        {"shared", " is an Anki package (a deck), not a word list: quorvals-deck anki reads it"},
        {"lists.zip", " is a zip archive, not a word list: unpack it and give its lists to "
                      "quorvals-deck words, its images to quorvals-deck pictures"},
    };
    for (const auto& c : cases) {
        const test::Run run = test::runDeck({"words", QString::fromStdString(folder / c.file),
                                             QString::fromStdString(folder / "out")});
        EXPECT_EQ(run.exitCode, 2);
        // No ": " follows the path here, as each expected message begins with " is".
        EXPECT_EQ(run.err, "quorvals-deck: " + folder / c.file + c.message + "\n");
        EXPECT_FALSE(folder.exists("out"));
    }
}

} // namespace
} // namespace quorvals
