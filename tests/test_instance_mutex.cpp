#include "TestSupport.h"

#include "platform/TInstanceMutex.h"
#include "platform/UserRuntimeFolder.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using TOutcome = TInstanceMutex::TOutcome;

TEST(InstanceMutex, FirstOwnsSecondFindsItAndTheLockEndsWithItsHolder)
{
    TTempDir dir;
    const std::string folder = dir.Path().string();
    TOutcome outcome;
    auto first = TInstanceMutex::Create(folder, "Test", outcome);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(outcome, TOutcome::Created);

    auto second = TInstanceMutex::Create(folder, "Test", outcome);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(outcome, TOutcome::AlreadyExists);

    auto other = TInstanceMutex::Create(folder, "Other", outcome);
    EXPECT_EQ(outcome, TOutcome::Created);

    first.reset();
    second.reset();
    auto again = TInstanceMutex::Create(folder, "Test", outcome);
    EXPECT_EQ(outcome, TOutcome::Created);
}

TEST(InstanceMutex, AKilledOwnerLeavesNoLockBehind)
{
    TTempDir dir;
    const std::string folder = dir.Path().string();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TOutcome outcome;
        auto mutex = TInstanceMutex::Create(folder, "Test", outcome);
        const char c = outcome == TOutcome::Created ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    TOutcome outcome;
    auto whileAlive = TInstanceMutex::Create(folder, "Test", outcome);
    EXPECT_EQ(outcome, TOutcome::AlreadyExists);
    whileAlive.reset();

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    auto afterKill = TInstanceMutex::Create(folder, "Test", outcome);
    EXPECT_EQ(outcome, TOutcome::Created);
    close(ready[0]);
    close(ready[1]);
}

TEST(InstanceMutex, NoFolderNoMutex)
{
    TOutcome outcome;
    EXPECT_EQ(TInstanceMutex::Create("/nonexistent/folder", "Test", outcome), nullptr);
    EXPECT_EQ(outcome, TOutcome::Failed);
}

TEST(RuntimeFolder, PrivateFoldersOnly)
{
    TTempDir dir;
    const std::string mine = dir.File("mine");
    const std::string open = dir.File("open");
    const std::string link = dir.File("link");
    const std::string file = dir.Write("file", {1});
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    ASSERT_EQ(symlink(mine.c_str(), link.c_str()), 0);
    EXPECT_TRUE(IsPrivateFolder(mine));
    EXPECT_FALSE(IsPrivateFolder(open));
    EXPECT_FALSE(IsPrivateFolder(link));
    EXPECT_FALSE(IsPrivateFolder(file));
    EXPECT_FALSE(IsPrivateFolder(dir.File("missing")));
    if (getuid() == 0) {
        const std::string theirs = dir.File("theirs");
        ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(IsPrivateFolder(theirs));
    }
}

TEST(RuntimeFolder, XdgRuntimeDirWhenPrivateElseAFolderOfOurOwnUnderTmp)
{
    TTempDir dir;
    const std::string mine = dir.File("run");
    const std::string open = dir.File("open");
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    const char* saved = getenv("XDG_RUNTIME_DIR");
    const std::string restore = saved ? saved : "";
    const std::string fallback = "/tmp/tarnix-tileset-viewer-" + std::to_string(getuid());

    setenv("XDG_RUNTIME_DIR", mine.c_str(), 1);
    EXPECT_EQ(UserRuntimeFolder(), mine);
    setenv("XDG_RUNTIME_DIR", open.c_str(), 1);
    EXPECT_EQ(UserRuntimeFolder(), fallback);
    setenv("XDG_RUNTIME_DIR", "relative/run", 1);
    EXPECT_EQ(UserRuntimeFolder(), fallback);
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(UserRuntimeFolder(), fallback);
    EXPECT_TRUE(IsPrivateFolder(fallback));

    if (saved)
        setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
}

} // namespace
