// The launcher run as a program, from an installation of its own in a temporary folder: the
// real quorvals-play beside a stand-in quiz that records where and how it was started.

#include "DeckList.h"
#include "EarlyMaking.h"
#include "KnownFiles.h"
#include "TempFolder.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quorvals {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Runs the built quorvals-play as a separate program from a private installation under a temporary
// folder and checks what it does to the files and to the program it starts. The fixture copies the
// launcher and its window into prefix/bin, installs four small pictures as the deck and puts a
// shell script named quorvals beside them. That script writes its working folder and argument
// count to the file named by RECORD and exits 7. play() spawns the launcher with an environment
// built from scratch, captures its standard error and reads the record back into an Outcome. Each
// test arranges files or variables first, then calls play() one or more times and compares the
// results.
struct Outcome {
    // The launcher's exit code, or -1 when it did not exit normally, for example when killed by a
    // signal.
    int status = -1;
    std::string errors;
    bool quizRan = false;
    // First line of the record, which is the script's working directory.
    std::string quizFolder; // where the quiz started
    // Second line of the record, which is the script's $# as text, so "0" means it was started
    // with no arguments.
    std::string quizArguments;
};

// Only the names directly in the folder are collected, so the sets compared in the tests ignore
// the files' contents and any nesting.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct Launcher : testing::Test {
    TempFolder root;
    // Everything the launcher sees lives under root, so each test starts from an empty
    // installation and leaves nothing behind.
    const fs::path bin = root / "prefix/bin";
    // The installed deck is found relative to the bin folder, just as the launcher finds it beside
    // itself.
    const fs::path installedDeck = bin / QUORVALS_DECK_FROM_BINDIR;
    const fs::path dataHome = root / "data";
    // Where a first start is expected to put the player's own copy of the installed deck.
    const fs::path userDeck = dataHome / "quorvals/deck";
    const std::set<std::string> pictures{"1.water.bmp", "2.fire.bmp", "3.tree.bmp", "4.sun.bmp"};
    // The stand-in quiz needs no display; the launcher is told so as Qt would be.
    std::map<std::string, std::string> environment{{"HOME", root / "home"},
                                                   {"XDG_DATA_HOME", dataHome.string()},
                                                   {"QT_QPA_PLATFORM", "offscreen"}};

    // The launcher binary and its window are copied rather than linked, so anything the launcher
    // works out from its own location points inside root.
    void SetUp() override {
        fs::create_directories(bin);
        fs::copy_file(QUORVALS_PLAY, bin / "quorvals-play");
        const fs::path window = bin / QUORVALS_WINDOW_FROM_BINDIR;
        fs::create_directories(window.parent_path());
        fs::copy_file(QUORVALS_PLAY_WINDOW, window);
        // Exiting with 7 gives the quiz a status the launcher does not use itself, so a 7 from
        // play() shows that the quiz's status came through.
        root.write("prefix/bin/quorvals", "#!/bin/sh\n"
                                          "pwd > \"$RECORD\"\n"
                                          "echo \"$#\" >> \"$RECORD\"\n"
                                          "exit 7\n");
        // Without the execute bit the launcher could not start the script and every test would see
        // quizRan false.
        fs::permissions(bin / "quorvals", fs::perms::owner_all);
        fs::create_directories(installedDeck);
        for (const std::string& name : pictures)
            root.write(fs::relative(installedDeck / name, root.path()), "BM " + name);
        fs::create_directories(root / "home");
    }

    Outcome play(const std::vector<std::string>& arguments) {
        std::vector<std::string> strings{"quorvals-play"};
        strings.insert(strings.end(), arguments.begin(), arguments.end());
        // PATH and RECORD are always set, and the fixture's map is added on top. No other variable
        // of the test process reaches the launcher, so DISPLAY and WAYLAND_DISPLAY stay unset.
        std::vector<std::string> variables{"PATH=/usr/bin:/bin", "RECORD=" + root / "record"};
        for (const auto& [name, value] : environment)
            variables.push_back(name + "=" + value);
        std::vector<char*> argv, envp;
        // argv and envp point into strings and variables, which must outlive the spawn and must
        // not grow while these pointers are in use.
        for (std::string& text : strings)
            argv.push_back(text.data());
        for (std::string& text : variables)
            envp.push_back(text.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string errorsFile = root / "errors";
        // Descriptor 2 is opened on root/errors with O_TRUNC, so Outcome.errors holds the standard
        // error of this run only.
        posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t child = 0;
        const std::string program = (bin / "quorvals-play").string();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void, and play() returns an Outcome.
        EXPECT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ::waitpid(child, &status, 0);

        Outcome outcome;
        // The process is waited for before anything is read, so the record and the errors are
        // complete.
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.errors = root.read("errors");
        outcome.quizRan = root.exists("record");
        if (outcome.quizRan) {
            std::istringstream record(root.read("record"));
            std::getline(record, outcome.quizFolder);
            std::getline(record, outcome.quizArguments);
            // The record is removed, so a later play() in the same test only reports quizRan when
            // the quiz ran again.
            fs::remove(root / "record");
        }
        return outcome;
    }
};

TEST_F(Launcher, FirstUseCopiesTheInstalledDeckAndPlaysTheCopy) {
    const Outcome outcome = play({});

    // The errors are printed on failure, since they are the only clue to why the quiz did not
    // start.
    ASSERT_TRUE(outcome.quizRan) << outcome.errors;
    EXPECT_EQ(outcome.quizFolder, userDeck.string());
    EXPECT_EQ(outcome.quizArguments, "0");
    EXPECT_EQ(outcome.status, 7) << "the quiz replaces the launcher, so its status is the one";
    // The copy holds exactly the four pictures with no extra files, and the check below shows
    // their contents were copied too.
    EXPECT_EQ(namesIn(userDeck), pictures);
    EXPECT_EQ(root.read(fs::relative(userDeck / "2.fire.bmp", root.path())), "BM 2.fire.bmp");
    // decks.ini is the only file besides the copy, so no temporary folder from making the copy is
    // left beside it.
    EXPECT_EQ(namesIn(dataHome / "quorvals"), (std::set<std::string>{"deck", "decks.ini"}))
        << "no temporary copy is left";
    // The installed deck itself is left untouched by the copy.
    EXPECT_EQ(namesIn(installedDeck), pictures);
}

// Kept with its scores, and pictures added to the installed deck since come in.
TEST_F(Launcher, AnExistingCopyIsKeptWithItsScoresAndGainsNewPictures) {
    fs::create_directories(userDeck);
    // A picture edited by the player is expected to stay "mine" and not be overwritten by the
    // installed picture of the same name.
    root.write("data/quorvals/deck/1.water.bmp", "mine");
    root.write("data/quorvals/deck/scores.txt", "1.water.bmp=3\r\n");

    const Outcome outcome = play({});

    ASSERT_TRUE(outcome.quizRan) << outcome.errors;
    EXPECT_EQ(outcome.quizFolder, userDeck.string());
    std::set<std::string> expected = pictures;
    expected.insert("scores.txt");
    EXPECT_EQ(namesIn(userDeck), expected);
    // The scores are compared byte for byte, including the CRLF line end.
    EXPECT_EQ(root.read("data/quorvals/deck/scores.txt"), "1.water.bmp=3\r\n");
    EXPECT_EQ(root.read("data/quorvals/deck/1.water.bmp"), "mine");
}

// Only the pictures and the scores are the deck's: a video or a file nobody may read beside
// them is left, and a copy that would not fit is refused before any of it is made. A copy a
// killed launcher left goes at the next start.
TEST_F(Launcher, TheCopyTakesOnlyTheDeckAndOnlyWhereItFits) {
    root.write(fs::relative(installedDeck / "video.mp4", root.path()), std::string(4096, 'v'));
    root.write(fs::relative(installedDeck / "secret.txt", root.path()), "no");
    // With no permissions at all, the launcher cannot read this file.
    fs::permissions(installedDeck / "secret.txt", fs::perms::none);
    // A folder named like a temporary copy, as if an earlier launcher had been killed in the
    // middle of copying.
    fs::create_directories(dataHome / "quorvals/.deck-Ab12Cd");
    root.write("data/quorvals/.deck-Ab12Cd/1.water.bmp", "half");

    const Outcome outcome = play({});

    ASSERT_TRUE(outcome.quizRan) << outcome.errors;
    EXPECT_EQ(namesIn(userDeck), pictures);
    // Beside the copy, only the launcher's list of decks.
    EXPECT_EQ(namesIn(dataHome / "quorvals"), (std::set<std::string>{"deck", "decks.ini"}));

    // A picture larger than any disk, made sparse.
    fs::remove_all(userDeck);
    const fs::path huge = installedDeck / "5.moon.bmp";
    root.write(fs::relative(huge, root.path()), "");
    // Truncating the empty file up to 2^43 bytes makes a sparse file of 8 TiB that takes almost no
    // disk space. 2^43 bytes is exactly 8388608 MiB, so the expected "8388609 MB" is one more than
    // this picture alone.
    if (::truncate(huge.c_str(), off_t(1) << 43) != 0)
        GTEST_SKIP() << "this file system takes no file of 8 TB";
    const Outcome refused = play({});
    EXPECT_FALSE(refused.quizRan);
    // Only the start of the message is matched, because the free space it reports depends on the
    // machine.
    EXPECT_NE(refused.errors.find("Cannot copy the pictures of \"" +
                                  installedDeck.lexically_normal().string() + "\" to \"" +
                                  (dataHome / "quorvals").string() +
                                  "\". They need 8388609 MB and the disk has "),
              std::string::npos)
        << refused.errors;
    // Refusing before any copying starts means not even the deck folder is created.
    EXPECT_EQ(namesIn(dataHome / "quorvals"), std::set<std::string>{"decks.ini"});
}

TEST_F(Launcher, AFolderGivenIsPlayedAndNoCopyIsMade) {
    fs::create_directories(root / "my pictures");

    // A path with a space in it, passed as a single argument.
    const Outcome outcome = play({root / "my pictures"});

    ASSERT_TRUE(outcome.quizRan) << outcome.errors;
    EXPECT_EQ(outcome.quizFolder, root / "my pictures");
    EXPECT_EQ(outcome.quizArguments, "0");
    // The list file is still written, but nothing is added to the data folder beside it.
    EXPECT_EQ(namesIn(dataHome / "quorvals"), std::set<std::string>{"decks.ini"})
        << "no copy is made; the deck window's list remembers the folder";
}

// What file managers give for %f at times: a URI, percent-encoded.
TEST_F(Launcher, AFileUriIsTheFolderItNames) {
    fs::create_directories(root / "my pictures/ü");

    // %20 and %C3%BC are the percent-encoded forms of the space and the ü in the folder made
    // above, which the quiz is expected to start in.
    const Outcome outcome = play({"file://" + (root / "my%20pictures/%C3%BC")});

    ASSERT_TRUE(outcome.quizRan) << outcome.errors;
    EXPECT_EQ(outcome.quizFolder, root / "my pictures/ü");
}

// A deck file unchanged since its deck was made plays without the windowed launcher; a changed
// one is the windowed launcher's, which updates the deck with quorvals-deck (missing here).
TEST_F(Launcher, AnUnchangedDeckFilePlaysItsDeckAtOnce) {
    fs::create_directories(root / "my decks");
    root.write("my decks/Spanish.apkg", "a package");
    const std::string file = root / "my decks/Spanish.apkg";
    const std::string made = dataHome / "quorvals/decks/Spanish-1";
    fs::create_directories(made);
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    DeckList list = DeckList::load();
    DeckEntry& entry = list.entryFor(made, DeckEntry::Kind::Made);
    entry.source = file;
    // Storing the file's current size and time marks the deck as made from the file as it stands
    // now.
    entry.sourceSize = FileDeck::stampOf(file).size;
    entry.sourceTime = FileDeck::stampOf(file).time;
    list.save();
    const fs::path window = bin / QUORVALS_WINDOW_FROM_BINDIR;
    // Moving the windowed launcher away makes any run that needs it fail, so a quiz that starts
    // shows the deck was played without it.
    fs::rename(window, root / "window");

    // Both a plain path and its file URI must lead to the same made deck.
    for (const std::string& given : {file, "file://" + (root / "my%20decks/Spanish.apkg")}) {
        SCOPED_TRACE(given);
        const Outcome outcome = play({given});

        ASSERT_TRUE(outcome.quizRan) << outcome.errors;
        EXPECT_EQ(outcome.quizFolder, made);
        EXPECT_EQ(outcome.quizArguments, "0");
    }
    // The launcher recorded the play in decks.ini, which is loaded again here to see it.
    EXPECT_GT(DeckList::load().madeFrom(file)->lastPlayed, 0) << "it is listed as played";

    fs::rename(root / "window", window);
    // New content changes the file's size, so its stamp no longer matches the one listed.
    root.write("my decks/Spanish.apkg", "a package with more cards");
    const Outcome changed = play({file});

    EXPECT_FALSE(changed.quizRan);
    // quorvals-deck is not installed, so the only way to reach this error is through the windowed
    // launcher trying to update the deck.
    EXPECT_NE(changed.errors.find("Cannot start \"" + (bin / "quorvals-deck").string()),
              std::string::npos)
        << changed.errors;
}

bool anyMakingFolderIn(const fs::path& decks) {
    std::error_code error;
    // The error_code form keeps a missing decks folder from throwing, and such a folder yields
    // false. rfind with position 0 checks for a prefix.
    for (fs::directory_iterator entry(decks, error), end; !error && entry != end; ++entry)
        if (entry->path().filename().string().rfind(".making-", 0) == 0)
            return true;
    return false;
}

// The front starts the deck tool on a deck file's first opening, and the windowed launcher takes
// that run on rather than starting another; where the launcher cannot start, nothing is left.
TEST_F(Launcher, AFirstOpeningRunsTheDeckToolOnceAndLeavesNothingHalfMade) {
    const fs::path tool = bin / "quorvals-deck";
    // The tool appends its first argument to record.tool, reports an error and fails, so the test
    // can count its runs and see its message passed on.
    root.write("prefix/bin/quorvals-deck", "#!/bin/sh\n"
                                           "echo \"$1\" >> \"$RECORD.tool\"\n"
                                           "echo 'words.txt: no cards here' >&2\n"
                                           "exit 1\n");
    fs::permissions(tool, fs::perms::owner_all);
    root.write("words.txt", "water\n");
    const fs::path decks = dataHome / "quorvals/decks";

    const Outcome outcome = play({root / "words.txt"});

    EXPECT_EQ(outcome.status, 1);
    EXPECT_FALSE(outcome.quizRan);
    EXPECT_NE(outcome.errors.find("No deck could be made from"), std::string::npos)
        << outcome.errors;
    EXPECT_NE(outcome.errors.find("no cards here"), std::string::npos) << outcome.errors;
    // One line with "words" shows that the tool ran once and was not started a second time by the
    // windowed launcher.
    EXPECT_EQ(root.read("record.tool"), "words\n") << "run once, and taken on";
    EXPECT_FALSE(anyMakingFolderIn(decks));

    // With a tool that keeps running and no window to hand it to, the launcher has to clean up
    // without waiting for the tool.
    root.write("prefix/bin/quorvals-deck", "#!/bin/sh\nexec sleep 60\n");
    fs::remove(bin / QUORVALS_WINDOW_FROM_BINDIR);
    const Outcome noWindow = play({root / "words.txt"});

    EXPECT_EQ(noWindow.status, 1);
    EXPECT_NE(noWindow.errors.find("Cannot start"), std::string::npos) << noWindow.errors;
    EXPECT_FALSE(anyMakingFolderIn(decks));
}

// What the launcher is handed comes from its environment, so a run that is not its own, or a
// folder that is not one a deck is made in, is never taken on nor removed.
TEST(HandedOverRun, OnlyTheLaunchersOwnRunIsTakenOn) {
    TempFolder root;
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    const fs::path decks = root / "data/quorvals/decks";
    fs::create_directories(decks / ".making-abc");
    fs::create_directories(decks / "Spanish");
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    // Two pipe descriptors with -1 between them, used in each value below.
    const std::string ends = std::to_string(pipe[0]) + " -1 " + std::to_string(pipe[1]);
    pid_t child = 0;
    char sleep[] = "sleep", seconds[] = "30";
    char* arguments[] = {sleep, seconds, nullptr};
    // A child of this process, so that the values other than the first three and the last two fail
    // only on the part they change.
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ), 0);
    const std::string ours = std::to_string(child) + " ";
    const std::vector<std::string> values{
        "1 " + ends + " .making-abc /a.txt",                             // not a child
        std::to_string(::getpid()) + " " + ends + " .making-abc /a.txt", // itself
        ours + "0 -1 2 .making-abc /a.txt",                              // the standard streams
        ours + ends + " Spanish /a.txt",                                 // a made deck
        ours + ends + " ../decks /a.txt",
        ours + ends + " .making-abc", // no file
        "a few words",
        ""};
    for (const std::string& value : values) {
        SCOPED_TRACE(value);
        ::setenv("QUORVALS_MAKING", value.c_str(), 1);

        // Every value is refused, and takeOver gives nullptr instead of a handle to the run.
        EXPECT_EQ(FileDeck::takeOver("/bin/false"), nullptr);

        // The variable is cleared even when it is refused, so a second call cannot pick it up.
        EXPECT_EQ(std::getenv("QUORVALS_MAKING"), nullptr) << "taken once";
        // Neither a refused making folder nor a made deck may be removed, whatever the value
        // names.
        EXPECT_TRUE(fs::is_directory(decks / ".making-abc"));
        EXPECT_TRUE(fs::is_directory(decks / "Spanish"));
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(pipe[0]);
    ::close(pipe[1]);
    ::unsetenv("XDG_DATA_HOME");
}

// The XDG rules: an unset, empty or relative XDG_DATA_HOME means ~/.local/share.
TEST_F(Launcher, WithoutAUsableDataHomeTheCopyGoesUnderHome) {
    // A typed initializer_list lets nullptr, meaning unset, sit in the same list as the two
    // strings.
    for (const char* value : std::initializer_list<const char*>{"", "relative/data", nullptr}) {
        SCOPED_TRACE(value ? value : "(unset)");
        // The changes to environment carry over into later iterations, but each one sets or erases
        // the variable itself.
        if (value)
            environment["XDG_DATA_HOME"] = value;
        else
            environment.erase("XDG_DATA_HOME");

        const Outcome outcome = play({});

        ASSERT_TRUE(outcome.quizRan) << outcome.errors;
        // HOME is root/home in the fixture, so ~/.local/share resolves inside the temporary
        // folder.
        EXPECT_EQ(outcome.quizFolder, root / "home/.local/share/quorvals/deck");
        EXPECT_EQ(namesIn(outcome.quizFolder), pictures);
    }
}

TEST_F(Launcher, FailuresAreReportedAndTheQuizDoesNotStart) {
    struct Case {
        const char* what;
        // Runs against the fixture before play(). Its changes persist into the later cases, so
        // removing the installed deck in the second case still holds in the ones after it.
        std::function<void(Launcher&)> arrange;
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::string missing = root / "missing";
    // The messages name the installed deck by its lexically normalized path, so the expected text
    // is built the same way.
    const std::string deck = installedDeck.lexically_normal().string();
    const std::vector<Case> cases{
        {"a folder that does not exist",
         [](Launcher&) {},
         {missing},
         "Cannot open folder \"" + missing + "\". No such file or directory"},
        {"no installed deck",
         [](Launcher& t) { fs::remove_all(t.installedDeck); },
         {},
         "Cannot open folder \"" + deck + "\". No such file or directory"},
        {"a file no deck is made from",
         [](Launcher& t) { t.root.write("notes.pdf", "%PDF-1.4"); },
         {root / "notes.pdf"},
         "Quorvals cannot make a deck from \"" + (root / "notes.pdf") + "\""},
        {"a deck file that does not exist",
         [](Launcher&) {},
         {root / "gone.apkg"},
         "Cannot open file \"" + (root / "gone.apkg") + "\". No such file or directory"},
        {"a URI of another computer",
         [](Launcher&) {},
         {"file://example.org" + (root / "deck")},
         "opens files and folders on this computer only"},
        {"no quiz beside the launcher",
         [](Launcher& t) { fs::remove(t.bin / "quorvals"); },
         {root.path()},
         "Cannot start \"" + (bin / "quorvals").string() + "\"."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange(*this);

        const Outcome outcome = play(c.arguments);

        EXPECT_EQ(outcome.status, 1);
        EXPECT_FALSE(outcome.quizRan);
        EXPECT_NE(outcome.errors.find(c.message), std::string::npos) << outcome.errors;
        // Checked after every case: no failing run may create the player's copy.
        EXPECT_FALSE(fs::exists(userDeck)) << "no half-made copy is left";
    }
}

TEST_F(Launcher, WithoutADisplayItSaysSoAndTheQuizDoesNotStart) {
    // Without this variable, and with DISPLAY and WAYLAND_DISPLAY never passed to the launcher,
    // there is no display at all.
    environment.erase("QT_QPA_PLATFORM");

    const Outcome outcome = play({root.path()});

    EXPECT_EQ(outcome.status, 1);
    EXPECT_FALSE(outcome.quizRan);
    // Compared whole, so the launcher must print this one line and nothing else.
    EXPECT_EQ(outcome.errors, "quorvals-play: there is no display to open the window on (neither "
                              "DISPLAY nor WAYLAND_DISPLAY is set)\n");
}

// Makes a folder that nobody may create files in, root included; false where this system cannot.
bool makeUnwritable(const fs::path& folder) {
    // Permission bits stop an ordinary user but not root. Root therefore gets the immutable
    // attribute instead, which fails where chattr or the file system cannot set it.
    if (::geteuid() != 0) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        return true;
    }
    return std::system(("chattr +i '" + folder.string() + "' 2>/dev/null").c_str()) == 0;
}

void makeWritable(const fs::path& folder) {
    // The (void)! discards system's result without an unused-result warning. The folder must be
    // made writable again so the temporary folder can be removed.
    if (::geteuid() == 0)
        (void)!std::system(("chattr -i '" + folder.string() + "' 2>/dev/null").c_str());
    else
        fs::permissions(folder, fs::perms::owner_all);
}

// A CD, another user's folder, the installed deck: the quiz could never save there, so the
// player's own copy is played, made once, said once, and kept with its scores.
TEST_F(Launcher, AFolderTheQuizCouldNotSaveInIsPlayedFromTheirOwnCopy) {
    const fs::path cd = root / "cd";
    fs::create_directories(cd);
    for (const std::string& name : pictures)
        root.write("cd/" + name, "BM " + name);
    if (!makeUnwritable(cd))
        GTEST_SKIP() << "cannot make a folder that root may not write here";

    // All three runs happen before makeWritable, so the folder is restored before any ASSERT below
    // can end the test early and leave it unwritable.
    const Outcome first = play({cd.string()});
    const Outcome second = play({cd.string()});
    const Outcome installed = play({installedDeck.string()});
    makeWritable(cd);

    ASSERT_TRUE(first.quizRan) << first.errors;
    const fs::path copy = first.quizFolder;
    EXPECT_EQ(copy.parent_path(), dataHome / "quorvals/copies");
    // The copy is named after the folder it comes from, followed by a part that is not checked.
    EXPECT_TRUE(copy.filename().string().starts_with("cd-")) << copy;
    EXPECT_EQ(namesIn(copy), pictures);
    EXPECT_EQ(first.errors, "quorvals-play: The quiz cannot save its scores in \"" + cd.string() +
                                "\", so you play your own copy of it, kept with your scores in \"" +
                                copy.string() + "\". Delete that folder to start over.\n");
    // The second run finds the copy made by the first instead of making another, and prints
    // nothing.
    EXPECT_EQ(second.quizFolder, copy.string()) << "the same copy, with its scores";
    EXPECT_EQ(second.errors, "") << "said once";
    EXPECT_EQ(installed.quizFolder, userDeck.string())
        << "the installed deck named outright is the same copy as with no folder";
    EXPECT_EQ(namesIn(cd), pictures) << "nothing is written into the folder";
}

// A frozen folder whose scores.txt may be written is saved in place, as the quiz does there.
TEST_F(Launcher, AFolderWithAWritableScoreFileIsPlayedWhereItIs) {
    const fs::path folder = root / "frozen";
    fs::create_directories(folder);
    // An empty scores.txt created before the folder is frozen, so the file itself stays writable.
    root.write("frozen/scores.txt", "");
    if (!makeUnwritable(folder))
        GTEST_SKIP() << "cannot make a folder that root may not write here";

    const Outcome outcome = play({folder.string()});
    makeWritable(folder);

    ASSERT_TRUE(outcome.quizRan) << outcome.errors;
    EXPECT_EQ(outcome.quizFolder, folder.string());
    // Playing the folder in place leaves only the list file beside the data folder.
    EXPECT_EQ(namesIn(dataHome / "quorvals"), std::set<std::string>{"decks.ini"})
        << "no copy is made; the deck window's list remembers the folder";
}

} // namespace
} // namespace quorvals
