/*
 * Checks reading, writing and positioning on memory and file streams, the storage behind large
 * blocks, and the decoding of Windows-1252 text to UTF-8. Input mostly comes from Ramp, whose
 * bytes count upwards, so a wrong offset shows up as a wrong value. Several buffers start as 0xEE,
 * which tells a byte that was never written from a real zero. Each test builds its own streams,
 * blocks or files, so none depends on another having run.
 */
#include "TestSupport.h"

#include "platform/AnsiText.h"
#include "platform/LargeMemory.h"
#include "platform/TFileStream.h"
#include "platform/TMemoryStream.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <array>

namespace {

TMemoryStream StreamOf(const TilesetWriter::Bytes& bytes)
{
    TMemoryStream s;
    s.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end, where a read would supply nothing, so the stream is
    // rewound before it is handed over.
    s.SetPosition(0);
    return s;
}

TEST(MemoryStream, WriteGrowsAndReadStopsAtTheEnd)
{
    TMemoryStream s;
    // Moving past the end is allowed. The write then fills bytes 3 to 5 and makes the size 6, with
    // zeros in the gap at 0 to 2.
    s.SetPosition(3);
    const uint8_t abc[] = {'a', 'b', 'c'};
    s.Write(abc, 3);
    EXPECT_EQ(s.Size(), 6);
    EXPECT_EQ(s.Position(), 6);

    std::array<uint8_t, 8> out{};
    s.SetPosition(2);
    // Only 6 - 2 = 4 of the 8 bytes asked for exist; the position advances by what was read, not
    // by what was asked.
    EXPECT_EQ(s.Read(out.data(), 8), 4);
    EXPECT_EQ(s.Position(), 6);
    EXPECT_EQ((std::array<uint8_t, 4>{out[0], out[1], out[2], out[3]}),
              (std::array<uint8_t, 4>{0, 'a', 'b', 'c'}));
}

TEST(MemoryStream, GapsLeftByGrowingWritesReadAsZero)
{
    // Freed blocks full of 0xEE, so that the grown storage is likely to be old memory.
    {
        std::vector<std::vector<uint8_t>> dirty;
        for (size_t size = 1024; size <= 96 * 1024; size += 1024)
            dirty.emplace_back(size, 0xEE);
    }
    TMemoryStream s;
    const TilesetWriter::Bytes ramp = Ramp(1000, 1);
    s.Write(ramp.data(), 10);
    // The writes end at 4000, 21000 and 61000, leaving gaps at 10 to 2999, 4000 to 19999 and 21000
    // to 59999. Growth that left new storage uncleared could show old bytes there.
    for (const int64_t position : {3000, 20000, 60000}) {
        s.SetPosition(position);
        s.Write(ramp.data(), static_cast<int64_t>(ramp.size()));
    }
    ASSERT_EQ(s.Size(), 61000);
    TilesetWriter::Bytes expected(61000, 0);
    std::copy_n(ramp.begin(), 10, expected.begin());
    for (const size_t position : {3000, 20000, 60000})
        std::copy(ramp.begin(), ramp.end(), expected.begin() + static_cast<std::ptrdiff_t>(position));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), s.Data()));
}

TEST(MemoryStream, NegativeOrPastTheEndPositionsSupplyNothing)
{
    TMemoryStream s = StreamOf(Ramp(10));
    uint8_t byte = 0xEE;
    for (int64_t position : {-1, -100, 10, 11, 1000}) {
        s.SetPosition(position);
        EXPECT_EQ(s.Read(&byte, 1), 0) << position;
        EXPECT_EQ(s.Position(), position);
    }
    // A write at a negative position must not grow the stream either.
    s.SetPosition(-2);
    s.Write(&byte, 1);
    EXPECT_EQ(s.Size(), 10);
}

TEST(ReadZeroFilled, ReadsEachByteWhereTheSourceHasOne)
{
    TMemoryStream s = StreamOf(Ramp(10, 1)); // bytes 1..10
    struct Case {
        int64_t position;
        int64_t count;
        TilesetWriter::Bytes expected;
    };
    // Positions before the start or past the end give zeros without shifting the real bytes: from
    // -2, two zeros come first, then bytes 0 and 1 of the source, which hold 1 and 2.
    const Case cases[] = {
        {0, 3, {1, 2, 3}},
        {8, 4, {9, 10, 0, 0}},
        {-2, 4, {0, 0, 1, 2}},
        {-5, 3, {0, 0, 0}},
        {10, 2, {0, 0}},
        {-1, 12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}},
    };
    for (const Case& c : cases) {
        TilesetWriter::Bytes out(static_cast<size_t>(c.count), 0xEE);
        // The position is set to an unrelated 7 to show that the call puts back the caller's own
        // position.
        s.SetPosition(7);
        ReadZeroFilled(s, c.position, out.data(), c.count);
        EXPECT_EQ(out, c.expected) << c.position << "+" << c.count;
        EXPECT_EQ(s.Position(), 7);
    }
}

TEST(LargeMemory, LargeBlocksLieOnHugePagesAndASmallerNeedGivesTheRoomBack)
{
    constexpr size_t MiB = size_t(1) << 20;
    auto onHugePage = [](const void* p) {
        return reinterpret_cast<uintptr_t>(p) % LargeMemory::HugePageSize == 0;
    };
    TLargeVector<uint8_t> v;
    ResizeDiscarding(v, 3 * MiB);
    EXPECT_TRUE(onHugePage(v.data()));
    const uint8_t* block = v.data();
    ResizeDiscarding(v, 3 * MiB - 1000); // a little smaller: the same block
    EXPECT_EQ(v.data(), block);
    ResizeDiscarding(v, 1000); // far smaller: the room goes back
    EXPECT_EQ(v.capacity(), 1000u);
    ResizeDiscarding(v, 0);
    EXPECT_EQ(v.capacity(), 0u);

    // A byte block grows onto huge pages with all its room copied, and shrinks in place.
    const TilesetWriter::Bytes ramp = Ramp(200, 1);
    TByteBlock bytes;
    bytes.Reserve(ramp.size());
    // Reserve has to carry over the whole old room, not just Size() bytes, or these 200 bytes
    // would be lost in the next growth.
    std::copy(ramp.begin(), ramp.end(), bytes.Data()); // written past Size(), as an inflater does
    bytes.Reserve(3 * MiB);
#ifndef _WIN32 // Windows has no huge pages for users: a byte block is a plain one there
    EXPECT_TRUE(onHugePage(bytes.Data()));
#endif
    // The 3 MiB request is rounded up to 4 MiB, on Windows as well.
    EXPECT_EQ(bytes.Capacity(), 4 * MiB);
    // ShrinkToFit cuts the room down to Size(), so the size must first cover the 200 bytes. Resize
    // must leave them as they are, since the comparison below still expects the ramp.
    bytes.Resize(ramp.size());
    bytes.ShrinkToFit();
    EXPECT_EQ(bytes.Capacity(), ramp.size());
    EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), bytes.Data()));
}

TEST(FileStream, OpensOnlyExistingRegularFiles)
{
    TTempDir dir;
    const std::string file = dir.Write("a.bin", Ramp(5));

    EXPECT_NE(TFileStream::Open(file), nullptr);
    EXPECT_EQ(TFileStream::Open(dir.File("missing.bin")), nullptr);
    EXPECT_EQ(TFileStream::Open(dir.Path().string()), nullptr); // a folder
    EXPECT_EQ(TFileStream::Open(""), nullptr);
#ifndef _WIN32
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
    // blocking open would hang the test.
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(TFileStream::Open(fifo), nullptr); // and it must not block
#endif
}

#ifndef _WIN32 // its Windows counterpart is in test_windows_platform
TEST(FileStream, ReadOnlyFileOpensAndIsNeverChanged)
{
    TTempDir dir;
    const std::string file = dir.Write("ro.bin", Ramp(300));
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    // Modification times are compared down to the nanosecond, so even a write that left the
    // contents equal would be noticed.
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    {
        auto stream = TFileStream::Open(file);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->Size(), 300);
        std::array<uint8_t, 4> out{};
        // Two bytes remain of 300, so a read of 4 returns 2. Ramp values wrap at 256, which makes
        // them 42 and 43.
        stream->SetPosition(298);
        EXPECT_EQ(stream->Read(out.data(), 4), 2);
        EXPECT_EQ(out[0], 298 % 256);
        EXPECT_EQ(out[1], 299 % 256);
    }
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}
#endif

TEST(AnsiText, DecodesWindows1252WithoutReplacementCharacters)
{
    struct Case {
        std::string in;
        std::string utf8;
    };
    // One input byte can become one, two or three bytes: 0xE9 is U+00E9 and takes two, 0x80 is
    // U+20AC and takes three. The last case gives its length explicitly, because a plain literal
    // would end at the embedded NUL, which must pass through.
    const Case cases[] = {
        {"Castle", "Castle"},
        {"\x80", "\xE2\x82\xAC"},             // euro sign
        {"caf\xE9", "caf\xC3\xA9"},           // é
        {"\x9F\xFF", "\xC5\xB8\xC3\xBF"},     // Ÿ ÿ
        {"\x81\x8D", "\xC2\x81\xC2\x8D"},     // unassigned bytes keep their value
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnsiToUtf8(c.in), c.utf8);
}

} // namespace
