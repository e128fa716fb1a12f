#include "QuizFixture.h"
#include "scores/ScoreFile.h"
#include "scores/ScoreStore.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvals {
namespace {

using test::QuizFixture;
using test::TempFolder;

std::string storeText(int lines, int score) {
    std::string text;
    for (int i = 0; i < lines; ++i)
        text += std::to_string(i) + ".name" + std::to_string(i) + ".bmp=" + std::to_string(score) +
                "\r\n";
    return text;
}

TEST(KilledMidSave, LeavesTheOldOrTheNewFileWhole) {
    TempFolder folder;
    const std::string older = storeText(100000, 1), newer = storeText(100000, 2);
    folder.write("scores.txt", older);
    std::mt19937 random(2024);
    constexpr int kKills = 300;
    int sawOld = 0, sawNew = 0;
    ScoreStore first, second;
    first.loadText(older);
    second.loadText(newer);
    const ScoreFile file(folder.path());
    for (int kill = 0; kill < kKills; ++kill) {
        const pid_t saver = ::fork();
        if (saver == 0)
            for (int round = 0;; ++round)
                file.save(round % 2 ? first : second);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 15000)(random));
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
        const std::string now = folder.read("scores.txt");
        ASSERT_TRUE(now == older || now == newer)
            << "after kill " << kill << ": " << now.size() << " bytes";
        (now == older ? sawOld : sawNew)++;
    }
    std::printf("killed a saving process %d times: old file %d, new file %d, never anything else\n",
                kKills, sawOld, sawNew);
}

class SaveFaults : public QuizFixture {};

TEST_F(SaveFaults, AFullDiskReportsTheErrorAndKeepsTheOldFileAndTheQuestion) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    if (::mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{folder.path()};

    std::vector<std::string> lines = fifteenPictures(0);
    lines.push_back("=" + std::string(40000, 'p')); // a line without a name: no picture for it
    startQuiz(lines, inOrder(1));
    const std::string before = folder.read("scores.txt");
    // Fill the disk, leaving less room than one more copy of the file needs.
    std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
    std::vector<char> block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
           std::fflush(filler) == 0) {
    }
    std::fclose(filler);

    const std::string picture = controls.picture;
    controls.guess = answer();
    try {
        engine->Button5Click();
        FAIL() << "the save reported success on a full disk";
    } catch (const QuizError& error) {
        EXPECT_EQ(error.what(),
                  "Cannot create file \"" + folder / "scores.txt" + "\". No space left on device");
    }
    EXPECT_EQ(folder.read("scores.txt"), before);
    EXPECT_EQ(controls.picture, picture);
    EXPECT_EQ(controls.guess, "a01");
    EXPECT_EQ(engine->scores().valueOf("p01.a01.bmp"), "1");
}

TEST_F(SaveFaults, AFolderTheUserMayNotWriteReportsTheErrorAndChangesNothing) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    startQuiz(fifteenPictures(0), inOrder(1));
    const std::string before = folder.read("scores.txt");
    ::chmod(folder.path().c_str(), 0755);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // As nobody: the folder and its file belong to root and are not writable.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            _exit(2);
        test::FakeControls controls;
        test::ScriptedRandom random(inOrder(1));
        QuizEngine quiz(folder.path(), controls, random);
        quiz.FormCreate();
        controls.guess = "a01";
        std::string message = "saved";
        try {
            quiz.Button5Click();
        } catch (const QuizError& error) {
            message = error.what();
        }
        message += controls.guess == "a01" ? "|kept" : "|cleared";
        (void)!::write(pipeFds[1], message.data(), message.size());
        _exit(0);
    }
    ::close(pipeFds[1]);
    char buffer[512] = {};
    (void)!::read(pipeFds[0], buffer, sizeof buffer - 1);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(std::string(buffer),
              "Cannot create file \"" + folder / "scores.txt" + "\". Permission denied|kept");
    EXPECT_EQ(folder.read("scores.txt"), before);
    EXPECT_EQ(folder.listingOrder().size(), 16u) << "a temporary file was left behind";
}

} // namespace
} // namespace quorvals
