/*
 * Drives the score save through faults and checks what is left on disk, in memory and on screen. A
 * parameterised test forks children that save two 100000-line stores in turn, kills each child at
 * a random moment, and checks that scores.txt is exactly one of the two texts. It also checks that
 * a fresh QuizEngine start-up leaves that file alone in the folder. The SaveFaults fixture builds
 * on QuizFixture: startQuiz starts a quiz whose save can fail through injected write or fsync
 * calls, a full tmpfs, changed modes or another user. Each test then checks the error text, the
 * stored value of p01.a01.bmp and the question shown.
 */
#include "QuizError.h"
#include "QuizFixture.h"
#include "RandomSource.h"
#include "scores/ScoreFile.h"
#include "scores/ScoreStore.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvals {
namespace {

using test::QuizFixture;
using test::TempFolder;

// Builds one CRLF-terminated line per index, each with a distinct name and the same score. For
// example, storeText(2, 1) gives "0.name0.bmp=1\r\n1.name1.bmp=1\r\n".
std::string storeText(int lines, int score) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += std::to_string(i) + ".name" + std::to_string(i) + ".bmp=" + std::to_string(score) +
                "\r\n";
    return text;
}

// 300 kills in all, in shards that run side by side, so that none runs alone at the end.
constexpr int kKillShards = 6;
constexpr int kKillsPerShard = 50;

// The parameter is the shard number, 0 to kKillShards - 1. It seeds both the kill timing and the
// start-up draws, so each shard kills at its own moments.
class KilledMidSave : public testing::TestWithParam<int> {};

TEST_P(KilledMidSave, LeavesTheOldOrTheNewFileWholeAndNoTemporaryAfterTheNextStartUp) {
    TempFolder folder;
    // The two texts differ only in their one-digit score, so they have the same length and only
    // their bytes tell which one is on disk.
    const std::string older = storeText(100000, 1), newer = storeText(100000, 2);
    folder.write("scores.txt", older);
    const int shard = GetParam();
    // A fixed seed per shard makes a failing run repeat with the same sleep lengths.
    std::mt19937 random(2024 + shard);
    int sawOld = 0, sawNew = 0, leftTemporaries = 0;
    ScoreStore first, second;
    first.loadText(older);
    second.loadText(newer);
    const ScoreFile file(folder.path());
    for (int kill = 0; kill < kKillsPerShard; ++kill) {
        const pid_t saver = ::fork();
        // The child never leaves this loop until SIGKILL arrives. Round 0 saves second (the newer
        // text) and odd rounds save first, so the kill can land at any step of either save.
        if (saver == 0)
            for (int round = 0;; ++round)
                file.save(round % 2 ? first : second);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 15000)(random));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
        // waitpid has already reaped the child, so nothing can still change the file while it is
        // read.
        const std::string now = folder.read("scores.txt");
        // Only the exact bytes of one whole text pass; a torn, empty or mixed file fails here.
        ASSERT_TRUE(now == older || now == newer)
            << "after kill " << kill << ": " << now.size() << " bytes";
        (now == older ? sawOld : sawNew)++;
        // Every entry besides scores.txt counts as a temporary left by the killed save. The sum is
        // only reported; the assertion below checks that start-up removes them.
        leftTemporaries += static_cast<int>(folder.listingOrder().size()) - 1;
        // The next start-up; with no pictures it asks nothing, but it has cleared the folder.
        test::FakeControls controls;
        // shard * kKillsPerShard + kill gives each of the 300 kills its own seed, 0 to 299.
        SeededRandom draws(shard * kKillsPerShard + kill);
        QuizEngine engine(folder.path(), controls, draws);
        // The folder holds no pictures, so the throw is expected. The listing check after it shows
        // the clean-up still ran.
        EXPECT_THROW(engine.FormCreate(), QuizError);
        ASSERT_EQ(folder.listingOrder(), std::vector<std::string>{"scores.txt"})
            << "after kill " << kill;
    }
    std::printf("killed a saving process %d times: old file %d, new file %d, never anything else; "
                "%d temporaries left, none after the next start-up\n",
                kKillsPerShard, sawOld, sawNew, leftTemporaries);
}

// Creates one test instance per shard value in the range [0, kKillShards).
INSTANTIATE_TEST_SUITE_P(Shards, KilledMidSave, testing::Range(0, kKillShards));

class SaveFaults : public QuizFixture {
protected:
    // Starts the quiz in the folder as user nobody and answers the first question right: what
    // the save said ("saved" or its error), then whether the typed text was kept.
    std::string answerAsNobody() {
        // The pipe carries the child's outcome string back, since after fork the child's memory is
        // its own.
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            // The group is dropped before the user, because once the user id is no longer root,
            // setgid is refused. Exit status 2 marks that failure, and the parent's check for 0
            // catches it.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                _exit(2);
            test::FakeControls controls;
            test::ScriptedRandom random(inOrder(1));
            std::string message = "saved";
            try {
                QuizEngine quiz(folder.path(), controls, random);
                quiz.FormCreate();
                controls.guess = "a01";
                quiz.Button5Click();
            } catch (const QuizError& error) {
                message = error.what();
            }
            // If the guess still reads "a01", the question did not move on; "cleared" means it
            // advanced after the answer.
            message += controls.guess == "a01" ? "|kept" : "|cleared";
            (void)!::write(pipeFds[1], message.data(), message.size());
            _exit(0);
        }
        ::close(pipeFds[1]);
        std::string message;
        char buffer[512];
        // Reads until end of file or an error, appending each chunk as it arrives.
        for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            message.append(buffer, static_cast<std::size_t>(got));
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A status of 0 means the child got past changing user and wrote its outcome.
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return message;
    }

    std::string denied() const {
        // This is the message a save gives when scores.txt may not be written.
        return "Cannot create file \"" + folder / "scores.txt" + "\". Permission denied";
    }
};

TEST_F(SaveFaults, AFullDiskReportsTheErrorKeepsTheOldFileAndTheQuestionAndCountsTheRetryOnce) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    // Mounting the small tmpfs over the fixture's folder puts every file the quiz writes on a file
    // system that can fill up.
    if (::mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // The destructor unmounts even when a failed assertion ends the test early. MNT_DETACH lets
    // the unmount go ahead while files under it are still open.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{folder.path()};

    std::vector<std::string> lines = fifteenPictures(0);
    // This 40000-byte line makes scores.txt large, so the room left after filling cannot hold a
    // second copy of it.
    lines.push_back("=" + std::string(40000, 'p')); // a line without a name: no picture for it
    startQuiz(lines, inOrder(1));
    const std::string before = folder.read("scores.txt");
    // Fill the disk, leaving less room than one more copy of the file needs.
    std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
    std::vector<char> block(4096, 'x');
    // Flushing after each 4096-byte block makes the loop stop at the first short write or failed
    // flush, once the tmpfs is full, instead of leaving data buffered in stdio.
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);

    const std::string picture = controls.picture;
    controls.guess = answer();
    // Three tries check that each retry fails the same way and leaves the file, the picture, the
    // typed text and the stored score as they were.
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            engine->Button5Click();
            FAIL() << "the save reported success on a full disk";
        } catch (const QuizError& error) {
            EXPECT_EQ(error.what(), "Cannot create file \"" + folder / "scores.txt" +
                                        "\". No space left on device");
        }
        EXPECT_EQ(folder.read("scores.txt"), before);
        EXPECT_EQ(controls.picture, picture);
        EXPECT_EQ(controls.guess, "a01");
        // After every failure the in-memory score is still "0", so a failed try leaves no partly
        // counted answer in the store.
        EXPECT_EQ(engine->scores().valueOf("p01.a01.bmp"), "0");
    }
    // Removing the filler frees space, so the next click can save.
    std::filesystem::remove(folder / "filler");
    engine->Button5Click();
    EXPECT_NE(folder.read("scores.txt").find("p01.a01.bmp=1\r\n"), std::string::npos);
    // The value "1" rather than "4" shows that the three failed tries added nothing.
    EXPECT_EQ(engine->scores().valueOf("p01.a01.bmp"), "1");
}

// Each failed save leaves the store as it was before the answer, on both ways of answering.
TEST_F(SaveFaults, AnAnswerSavedAfterFailedTriesCountsOnce) {
    // score is the starting score given to fifteenPictures, failedTries is how many saves fail
    // before one succeeds, and expected is the value required afterwards.
    struct Case {
        const char* way;
        int score;
        int failedTries;
        const char* expected;
    } cases[] = {{"typed first time", 0, 4, "1"}, {"right choice after a mistake", 2, 2, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        bool failing = false;
        SystemCalls calls = SystemCalls::real();
        // Writes pass through unchanged until failing is set, so startQuiz runs normally and only
        // the answers' saves meet ENOSPC.
        calls.write = [&failing](int fd, const void* data, std::size_t size) -> ssize_t {
            if (failing) {
                errno = ENOSPC;
                return -1;
            }
            return ::write(fd, data, size);
        };
        startQuiz(fifteenPictures(c.score), inOrder(1), calls);
        // The case's name picks the way of answering: typing the answer, or pressing a choice
        // after a wrong guess.
        const bool byChoice = std::string(c.way) != "typed first time";
        if (byChoice) {
            controls.guess = "wrong";
            engine->Button5Click(); // the choices come up
            engine->Button5Click(); // a mistake: only the right one stays
        }
        controls.guess = answer();
        failing = true;
        for (int attempt = 0; attempt < c.failedTries; ++attempt) {
            EXPECT_THROW(byChoice ? engine->Button1Click(controls.buttons[1])
                                  : engine->Button5Click(),
                         QuizError);
            // After each failed try, the bytes the store would write must equal the file, so
            // neither memory nor disk holds a half-counted answer.
            EXPECT_EQ(storeBytes(), folder.read("scores.txt")) << "memory and file agree";
        }
        failing = false;
        byChoice ? engine->Button1Click(controls.buttons[1]) : engine->Button5Click();
        // Each case expects the same value however many tries failed before, which shows only the
        // successful try counted.
        EXPECT_EQ(engine->scores().valueOf("p01.a01.bmp"), c.expected);
        EXPECT_EQ(storeBytes(), folder.read("scores.txt"));
    }
}

// Once the rename has put the new file in place, a failure to flush the folder is reported, but
// the answer counts: memory, file and the question on show agree.
TEST_F(SaveFaults, AFlushThatFailsAfterTheRenameCountsTheAnswerAndMovesOn) {
    bool failing = false;
    SystemCalls calls = SystemCalls::real();
    // Only an fsync on a directory fails, so the temporary file's own sync passes and the folder
    // sync after the rename reports EIO.
    calls.fsync = [&failing](int fd) {
        struct stat status {};
        if (failing && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    };
    std::deque<int> draws = inOrder(1);
    for (int draw : {4, 5, 6, 7, 0}) // the next question: options 4 to 7, the answer on slot 0
        draws.push_back(draw);
    startQuiz(fifteenPictures(0), draws, calls);
    controls.guess = answer();
    failing = true;
    try {
        engine->Button5Click();
        FAIL() << "the failed flush went unreported";
    } catch (const QuizError& error) {
        EXPECT_EQ(error.what(),
                  "Cannot create file \"" + folder / "scores.txt" + "\". Input/output error");
    }
    // The rename had already put the new file in place, so the answer stays counted in memory and
    // on disk despite the error.
    EXPECT_EQ(engine->scores().valueOf("p01.a01.bmp"), "1");
    EXPECT_EQ(storeBytes(), folder.read("scores.txt"));
    // The next question is shown, the typed text is cleared and all four choice buttons are
    // hidden, as after a normal save.
    EXPECT_EQ(shownName(), "p04.a04.bmp");
    EXPECT_EQ(controls.guess, "");
    EXPECT_EQ(controls.visibility(), std::vector<bool>(4, false));
}

// Whether a save may replace "scores.txt" follows whether the file itself may be written.
TEST_F(SaveFaults, ASaveGoesWhereWritingTheFileInPlaceWouldAndNowhereElse) {
    // folderMode and fileMode are applied after start-up, asNobody runs the answer in a child as
    // another user, and saves tells whether the save must succeed.
    struct Case {
        const char* name;
        mode_t folderMode, fileMode;
        bool asNobody;
        bool saves;
    } cases[] = {
        {"a read-only file", 0755, 0444, false, false},
        {"a folder and file the user may not write", 0755, 0644, true, false},
        {"another's file in a folder the user may write", 0777, 0644, true, false},
        {"a file the user may write in a folder they may not", 0755, 0666, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asNobody && ::geteuid() != 0)
            continue; // becoming another user needs root
        startQuiz(fifteenPictures(0), inOrder(1));
        const std::string before = folder.read("scores.txt");
        // The inode is recorded so the check below can tell an in-place write from a replaced
        // file.
        struct stat old {};
        ::stat((folder / "scores.txt").c_str(), &old);
        ::chmod((folder / "scores.txt").c_str(), c.fileMode);
        ::chmod(folder.path().c_str(), c.folderMode);

        std::string outcome;
        if (c.asNobody) {
            outcome = answerAsNobody();
        } else {
            controls.guess = answer();
            try {
                engine->Button5Click();
                outcome = "saved";
            } catch (const QuizError& error) {
                outcome = error.what();
            }
            outcome += controls.guess == "a01" ? "|kept" : "|cleared";
        }
        ::chmod(folder.path().c_str(), 0700);

        struct stat now {};
        ::stat((folder / "scores.txt").c_str(), &now);
        // Any entry beyond the expected 16 would be a temporary the save left behind.
        EXPECT_EQ(folder.listingOrder().size(), 16u) << "a temporary file was left behind";
        if (c.saves) {
            EXPECT_EQ(outcome, "saved|cleared");
            EXPECT_NE(folder.read("scores.txt").find("p01.a01.bmp=1\r\n"), std::string::npos);
            // Keeping the same inode shows the file was rewritten in place, which is the only
            // option when the folder itself is read-only.
            EXPECT_EQ(now.st_ino, old.st_ino) << "written in place";
            EXPECT_EQ(now.st_mode & 0777, c.fileMode);
        } else {
            EXPECT_EQ(outcome, denied() + "|kept");
            EXPECT_EQ(folder.read("scores.txt"), before);
        }
        // Each case starts from an empty folder again.
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directory(folder.path());
    }
}

TEST_F(SaveFaults, ARenamedFolderKeepsItsScoresAndANewOneUnderItsOldNameIsLeftAlone) {
    for (const std::string& line : fifteenPictures(0))
        folder.write(line.substr(0, line.find('=')), "BM");
    controls.readFiles = true;
    startQuiz(fifteenPictures(0), inOrder(1));
    const std::string moved = folder.path() + "-moved";
    // The running quiz's folder is renamed, and a new folder with another deck's scores takes its
    // old name.
    ASSERT_EQ(::rename(folder.path().c_str(), moved.c_str()), 0);
    std::filesystem::create_directory(folder.path());
    folder.write("scores.txt", "another deck.bmp=2\r\n");

    controls.guess = answer();
    engine->Button5Click();

    // The new folder is untouched and the renamed one got the answer, so the save follows the
    // folder the quiz started in, not its path.
    EXPECT_EQ(folder.read("scores.txt"), "another deck.bmp=2\r\n");
    EXPECT_NE(TempFolder::readFile(moved + "/scores.txt").find("p01.a01.bmp=1\r\n"),
              std::string::npos);
    EXPECT_EQ(controls.picturesLoaded, 2) << "the next picture comes from the renamed folder too";
    std::filesystem::remove_all(moved);
}

TEST_F(SaveFaults, StartUpRemovesTheQuizsOwnStaleTemporariesAndNothingElse) {
    const std::vector<std::string> stale = {".scores.txt.quorvals-Ab12Cd",
                                            ".scores.txt.quorvals-zz9900"};
    // The stale names are "." followed by scores.txt.quorvals- and six letters or digits. Each
    // kept name breaks this pattern: five or seven characters, a "-", no leading dot or another
    // base name. Link00 matches the name but is a symbolic link.
    const std::vector<std::string> kept = {
        ".scores.txt.Ab12Cd",         // another tool's temporary, as rsync names them
        ".scores.txt.quorvals-Ab12C", // not six letters
        ".scores.txt.quorvals-Ab12Cd7", ".scores.txt.quorvals-Ab-2Cd",
        "scores.txt.quorvals-Ab12Cd",   ".notes.txt.quorvals-Ab12Cd",
        ".scores.txt.quorvals-Link00", // a link, not a temporary
    };
    for (const std::string& name : stale)
        folder.write(name, "half a save");
    for (const std::string& name : kept)
        if (name != ".scores.txt.quorvals-Link00")
            folder.write(name, "mine");
    ::symlink("scores.txt", (folder / ".scores.txt.quorvals-Link00").c_str());
    std::filesystem::create_directory(folder / ".scores.txt.quorvals-Dir000");

    startQuiz(fifteenPictures(0), inOrder(1));

    for (const std::string& name : stale)
        EXPECT_FALSE(folder.exists(name)) << name;
    // The link is checked as a link, because reading it would follow it to scores.txt, whose text
    // is not "mine".
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::is_symlink(folder / name) || folder.read(name) == "mine")
            << name;
    // A directory with a matching name also stays.
    EXPECT_TRUE(folder.exists(".scores.txt.quorvals-Dir000"));
}

} // namespace
} // namespace quorvals
