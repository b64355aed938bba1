/*
 * Checks how THack finds, inflates and reads the sections of a data file, and how it reads single
 * values and text. The fixture's tests build sections in memory, spoil stored bytes or recorded
 * sizes, write them to a file in a temporary folder and open it. They then compare the result, the
 * bytes delivered and, where it matters, the target's position. Sections are addressed by their
 * place in the list given to Open, so the indexes in a test follow that list. The second suite
 * opens no file and reads from memory streams.
 */
#include "TestSupport.h"

#include "tileset/Hack.h"

#include <zlib.h>

#include <limits>

namespace {

using TilesetWriter::Bytes;

constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

// The unspoiled starting point: its recorded sizes match its stream, and tests copy it to change
// one thing at a time.
TRawSection Good(const Bytes& plain)
{
    return PackedSection(plain);
}

class SectionReader : public ::testing::Test {
protected:
    void TearDown() override { Hack.CloseDataFile(); }

    void Open(const std::vector<TRawSection>& sections, const Bytes& trailer = {})
    {
        // A fatal assertion leaves only this helper: a failed open is recorded, but the calling
        // test carries on.
        ASSERT_TRUE(OpenSectionFile(Hack, FDir, sections, trailer));
    }

    // Declared before Hack and so destroyed after it: the folder outlives the object that reads a
    // file in it.
    TTempDir FDir;
    THack Hack;
};

// Copies the whole stream whatever its position, so position checks can follow it.
Bytes Content(const TMemoryStream& s)
{
    return Bytes(s.Data(), s.Data() + s.Size());
}

// A target that already holds something, to see that a failure leaves it untouched.
TMemoryStream Prefilled()
{
    TMemoryStream s;
    const uint8_t mark[] = {0xAB, 0xCD};
    // Writing leaves the position at 2, so a section unpacked next goes behind the mark.
    s.Write(mark, 2);
    return s;
}

TEST_F(SectionReader, InflatesSectionsAndTellsSizeMismatches)
{
    const Bytes plain = Ramp(5000);
    TRawSection bigger = Good(plain);
    bigger.Unpacked = 4000; // recorded smaller than the stream inflates to
    TRawSection smaller = Good(plain);
    smaller.Unpacked = 6000;
    TRawSection padded = Good(plain); // a packed size longer than its stream
    padded.Stored.insert(padded.Stored.end(), 100, 0x5A);
    // The recorded length takes in the filler, so the reader has to stop at the stream's own end
    // marker.
    padded.Packed += 100;

    Open({Good(plain), bigger, smaller, padded});
    struct Case {
        int32_t index;
        bool result;
    };
    // For sections 1 and 2, false means only that the recorded size differs from the 5,000 bytes
    // inflated; the bytes are delivered all the same.
    for (const Case c : {Case{0, true}, Case{1, false}, Case{2, false}, Case{3, true}}) {
        TMemoryStream target;
        EXPECT_EQ(Hack.UnpackSection(c.index, target), c.result) << c.index;
        EXPECT_EQ(Content(target), plain) << "every inflated byte is delivered, section " << c.index;
        EXPECT_EQ(target.Position(), target.Size());
    }
}

TEST_F(SectionReader, AppendsAtTheTargetsPosition)
{
    Open({Good({1, 2, 3})});
    TMemoryStream target = Prefilled();
    EXPECT_TRUE(Hack.UnpackSection(0, target));
    EXPECT_EQ(Content(target), (Bytes{0xAB, 0xCD, 1, 2, 3}));
    // Two bytes held plus three inflated put the position at 5.
    EXPECT_EQ(target.Position(), 5);
}

TEST_F(SectionReader, FailedInflationLeavesTheTargetUnchanged)
{
    const Bytes plain = Ramp(3000);
    const TRawSection good = Good(plain);

    TRawSection badAdler = good;
    // A zlib stream ends with its Adler-32 checksum, so this damage shows only after all the data
    // has inflated.
    badAdler.Stored.back() ^= 0xFF;
    TRawSection badHeader = good;
    // The low four bits of the first byte name the compression method. Zero is not deflate, so the
    // header itself is refused.
    badHeader.Stored[0] = 0x00;
    TRawSection cutShort = good; // the stream ends before its end marker
    cutShort.Stored.resize(good.Stored.size() / 2);
    cutShort.Packed = static_cast<int32_t>(cutShort.Stored.size());
    TRawSection negative = good;
    negative.Packed = -5;
    TRawSection empty = good;
    empty.Packed = 0;
    TRawSection garbage{Bytes(64, 0x77), 64, 64};
    // A stream asking for a preset dictionary.
    Bytes dictStream(200);
    {
        z_stream zs{};
        ASSERT_EQ(deflateInit(&zs, 6), Z_OK);
        const Bytes dict = Ramp(32);
        // Set before the first deflate call, the dictionary is announced in the stream's header,
        // and inflation cannot go on without being given it.
        deflateSetDictionary(&zs, dict.data(), static_cast<uInt>(dict.size()));
        Bytes in = Ramp(50);
        zs.next_in = in.data();
        zs.avail_in = static_cast<uInt>(in.size());
        zs.next_out = dictStream.data();
        zs.avail_out = static_cast<uInt>(dictStream.size());
        // One call has to finish the stream, so Z_STREAM_END also shows that the 200 bytes were
        // room enough; total_out then gives the length in use.
        ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
        dictStream.resize(zs.total_out);
        deflateEnd(&zs);
    }
    TRawSection withDictionary{dictStream, static_cast<int32_t>(dictStream.size()), 50};

    // The negative and empty sections come last, so every start is still where it was.
    Open({badAdler, badHeader, cutShort, garbage, withDictionary, negative, empty});
    for (int32_t index = 0; index < 7; ++index) {
        TMemoryStream target = Prefilled();
        // Position 1 is neither the start nor the end, so a failure that rewinds the target or
        // leaves it at its end would show.
        target.SetPosition(1);
        EXPECT_FALSE(Hack.UnpackSection(index, target)) << index;
        EXPECT_EQ(Content(target), (Bytes{0xAB, 0xCD})) << index;
        EXPECT_EQ(target.Position(), 1) << index;
    }
}

TEST_F(SectionReader, InflatesIntoTheRoomAnEmptyTargetLends)
{
    const Bytes plain = Ramp(600000);
    TRawSection badAdler = Good(plain);
    badAdler.Stored.back() ^= 0xFF;
    Open({Good(plain), badAdler});
    TMemoryStream first;
    ASSERT_TRUE(Hack.UnpackSection(0, first));

    // Room enough: the same block, and no more of it than the section needs.
    TByteBlock room = first.TakeBytes();
    const uint8_t* block = room.Data();
    // Size 0 with the allocation kept is the lent room: the stream taking the block is empty but
    // has space to inflate into.
    room.Resize(0);
    TMemoryStream lent;
    lent.Assign(std::move(room));
    EXPECT_TRUE(Hack.UnpackSection(0, lent));
    // The same address shows that the 600,000 bytes went into the lent block and not into a new
    // one.
    EXPECT_EQ(lent.Data(), block);
    EXPECT_EQ(Content(lent), plain);
    EXPECT_EQ(lent.Position(), lent.Size());

    // A failure leaves the target empty, as it was.
    room = lent.TakeBytes();
    room.Resize(0);
    TMemoryStream failed;
    failed.Assign(std::move(room));
    // The bad checksum comes after all 600,000 bytes, so output already in the room must not count
    // towards the size.
    EXPECT_FALSE(Hack.UnpackSection(1, failed));
    EXPECT_EQ(failed.Size(), 0);
    EXPECT_EQ(failed.Position(), 0);
}

TEST_F(SectionReader, SectionsRunningPastTheFileReadZerosForTheMissingBytes)
{
    const Bytes plain = Ramp(2000);
    TRawSection completeThenHuge = Good(plain); // the whole stream is in the file
    // The stream's end marker comes before the missing bytes, so the zeros read for them do no
    // harm.
    completeThenHuge.Packed = Int32Max;
    TRawSection truncated = Good(plain); // only half of the stream is in the file
    const int32_t fullPacked = truncated.Packed;
    truncated.Stored.resize(truncated.Stored.size() / 2);
    // Packed still gives the full length, so the second half of the stream reads as zeros and
    // inflation fails.
    truncated.Packed = fullPacked;

    {
        Open({completeThenHuge});
        TMemoryStream target;
        EXPECT_TRUE(Hack.UnpackSection(0, target));
        EXPECT_EQ(Content(target), plain);
        Hack.CloseDataFile();
    }
    {
        Open({truncated});
        TMemoryStream target = Prefilled();
        EXPECT_FALSE(Hack.UnpackSection(0, target));
        EXPECT_EQ(Content(target), (Bytes{0xAB, 0xCD}));
    }
}

TEST_F(SectionReader, InflationStopsAtTheCeiling)
{
    const auto ceiling = static_cast<size_t>(THack::MaxUnpackedSectionSize);
    // One section exactly at the limit and one a single byte past it fix the limit as inclusive.
    Open({Good(Bytes(ceiling, 0)), Good(Bytes(ceiling + 1, 0))});
    TMemoryStream atCeiling;
    EXPECT_TRUE(Hack.UnpackSection(0, atCeiling));
    EXPECT_EQ(static_cast<size_t>(atCeiling.Size()), ceiling);
    TMemoryStream past = Prefilled();
    EXPECT_FALSE(Hack.UnpackSection(1, past));
    EXPECT_EQ(Content(past), (Bytes{0xAB, 0xCD}));
}

// A caller that reads only the first bytes has the inflation stop once they are out: what
// comes after them, damage and checksum included, is never looked at.
TEST_F(SectionReader, InflationStopsOnceEnoughIsOut)
{
    const Bytes plain = Ramp(300000);
    TRawSection badAdler = Good(plain);
    badAdler.Stored.back() ^= 0xFF;
    TRawSection badHeader = Good(plain);
    badHeader.Stored[0] = 0x00;
    const Bytes zeros = TilesetWriter::DeflateZeros(int64_t(1) << 30);
    const TRawSection bomb{zeros, static_cast<int32_t>(zeros.size()), int32_t(1) << 30};
    TRawSection cut = Good(plain); // the file ends halfway through it
    cut.Stored.resize(cut.Stored.size() / 2);
    Open({Good(plain), badAdler, badHeader, bomb, cut});
    struct Case {
        int32_t Index;
        size_t Enough;
        THack::TUnpackResult Result;
    };
    // Asking for 400,000 bytes of a 300,000-byte section runs to its end: the good one is Whole,
    // and the bad checksum is met and Failed. Asking for 100,000 stops before that checksum, while
    // a bad header fails at any amount.
    const Case cases[] = {
        {0, 0, THack::TUnpackResult::Stopped},
        {0, 1, THack::TUnpackResult::Stopped},
        {0, 100000, THack::TUnpackResult::Stopped},
        {0, 299999, THack::TUnpackResult::Stopped},
        {0, 400000, THack::TUnpackResult::Whole},
        {1, 100000, THack::TUnpackResult::Stopped},
        {1, 400000, THack::TUnpackResult::Failed},
        {2, 100000, THack::TUnpackResult::Failed},
        {3, 100000, THack::TUnpackResult::Stopped}, // a gibibyte of zeros, never inflated whole
        {4, 1000, THack::TUnpackResult::Stopped},   // from bytes the file holds
        {4, 200000, THack::TUnpackResult::Failed},  // only with the zeros past its end: no stop
    };
    for (const Case& c : cases) {
        // Each case runs on an empty target and on one holding two bytes, so before is 0 or 2 and
        // output is counted from there.
        for (const bool lent : {true, false}) {
            TMemoryStream target = lent ? TMemoryStream() : Prefilled();
            const size_t before = static_cast<size_t>(target.Size());
            EXPECT_EQ(Hack.InflateSection(c.Index, target, nullptr, c.Enough), c.Result) << c.Index << ", " << c.Enough;
            const Bytes out = Content(target);
            if (c.Result == THack::TUnpackResult::Failed) {
                EXPECT_EQ(out.size(), before);
                continue;
            }
            // At least what was asked for, and never far past it.
            EXPECT_GE(out.size() - before, std::min<size_t>(c.Enough, c.Index == 3 ? SIZE_MAX : plain.size()));
            // Output may come in large steps, hence the slack: 100,000 asked for may give up to
            // 400,000, still far below the gibibyte.
            EXPECT_LE(out.size() - before, std::max<size_t>(c.Enough, 1) + 300000);
            const Bytes& expected = c.Index == 3 ? Bytes(out.size() - before, 0) : plain;
            // A stopped run holds only the beginning of the data, so it is compared as a prefix.
            EXPECT_TRUE(std::equal(out.begin() + static_cast<ptrdiff_t>(before), out.end(), expected.begin()))
                << c.Index << ", " << c.Enough;
        }
    }
}

TEST_F(SectionReader, IndexNeverAdded)
{
    Open({Good({1})});
    TMemoryStream target;
    // With one section only index 0 exists, so 1 is the first past the end. UnpackSection answers
    // false, while PackedSize throws.
    for (int32_t index : {-1, 1, 1000}) {
        EXPECT_FALSE(Hack.UnpackSection(index, target)) << index;
        EXPECT_THROW(Hack.PackedSize(index), std::out_of_range) << index;
    }
    EXPECT_EQ(target.Size(), 0);
}

TEST(SectionReaderReads, ValuesAreLittleEndianAndMissingBytesAreZero)
{
    THack Hack;
    TMemoryStream s;
    const Bytes bytes = {0x01, 0x02, 0x03, 0x84, 0x05, 0xFF};
    s.Write(bytes.data(), 6);
    struct Case {
        int32_t position;
        int32_t dword;
        uint16_t word;
        uint8_t byte;
    };
    // At position 2 the bytes 03 84 05 FF give 0xFF058403. At 5 only FF is left, and zeros fill
    // the higher bytes.
    const Case cases[] = {
        {0, static_cast<int32_t>(0x84030201), 0x0201, 0x01},
        {2, static_cast<int32_t>(0xFF058403), 0x8403, 0x03},
        {4, 0x0000FF05, 0xFF05, 0x05}, // two bytes before the end: the low half only
        {5, 0x000000FF, 0x00FF, 0xFF},
        {6, 0, 0, 0},
        {100, 0, 0, 0},
        {-1, 0, 0, 0},
        {-2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hack.ReadDWord(&s, c.position, false, false, false), c.dword) << c.position;
        EXPECT_EQ(Hack.ReadWord(&s, c.position, false, false, false), c.word) << c.position;
        EXPECT_EQ(Hack.ReadByte(&s, c.position, false, false, false), c.byte) << c.position;
        EXPECT_EQ(s.Position(), 0);
    }
}

TEST(SectionReaderReads, TextKeepsZeroBytesAndItsLength)
{
    THack Hack;
    TMemoryStream s;
    const Bytes bytes = {'A', 0, 'B', 0, 0};
    s.Write(bytes.data(), 5);
    // Eight bytes are asked of a five-byte stream, so three zeros are added. The expected string
    // needs its explicit length, or it would end at the first zero.
    EXPECT_EQ(Hack.ReadText(&s, 0, 8, false, false, false), std::string("A\0B\0\0\0\0\0", 8));
    EXPECT_EQ(Hack.ReadText(&s, 2, 0, false, false, false), "");
}

TEST(SectionReaderReads, SkipSeekAndKeepPosition)
{
    THack Hack;
    TMemoryStream s;
    const Bytes bytes = Ramp(16, 0x10);
    s.Write(bytes.data(), 16);
    // Right after a write the position is at the end: a read without seeking finds nothing.
    EXPECT_EQ(Hack.ReadByte(&s, 3, false, true, true), 0);
    EXPECT_EQ(Hack.ReadByte(&s, 3, false, false, false), 0x13);
    // The stream stood at its end before this read: with the last flag false it goes to the start,
    // not back to where it was.
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(Hack.ReadWord(&s, 4, false, false, true), 0x1514);
    EXPECT_EQ(s.Position(), 6);
    // With the flag before the last true, 999 is ignored and reading goes on at 6: bytes 16 17 18
    // 19 make 0x19181716.
    EXPECT_EQ(Hack.ReadDWord(&s, 999, false, true, true), 0x19181716);
    EXPECT_EQ(s.Position(), 10);
    EXPECT_EQ(Hack.ReadText(&s, 999, 2, false, true, false), "\x1A\x1B");
    EXPECT_EQ(s.Position(), 0);
}

// The third argument chooses the opened data file as the source, so the stream pointer can be
// null.
TEST_F(SectionReader, ReadsFromTheDataFile)
{
    Open({Good({9})});
    // The header: packed size at 0, unpacked size 1 at 4.
    EXPECT_EQ(Hack.ReadDWord(nullptr, 4, true, false, false), 1);
    EXPECT_EQ(Hack.ReadByte(nullptr, 1 << 20, true, false, false), 0);
    EXPECT_EQ(Hack.ReadByte(nullptr, -3, true, false, false), 0);
    EXPECT_EQ(Hack.DataFile->Position(), 0);
}

TEST_F(SectionReader, OpenAndCloseLifecycle)
{
    Open({Good({1}), Good({2})});
    EXPECT_EQ(Hack.PackedSizes->size(), 2u);

    // A new open starts with empty lists, also when it fails.
    EXPECT_FALSE(Hack.OpenDataFile(FDir.File("missing.tnx")));
    EXPECT_EQ(Hack.DataFile, nullptr);
    // Fatal, because the next lines dereference the lists. A failed open leaves them present but
    // empty, while closing sets them to null.
    ASSERT_NE(Hack.SectionStarts, nullptr);
    EXPECT_TRUE(Hack.SectionStarts->empty());
    EXPECT_TRUE(Hack.PackedSizes->empty());
    EXPECT_TRUE(Hack.UnpackedSizes->empty());

    Hack.CloseDataFile();
    EXPECT_EQ(Hack.SectionStarts, nullptr);
    EXPECT_EQ(Hack.PackedSizes, nullptr);
    EXPECT_EQ(Hack.UnpackedSizes, nullptr);
    Hack.CloseDataFile(); // twice in a row is harmless
    EXPECT_EQ(Hack.DataFile, nullptr);
}

} // namespace
