/*
 * Checks that one holder at a time owns a named lock in a folder, and that the places chosen for a
 * session's socket and lock are private and distinct. The mutex tests read the outcome that Create
 * sets beside the pointer it returns. The place tests feed InstancePlace a table of runtime
 * folder, home and session values, and compare the resulting paths with ones built by hand.
 * Folders are made with explicit modes because the verdict depends on mode and owner. Two checks
 * need root, since they hand a folder to another user.
 */
#include "TestSupport.h"

#include "platform/TInstanceMutex.h"
#ifndef _WIN32
#include "platform/UserRuntimeFolder.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

    // The latecomer gets an object too, so a caller must look at the outcome, not at the pointer,
    // to learn whether it is first.
    auto second = TInstanceMutex::Create(folder, "Test", outcome);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(outcome, TOutcome::AlreadyExists);

    // Same folder, different name: the two locks must not get in each other's way.
    auto other = TInstanceMutex::Create(folder, "Other", outcome);
    EXPECT_EQ(outcome, TOutcome::Created);

    // Both handles go before the next try, so Created here means that neither left the name taken.
    first.reset();
    second.reset();
    auto again = TInstanceMutex::Create(folder, "Test", outcome);
    EXPECT_EQ(outcome, TOutcome::Created);
}

// The lock file, the process that dies holding it and the private folder are the POSIX
// mutex's; the Windows one is tested in test_windows_platform.
#ifndef _WIN32
TEST(InstanceMutex, AKilledOwnerLeavesNoLockBehind)
{
    TTempDir dir;
    const std::string folder = dir.Path().string();
    // The child reports through this pipe, because a failed expectation in the forked copy would
    // never reach the parent's test results.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TOutcome outcome;
        auto mutex = TInstanceMutex::Create(folder, "Test", outcome);
        const char c = outcome == TOutcome::Created ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        // Keeps the mutex held until the signal arrives. If pause ever returned, _exit would end
        // the copy without running the destructors and exit handlers it inherited from the parent.
        pause();
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried for the lock; without this the parent could get there first
    // and see Created.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    TOutcome outcome;
    auto whileAlive = TInstanceMutex::Create(folder, "Test", outcome);
    EXPECT_EQ(outcome, TOutcome::AlreadyExists);
    // Dropped so that the child is the one remaining holder when it is killed.
    whileAlive.reset();

    kill(child, SIGKILL);
    // kill returns before the process is gone. Waiting ensures that the kernel has closed its
    // files, and also reaps it.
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

// A folder counts as private when it is a real directory, owned by the user and closed to others.
// A link is refused even though it points to a folder that passes.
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
    // Giving a folder away takes root. Its mode is still 0700, so the owner alone must cause the
    // refusal.
    if (getuid() == 0) {
        const std::string theirs = dir.File("theirs");
        ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
        ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(IsPrivateFolder(theirs));
    }
}

TEST(InstancePlace, TheRuntimeFolderWhenPrivateAndShortEnoughElseAFolderOfOurOwnInTheHome)
{
    TTempDir dir;
    const std::string run = dir.File("run");
    const std::string open = dir.File("open");
    const std::string home = dir.File("home");
    for (const std::string& folder : {run, home})
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
    const std::string stem = "TForm58-Tarnix_TileSet_Viewer";
    // The colon becomes _3A, its ASCII code in hex, so ":0" ends up as "_3A0".
    const std::string name = stem + "-_3A0.sock"; // the session ":0"
    const std::string ours = home + "/.cache/tarnix-tileset-viewer-box";
    // A runtime folder whose socket path has exactly the given length.
    const auto runtimeOfLength = [&](size_t length) {
        // The folder gets length - 1 - 39 characters, 39 being the size of name: 67 for 107, and
        // 67 + 1 + 39 = 107. The subtraction is unsigned, so the temporary path must be short
        // enough.
        std::string folder = run + "/";
        folder += std::string(length - folder.size() - 1 - name.size(), 'r');
        // The result is not checked: the table asks for 107 twice, and the second call finds the
        // folder there.
        mkdir(folder.c_str(), 0700);
        return folder;
    };
    // Its folder of 75 characters leaves room for a hashed name only.
    const std::string longHome = dir.File(std::string(75 - 33 - dir.Path().string().size() - 1, 'h'));
    ASSERT_EQ(mkdir(longHome.c_str(), 0700), 0);
    // With 100 characters for the last part alone, plus 33 for the folder and 26 for the hashed
    // name, even the short form exceeds the limit.
    const std::string longestHome = dir.File(std::string(100, 'h'));
    ASSERT_EQ(mkdir(longestHome.c_str(), 0700), 0);

    struct Row {
        const char* name;
        TSessionPlaceInputs inputs;
        std::string socket; // empty: no place
        std::string lock;
    };
    const Row rows[] = {
        {"private runtime folder", {run, home, ":0", "box"}, run + "/" + name, "TarnixTileSetViewver-_3A0"},
        {"no graphical session", {run, home, "", "box"}, run + "/" + stem + ".sock", "TarnixTileSetViewver"},
        {"a Wayland session", {run, home, "wayland-1", "box"}, run + "/" + stem + "-wayland-1.sock",
         "TarnixTileSetViewver-wayland-1"},
        {"runtime folder open to others", {open, home, ":0", "box"}, ours + "/" + name, "TarnixTileSetViewver-_3A0"},
        {"relative runtime folder", {"relative/run", home, ":0", "box"}, ours + "/" + name, "TarnixTileSetViewver-_3A0"},
        {"no runtime folder", {"", home, ":0", "box"}, ours + "/" + name, "TarnixTileSetViewver-_3A0"},
        {"socket path just at the limit", {runtimeOfLength(107), home, ":0", "box"}, runtimeOfLength(107) + "/" + name,
         "TarnixTileSetViewver-_3A0"},
        {"socket path past the limit", {runtimeOfLength(108), home, ":0", "box"}, ours + "/" + name,
         "TarnixTileSetViewver-_3A0"},
        {"a long home: a short hashed name", {"", longHome, ":0", "box"}, "hashed", "TarnixTileSetViewver-_3A0"},
        {"a home too long for any socket", {"", longestHome, ":0", "box"}, "", ""},
        {"no home", {"", "", ":0", "box"}, "", ""},
    };
    for (const Row& row : rows) {
        std::string error;
        const auto place = InstancePlace(row.inputs, "TarnixTileSetViewver", stem, &error);
        if (row.socket.empty()) {
            EXPECT_FALSE(place.has_value()) << row.name;
            EXPECT_FALSE(error.empty()) << row.name;
            continue;
        }
        ASSERT_TRUE(place.has_value()) << row.name << ": " << error;
        EXPECT_EQ(place->LockName, row.lock) << row.name;
        EXPECT_LE(place->SocketPath.size(), MaxLocalSocketPath()) << row.name;
        EXPECT_TRUE(IsPrivateFolder(place->Folder)) << row.name;
        // "hashed" is a marker, not a path: the hash is not predicted, just the folder and the
        // length. Here 75 + 26 = 101 fits, while the full name would need 75 + 1 + 39 = 115.
        if (row.socket == "hashed") {
            EXPECT_EQ(place->Folder, longHome + "/.cache/tarnix-tileset-viewer-box") << row.name;
            EXPECT_EQ(place->SocketPath.size(), place->Folder.size() + 26) << place->SocketPath;
        } else {
            EXPECT_EQ(place->SocketPath, row.socket) << row.name;
        }
    }
    // Each session its own names.
    const auto a = InstancePlace({run, home, ":0", "box"}, "L", stem);
    // Differs from the first call in the session alone, so both names must carry it.
    const auto b = InstancePlace({run, home, ":1", "box"}, "L", stem);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->SocketPath, b->SocketPath);
    EXPECT_NE(a->LockName, b->LockName);
}

TEST(InstancePlace, AFolderAnotherUserMadeInTheHomeIsRefused)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TTempDir dir;
    const std::string home = dir.File("home");
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((home + "/.cache").c_str(), 0755), 0);
    // The very folder InstancePlace would pick for these inputs, made beforehand with the right
    // mode but the wrong owner.
    const std::string theirs = home + "/.cache/tarnix-tileset-viewer-box";
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    std::string error;
    EXPECT_FALSE(InstancePlace({"", home, ":0", "box"}, "L", "S", &error).has_value());
    // Checks the reason too, so that a refusal for some other cause does not pass.
    EXPECT_NE(error.find("not a private folder"), std::string::npos) << error;
}
#endif

} // namespace
