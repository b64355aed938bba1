// The Windows implementations of the platform layer, run under wine: names outside the ANSI
// code page, the named mutex, the replacing write, the memory counters and the wait of the
// drawing thread.

#include "TestSupport.h"

#include "platform/ProcessStatus.h"
#include "platform/TFileStream.h"
#include "platform/TInstanceMutex.h"
#include "platform/FileCommit.h"
#include "platform/InputFile.h"
#include "platform/TWakeableCount.h"
#include "platform/Utf8Path.h"

#include <windows.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <set>
#include <thread>

namespace {

// Drives the platform classes through their public calls and checks what is left on disk or in the
// system by another route, the standard library or Win32. Each file test works in a TTempDir of
// its own, where FilesIn shows leftover or misnamed files and ReadAll the exact bytes. The mutex
// and counter tests need a second thread, because what they check happens only between threads.
const std::string Chateau = "Ch\xC3\xA2teau \xE2\x82\xAC \xE6\x9D\xB1.tnx"; // Château € 東

// Names come back as UTF-8 and as a set, so the directory's order does not matter; a subfolder's
// name is included, its contents are not.
std::set<std::string> FilesIn(const TTempDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.insert(PathUtf8(entry.path().filename()));
    return names;
}

// Binary mode keeps a carriage return visible to the caller. A file that cannot be opened reads as
// an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(Utf8Path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WindowsFileStream, ANameOutsideTheCodePageOpensAndReadsAtEveryOffset)
{
    TTempDir dir;
    const std::string path = dir.Write(Chateau, Ramp(70000));
    EXPECT_EQ(FilesIn(dir), std::set<std::string>{Chateau}) << "the name on disk is the UTF-8 name";
    auto stream = TFileStream::Open(path);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Size(), 70000);
    std::array<uint8_t, 3> out{};
    // Two bytes remain from 69998 of 70000, so asking for three gives 2, holding 110 and 111. The
    // offset lies beyond 65535, so a position cut to 16 bits would read other bytes.
    stream->SetPosition(69998);
    EXPECT_EQ(stream->Read(out.data(), 3), 2);
    EXPECT_EQ(out[0], 69998 % 256);
    EXPECT_EQ(out[1], 69999 % 256);
    // Another program may rename and replace the file while it is open, as on Linux.
    std::error_code error;
    // The stream is still open here: Windows refuses this rename unless the open handle shares
    // delete access.
    std::filesystem::rename(Utf8Path(path), Utf8Path(dir.File("moved.tnx")), error);
    EXPECT_FALSE(error) << error.message();
}

TEST(WindowsFileStream, AReadOnlyFileOpensAndIsNeverChanged)
{
    TTempDir dir;
    const std::string path = dir.Write("ro.bin", Ramp(300));
    // Set only after the content is written. It is lifted again at the end, because Windows does
    // not delete a read-only file.
    ASSERT_TRUE(::SetFileAttributesW(Utf8Path(path).c_str(), FILE_ATTRIBUTE_READONLY));
    const auto before = std::filesystem::last_write_time(Utf8Path(path));
    {
        // The scope closes the stream before the time is compared, so a change made on closing
        // counts too.
        auto stream = TFileStream::Open(path);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->Size(), 300);
    }
    EXPECT_EQ(std::filesystem::last_write_time(Utf8Path(path)), before);
    ::SetFileAttributesW(Utf8Path(path).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Ownership of a Windows mutex belongs to a thread, so the other starts are played by threads.
TEST(WindowsInstanceMutex, FirstOwnsOthersFindItAndTakeItOnlyOnceItsOwnerHasGone)
{
    using TOutcome = TInstanceMutex::TOutcome;
    // The process id keeps runs side by side from finding each other's mutex.
    const std::string name = "TarnixTileSetViewverTest-" + std::to_string(::GetCurrentProcessId());
    TOutcome outcome;
    auto first = TInstanceMutex::Create("", name, outcome);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(outcome, TOutcome::Created);

    // Declared outside the threads so that its handle outlives the first one and the next can try
    // again.
    std::unique_ptr<TInstanceMutex> second;
    // A thread that owns a mutex is granted it again, so TryOwn can fail only on a thread other
    // than the first owner's.
    std::thread([&] {
        TOutcome found;
        second = TInstanceMutex::Create("", name, found);
        EXPECT_EQ(found, TOutcome::AlreadyExists);
        EXPECT_FALSE(second->TryOwn());
    }).join();
    ASSERT_NE(second, nullptr);

    // Must run on this thread, which owns the mutex. The handle in second keeps the mutex itself
    // in existence.
    first.reset();
    std::thread([&] {
        EXPECT_TRUE(second->TryOwn());
        second.reset(); // released by the thread that owns it
    }).join();

    // With both earlier handles closed the system has dropped the mutex, so the same name counts
    // as new.
    auto again = TInstanceMutex::Create("", name, outcome);
    EXPECT_EQ(outcome, TOutcome::Created);
}

TEST(WindowsFileCommit, APendingFileReplacesAnExistingOneAndLeavesNothingBehind)
{
    TTempDir dir;
    const std::string path = dir.Write(Chateau + ".png", {'o', 'l', 'd'});
    {
        FileCommit::TPendingFile file;
        ASSERT_TRUE(file.Create(path).Ok());
        std::fputs("new\n", file.Stream());
        EXPECT_EQ(ReadAll(path), "old") << "nothing changes before the commit";
        const FileCommit::TResult committed = file.Commit();
        EXPECT_TRUE(committed.Ok()) << committed.Message();
    }
    EXPECT_EQ(ReadAll(path), "new\n") << "written in binary, without a carriage return";
    {
        // Destroyed without a commit: the target must keep its text and no temporary file may
        // stay.
        FileCommit::TPendingFile abandoned;
        ASSERT_TRUE(abandoned.Create(path).Ok());
        std::fputs("half", abandoned.Stream());
    }
    EXPECT_EQ(ReadAll(path), "new\n");
    EXPECT_EQ(FilesIn(dir), std::set<std::string>{Chateau + ".png"});

    FileCommit::TPendingFile nowhere;
    EXPECT_EQ(nowhere.Create(dir.File("missing/out.png")).Message(), "No such file or directory");
}

TEST(WindowsFileCommit, ABatchGivesEveryFileItsNameOnlyAtTheCommit)
{
    TTempDir dir;
    dir.Write("tile_0001.png", {'o', 'l', 'd'});
    FileCommit::TFileBatch batch;
    ASSERT_EQ(batch.Begin(dir.Path().string()).Message(), "");
    // The order for each file is Add, write, Close. Each holds its own name as content, so files
    // swapped at the commit would show.
    for (const char* name : {"tile_0000.png", "tile_0001.png"}) {
        ASSERT_EQ(batch.Add(name).Message(), "");
        std::fputs(name, batch.Stream());
        ASSERT_EQ(batch.Close().Message(), "");
    }
    EXPECT_EQ(ReadAll(dir.File("tile_0001.png")), "old");
    ASSERT_EQ(batch.Commit().Message(), "");
    EXPECT_EQ(batch.Moved(), 2u);
    EXPECT_EQ(ReadAll(dir.File("tile_0000.png")), "tile_0000.png");
    EXPECT_EQ(ReadAll(dir.File("tile_0001.png")), "tile_0001.png");
    EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"tile_0000.png", "tile_0001.png"}));

    FileCommit::TFileBatch nowhere;
    EXPECT_FALSE(nowhere.Begin(dir.File("missing")).Ok());

    // A folder at a name stops the batch before any file takes its name, as on Linux.
    std::filesystem::create_directory(dir.Path() / "tile_0001.png.d");
    FileCommit::TFileBatch blocked;
    ASSERT_TRUE(blocked.Begin(dir.Path().string()).Ok());
    // The good name comes first, so zero files moved proves that the names are checked before the
    // first move.
    for (const char* name : {"tile_0000.png", "tile_0001.png.d"}) {
        ASSERT_TRUE(blocked.Add(name).Ok());
        std::fputs("new", blocked.Stream());
        ASSERT_TRUE(blocked.Close().Ok());
    }
    const FileCommit::TResult committed = blocked.Commit();
    EXPECT_EQ(committed.Status, FileCommit::TStatus::NameIsAFolder);
    EXPECT_EQ(committed.Message(), "tile_0001.png.d: Is a directory");
    EXPECT_EQ(blocked.Moved(), 0u);
    blocked.Discard();
    EXPECT_EQ(ReadAll(dir.File("tile_0000.png")), "tile_0000.png");
}

TEST(WindowsInputFile, ReasonsAreThoseOfLinux)
{
    TTempDir dir;
    EXPECT_EQ(InputFile::WhyNotReadable(dir.Write(Chateau, Ramp(10))), "");
    EXPECT_EQ(InputFile::WhyNotReadable(dir.File("missing.tnx")), "No such file or directory");
    EXPECT_EQ(InputFile::WhyNotReadable(dir.Path().string()), "Is a directory");
}

TEST(WindowsProcessStatus, TheMemoryCountersAreRead)
{
    // Read before the peak: the other way round, memory growing between the two calls could put
    // resident above it.
    const int64_t resident = StatusKb("VmRSS");
    EXPECT_GT(resident, 0);
    EXPECT_GE(StatusKb("VmHWM"), resident);
    EXPECT_GT(StatusKb("VmRSS", std::to_string(::GetCurrentProcessId())), 0);
    // Here -1 means that no such counter is available.
    EXPECT_EQ(StatusKb("VmSwap"), -1);
    EXPECT_FALSE(ResetPeakMemory());
}

// Many single steps, each waited for: a wake-up lost even once leaves the test hanging, and
// CTest's time limit ends it as failed.
TEST(WindowsWakeableCount, NoWakeUpIsLost)
{
    constexpr uint64_t Steps = 20000;
    TWakeableCount count;
    TWakeableCount answer;
    std::thread waiter([&] {
        for (uint64_t seen = 0; seen < Steps;) {
            // Returns once the count differs from seen, at once if it already does.
            count.Wait(seen, std::memory_order_acquire);
            seen = count.Load(std::memory_order_acquire);
            answer.Store(seen, std::memory_order_release);
            answer.Notify();
        }
    });
    // The two threads run in lockstep: step 1 is stored, the waiter leaves its wait on 0 and
    // answers 1, and only then does this thread leave its own wait on 0 and store 2.
    for (uint64_t step = 1; step <= Steps; ++step) {
        count.Store(step, std::memory_order_release);
        count.Notify();
        answer.Wait(step - 1, std::memory_order_acquire);
    }
    waiter.join();
    EXPECT_EQ(answer.Load(std::memory_order_acquire), Steps);
}

} // namespace
