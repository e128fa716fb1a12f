#include "FolderLock.h"

#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvals {
namespace {

// Whether another process can take the folder while this one holds what it holds.
bool anotherProcessGets(const std::string& folder) {
    const pid_t child = ::fork();
    if (child == 0)
        _exit(FolderLock(folder).isHeld() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WEXITSTATUS(status) == 0;
}

TEST(FolderLock, OneProcessAFolderAndFreeAgainOnceItEnds) {
    test::TempFolder folder, other;
    {
        const FolderLock lock(folder.path());
        ASSERT_TRUE(lock.isHeld());
        EXPECT_FALSE(anotherProcessGets(folder.path()));
        EXPECT_TRUE(anotherProcessGets(other.path()));
        EXPECT_EQ(folder.listingOrder().size(), 0u) << "the lock added a file";
    }
    EXPECT_TRUE(anotherProcessGets(folder.path()));
}

} // namespace
} // namespace quorvals
