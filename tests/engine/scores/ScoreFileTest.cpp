/*
 * Tests ScoreFile's load and save on real temporary folders. The cases cover a golden round trip
 * to CRLF, the error texts when scores.txt is a directory or a FIFO, and which mode bits, ACL and
 * user extended attributes a save keeps. They also cover hard and symbolic links, and failures
 * injected through SystemCalls at write, fsync, fchmod or rename. Each check reads the saved bytes
 * back from disk. Where a failure is injected, it also requires the old file intact and no
 * temporary left.
 */
#include "scores/ScoreFile.h"

#include "QuizError.h"
#include "scores/ScoreStore.h"
#include "TempFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace quorvals {
namespace {

using test::TempFolder;

// Copies the test-data file into a fresh TempFolder, so the expected text is read the same way as
// the saved file.
std::string golden(const std::string& name) {
    TempFolder reader;
    std::filesystem::copy_file(std::string(QUORVALS_TEST_DATA) + "/engine/scores/golden/" + name,
                               reader / "golden");
    return reader.read("golden");
}

TEST(ScoreFile, LoadThenSaveGivesEveryLineBackWithCrLf) {
    TempFolder folder;
    folder.write("scores.txt", golden("handwritten.txt"));
    ScoreFile file(folder.path());
    ScoreStore store;
    file.load(store);
    file.save(store);
    EXPECT_EQ(folder.read("scores.txt"), golden("handwritten.saved.txt"));
}

TEST(ScoreFile, ReportsAFileThatCannotBeOpened) {
    // Each case pairs a way to occupy the path of scores.txt with the reason the error text must
    // end with.
    const std::pair<std::function<void(const std::string&)>, std::string> cases[] = {
        {[](const std::string& path) { std::filesystem::create_directory(path); },
         "Is a directory"},
        {[](const std::string& path) { ::mkfifo(path.c_str(), 0644); }, "Not a regular file"},
    };
    for (const auto& [make, reason] : cases) {
        TempFolder folder;
        make(folder / "scores.txt");
        ScoreStore store;
        try {
            ScoreFile(folder.path()).load(store);
            FAIL() << reason;
        } catch (const QuizError& error) {
            EXPECT_EQ(error.what(),
                      "Cannot open file \"" + folder / "scores.txt" + "\". " + reason);
        }
    }
}

TEST(ScoreFile, KeepsOnlyThePermissionBitsOfTheFileItReplaces) {
    const std::pair<mode_t, mode_t> cases[] = {
        {0640, 0640}, {0666, 0666}, {04777, 0777}, {02755, 0755}, {01666, 0666}};
    for (const auto& [old, kept] : cases) {
        TempFolder folder;
        folder.write("scores.txt", "a=1\r\n");
        ::chmod((folder / "scores.txt").c_str(), old);
        ScoreStore store;
        store.loadText("a=2");
        ScoreFile(folder.path()).save(store);
        struct stat status {};
        ::stat((folder / "scores.txt").c_str(), &status);
        // Masking with 07777 keeps the special bits, so a carried-over setuid, setgid or sticky
        // bit would show here.
        EXPECT_EQ(status.st_mode & 07777, kept) << std::oct << old;
        EXPECT_EQ(folder.read("scores.txt"), "a=2\r\n");
    }
}

// Who may read the scores stays as the user set it, and so do the notes the user put on the file.
TEST(ScoreFile, KeepsTheAccessControlListAndTheUsersExtendedAttributes) {
    TempFolder folder;
    folder.write("scores.txt", "a=1\r\n");
    const std::string path = folder / "scores.txt";
    // user::rw-, user:nobody:r--, group::r--, mask::r--, other::---
    const unsigned char acl[] = {2,    0,    0,    0,    1,    0,    6,    0,    0xFF, 0xFF, 0xFF,
                                 0xFF, 2,    0,    4,    0,    0xFE, 0xFF, 0,    0,    4,    0,
                                 4,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0,    4,    0,    0xFF,
                                 0xFF, 0xFF, 0xFF, 0x20, 0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF};
    if (::setxattr(path.c_str(), "system.posix_acl_access", acl, sizeof acl, 0) != 0 ||
        ::setxattr(path.c_str(), "user.note", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no access control lists or user attributes here: " << std::strerror(errno);
    ScoreStore store;
    store.loadText("a=2");
    ScoreFile(folder.path()).save(store);

    EXPECT_EQ(folder.read("scores.txt"), "a=2\r\n");
    char value[256] = {};
    // The size is checked first, so the memcmp compares a value of the full length.
    ASSERT_EQ(::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value),
              ssize_t(sizeof acl));
    EXPECT_EQ(std::memcmp(value, acl, sizeof acl), 0);
    ASSERT_EQ(::getxattr(path.c_str(), "user.note", value, sizeof value), 4);
    EXPECT_EQ(std::string(value, 4), "kept");
}

// A save that replaced the file by rename would leave backup.txt holding the old text; writing in
// place keeps both names on one inode with link count 2.
TEST(ScoreFile, AFileWithAnotherHardLinkIsWrittenInPlaceSoBothNamesHoldTheScores) {
    TempFolder folder;
    folder.write("scores.txt", "a=1\r\n");
    std::filesystem::create_hard_link(folder / "scores.txt", folder / "backup.txt");
    ScoreStore store;
    store.loadText("a=2");
    ScoreFile(folder.path()).save(store);

    EXPECT_EQ(folder.read("scores.txt"), "a=2\r\n");
    EXPECT_EQ(folder.read("backup.txt"), "a=2\r\n");
    EXPECT_EQ(std::filesystem::hard_link_count(folder / "scores.txt"), 2u);
}

// A link named "scores.txt" stays a link, and its target, wherever it is, receives the scores.
TEST(ScoreFile, SavesThroughASymbolicLink) {
    // targetExists says whether the link's final target exists before the load.
    struct Case {
        const char* name;
        std::string linkTarget; // relative to the quiz's folder, or absolute when it starts "/"
        std::string targetPath; // where the scores must arrive, relative to the other folder
        bool targetExists;
    } cases[] = {
        {"to a file in another folder", "/", "kept.txt", true},
        {"relative, through a second link", "sub/second", "real.txt", true},
        {"dangling", "/", "new.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder, other;
        const std::string target = other / c.targetPath;
        if (c.targetExists)
            other.write(c.targetPath, "a=1\r\n");
        // The value "/" marks a direct link to the absolute target. Any other value builds a
        // chain: scores.txt links relatively to sub/second, which links to the target.
        if (c.linkTarget == "/") {
            ::symlink(target.c_str(), (folder / "scores.txt").c_str());
        } else {
            std::filesystem::create_directory(folder / "sub");
            ::symlink(target.c_str(), (folder / "sub/second").c_str());
            ::symlink(c.linkTarget.c_str(), (folder / "scores.txt").c_str());
        }
        ScoreFile file(folder.path());
        ScoreStore store;
        // load returns whether there was a file to read, so a dangling link gives false.
        EXPECT_EQ(file.load(store), c.targetExists);
        store.setValueOf("a", "2");
        file.save(store);
        EXPECT_TRUE(std::filesystem::is_symlink(folder / "scores.txt"));
        EXPECT_EQ(TempFolder::readFile(target), "a=2\r\n");
        // The target's folder holds only the target afterwards, so any temporary made there was
        // removed.
        EXPECT_EQ(other.listingOrder(), std::vector<std::string>{c.targetPath}) << "temporary";
    }
}

// A device that fails once a number of bytes has been written, or at a later step of the save.
struct Failure {
    const char* step;
    std::size_t bytesBeforeFailure;
    int error;
};

// Lets gtest print the parameter readably in failure messages.
void PrintTo(const Failure& f, std::ostream* out) {
    *out << f.step << " after " << f.bytesBeforeFailure << " bytes";
}

class FailingSave : public testing::TestWithParam<Failure> {};

TEST_P(FailingSave, LeavesTheOldFileWholeAndSaysWhy) {
    const Failure failure = GetParam();
    TempFolder folder;
    const std::string old = "keep.bmp=2\r\n";
    folder.write("scores.txt", old);

    SystemCalls calls = SystemCalls::real();
    std::size_t written = 0;
    if (std::string(failure.step) == "write")
        calls.write = [&](int fd, const void* data, std::size_t size) -> ssize_t {
            if (written + size > failure.bytesBeforeFailure) {
                const std::size_t room = failure.bytesBeforeFailure - written;
                if (room == 0) {
                    errno = failure.error;
                    return -1;
                }
                size = room;
            }
            written += size;
            return ::write(fd, data, size);
        };
    // Every fsync fails, whether it targets the file or the folder.
    if (std::string(failure.step) == "fsync")
        calls.fsync = [&](int) {
            errno = failure.error;
            return -1;
        };
    if (std::string(failure.step) == "fchmod")
        calls.fchmod = [&](int, mode_t) {
            errno = failure.error;
            return -1;
        };
    if (std::string(failure.step) == "rename")
        calls.rename = [&](int, const char*, int, const char*) {
            errno = failure.error;
            return -1;
        };

    ScoreStore store;
    std::string big;
    // With CRLF on output the store writes roughly 340000 bytes, so the 65536 and 200000 failure
    // points fall inside the data.
    for (int i = 0; i < 20000; ++i)
        big += std::to_string(i) + ".name.bmp=1\n";
    store.loadText(big);
    try {
        ScoreFile(folder.path(), calls).save(store);
        FAIL() << "the save reported success";
    } catch (const QuizError& error) {
        EXPECT_EQ(error.what(), "Cannot create file \"" + folder / "scores.txt" + "\". " +
                                    std::strerror(failure.error));
    }
    // The old file's bytes are untouched whichever step failed.
    EXPECT_EQ(folder.read("scores.txt"), old);
    EXPECT_EQ(folder.listingOrder(), std::vector<std::string>{"scores.txt"}) << "temporary left";
}

INSTANTIATE_TEST_SUITE_P(Steps, FailingSave,
                         testing::Values(Failure{"write", 0, ENOSPC}, Failure{"write", 100, ENOSPC},
                                         Failure{"write", 65536, ENOSPC},
                                         Failure{"write", 200000, EIO}, Failure{"fsync", 0, EIO},
                                         Failure{"rename", 0, EACCES}, Failure{"fchmod", 0, EIO}));

// FAT and exFAT through FUSE keep no modes: their fchmod says ENOSYS, ENOTSUP or EPERM, and the
// save goes on without the old mode, as the file system would drop it anyway.
TEST(ScoreFile, SavesWhereTheFileSystemKeepsNoModes) {
    // For each of these errors, a refused fchmod must not stop the save.
    for (const int error : {ENOSYS, EOPNOTSUPP, EPERM}) {
        SCOPED_TRACE(std::strerror(error));
        TempFolder folder;
        folder.write("scores.txt", "keep.bmp=2\r\n");
        SystemCalls calls = SystemCalls::real();
        calls.fchmod = [error](int, mode_t) {
            errno = error;
            return -1;
        };
        ScoreStore store;
        store.loadText("keep.bmp=3\r\n");
        // The save must return normally, with no QuizError.
        ScoreFile(folder.path(), calls).save(store);
        EXPECT_EQ(folder.read("scores.txt"), "keep.bmp=3\r\n");
    }
}

} // namespace
} // namespace quorvals
