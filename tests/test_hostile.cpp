// Hostile and damaged files, one row a case: each must give its defined outcome (load result,
// the error that ends drawing, the sheet's size) and stay inside the memory ceilings, measured
// as the largest single allocation and the growth of the process's peak resident size.
// Rows marked "fuzz:" come from reproducers the fuzz targets found.

#include "TestSupport.h"

#include "platform/ProcessStatus.h"
#include "tileset/Hack.h"
#include "tileset/HackTileset.h"
#include "exporter/TilesetExport.h"
#include "exporter/TilesetImport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <optional>

namespace {

using TilesetWriter::PatternContent;

std::atomic<size_t> LargestRequest{0};

} // namespace

namespace {

void RecordRequest(std::size_t size)
{
    size_t seen = LargestRequest.load(std::memory_order_relaxed);
    while (size > seen && !LargestRequest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

} // namespace

// Every operator new of this program records its size, so a row can tell how large the
// largest single allocation made for it was. The array and nothrow forms end up here too,
// and the aligned form takes the large buffers.
void* operator new(std::size_t size)
{
    RecordRequest(size);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    RecordRequest(size);
    const auto align = static_cast<std::size_t>(alignment);
#ifdef _WIN32
    // The Windows C library has no aligned_alloc; its aligned blocks have a free of their own.
    if (void* p = _aligned_malloc(std::max<std::size_t>(size, 1), align))
        return p;
    throw std::bad_alloc();
#else
    if (void* p = std::aligned_alloc(align, (std::max<std::size_t>(size, 1) + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
#endif
}

[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept
{
#ifdef _WIN32
    _aligned_free(p);
#else
    std::free(p);
#endif
}

[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    operator delete(p, std::align_val_t{});
}

// Out of line, so that the compiler never sees free() meet a pointer from operator new.
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using namespace HackTileset;
using namespace TilesetFormat;
using TilesetWriter::Bytes;

constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();
constexpr size_t MiB = size_t(1) << 20;
constexpr int64_t GiB = int64_t(1) << 30;

// The ceilings: an inflated section, the pixels and the sheet of the most tiles allowed, the
// sheet's block rounded up to whole huge pages.
constexpr size_t SectionCeiling = static_cast<size_t>(THack::MaxUnpackedSectionSize);
constexpr size_t LargestSheet = LargeMemory::BlockSize(size_t(SheetWidth) * SheetHeight(MaxTileCount) * 4);
// Growth of the peak resident size allowed for a row, with room for the sanitizers.
constexpr int64_t PeakGrowthBoundKb = 400 * 1024;
constexpr int64_t LargestSetPeakGrowthBoundKb = 700 * 1024; // 192 MiB pixels + 256 MiB sheet

// The peak resident size from now on, measured from the current size after the peak was
// reset. Where the peak cannot be reset (Windows), an earlier row's peak would hide this
// one's, so the bound is not checked there and the run says so once.
class TPeakMemory {
public:
    TPeakMemory()
    {
        FStartKb = ResetPeakMemory() ? StatusKb("VmRSS") : -1;
        static bool told = false;
        if (FStartKb < 0 && !told) {
            told = true;
            std::printf("note: the peak resident size cannot be reset here; its bounds are not checked\n");
        }
    }
    // None under ThreadSanitizer, whose shadow memory (several times what the program
    // touches) cannot be told apart from the program's own; the other builds check the bounds.
    std::optional<int64_t> GrowthKb() const
    {
#if defined(__SANITIZE_THREAD__)
        return std::nullopt;
#endif
        const int64_t peak = StatusKb("VmHWM");
        if (peak < 0 || FStartKb < 0)
            return std::nullopt;
        return peak - FStartKb;
    }

private:
    int64_t FStartKb;
};

TilesetWriter::TTilesetFile Good()
{
    return TilesetWriter::MakeTileset(PatternContent(10));
}

// A set whose info section declares count tiles with the given addresses (the rest read as
// zeros, so as address 0) over an image section of one tile, 1024 bytes.
TilesetWriter::TTilesetFile Declaring(int32_t count, const std::vector<int32_t>& addresses = {})
{
    TilesetWriter::TInfoSection info;
    info.Palette = TilesetWriter::DistinctPalette();
    info.TileCount = count;
    info.Addresses = addresses;
    TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(PatternContent(1));
    file.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build());
    return file;
}

// The bomb: a gibibyte of zeros in about a megabyte.
const Bytes& GibibyteOfZeros()
{
    static const Bytes stream = TilesetWriter::DeflateZeros(GiB);
    return stream;
}

// fuzz_section found it: a stream of a few bytes whose Huffman codes turn the zeros that
// stand for the file's missing bytes into matches without end, so that a packed size far
// past the end of the file inflates past the ceiling.
const Bytes EndlessOnZeros = {0x78, 0xda, 0xed, 0xc1, 0x01, 0x0d, 0x00, 0x00, 0x00, 0xc2, 0xa0, 0xf7, 0x4f,
                              0x6d, 0x0f, 0x07, 0x14, 0x00, 0x00, 0x00, 0x10, 0x91, 0xef, 0xff, 0xfe, 0x01};
constexpr int32_t EndlessPackedSize = 0x0901001a;

enum class TEnd { Drawn, DrawingError, TilesetError };

const char* Name(TEnd end)
{
    switch (end) {
    case TEnd::Drawn: return "drawn";
    case TEnd::DrawingError: return "EDrawingError";
    default: return "ETilesetError";
    }
}

struct THostileCase {
    std::string Name;
    std::function<Bytes()> File; // made when the row runs, so that big files come and go
    LoadResult Result = Loaded;
    TEnd End = TEnd::Drawn;
    int SheetHeight = 0;          // 320 wide once drawing has sized it; untouched on ETilesetError
    size_t LargestAllocation = SectionCeiling;
    int64_t PeakGrowthKb = PeakGrowthBoundKb;
    std::function<Bytes()> OpenedBefore = nullptr; // a set opened and drawn just before
    bool AllPaletteEntryZero = false;              // every pixel of the sheet takes entry 0
};

template <typename Edit>
std::function<Bytes()> Edited(Edit edit)
{
    return [edit] {
        TilesetWriter::TTilesetFile file = Good();
        edit(file);
        return file.Serialize();
    };
}

std::function<Bytes()> Cut(size_t size)
{
    return [size] {
        Bytes bytes = Good().Serialize();
        bytes.resize(size);
        return bytes;
    };
}

// A cut at the start, inside and at the end of every header field.
std::vector<THostileCase> TruncatedHeaders()
{
    struct Field {
        std::string name;
        size_t start, end;
    };
    std::vector<Field> fields = {{"unread bytes before the magic", 0, MagicOffset},
                                 {"magic", MagicOffset, MagicOffset + MagicLength},
                                 {"unread bytes after the magic", MagicOffset + MagicLength, TitleOffset},
                                 {"title", TitleOffset, TitleOffset + TitleLength},
                                 {"version word", VersionOffset, VersionOffset + 2},
                                 {"unread bytes after the version", VersionOffset + 2, SizesOffset}};
    for (size_t k = 0; k < SectionCount; ++k)
        for (size_t half = 0; half < 2; ++half) {
            const size_t start = SizesOffset + 8 * k + 4 * half;
            fields.push_back({(half == 0 ? "packed size " : "unpacked size ") + std::to_string(k), start, start + 4});
        }
    std::vector<THostileCase> cases;
    for (const Field& f : fields) {
        for (size_t cut : {f.start, (f.start + f.end) / 2, f.end}) {
            if (cut == f.start && cut != 0)
                continue; // the end of the field before
            THostileCase c;
            c.Name = "cut at " + std::to_string(cut) + " (" +
                     (cut == f.end ? "end of " : cut == f.start ? "start of " : "inside ") + f.name + ")";
            c.File = Cut(cut);
            // No magic, then no version word; with both, no section inflates: no tiles.
            c.Result = cut < size_t(MagicOffset + MagicLength) ? NotATileset
                       : cut < size_t(VersionOffset + 2)       ? UnknownVersion
                                                               : Loaded;
            cases.push_back(c);
        }
    }
    return cases;
}

std::vector<THostileCase> HostileCases()
{
    const int fullRow = 32;
    std::vector<THostileCase> cases = {
        {"good set", Edited([](auto&) {}), Loaded, TEnd::Drawn, fullRow},
        {"cut inside section 0", Cut(HeaderSize + 20), Loaded, TEnd::Drawn, 0},
        {"cut after section 0: the image reads as zeros",
         [] {
             const TilesetWriter::TTilesetFile good = Good();
             Bytes bytes = good.Serialize();
             bytes.resize(HeaderSize + good.Sections[InfoSection].Stored.size());
             return bytes;
         },
         Loaded, TEnd::Drawn, fullRow, SectionCeiling, PeakGrowthBoundKb, nullptr, true},

        // Sizes in the header.
        {"packed size 0 of 2^31-1: section 1 starts at a wrapped, negative offset",
         Edited([](auto& f) { f.Sections[0].PackedSize = Int32Max; }), Loaded, TEnd::Drawn, fullRow,
         SectionCeiling, PeakGrowthBoundKb, nullptr, true},
        {"packed size 1 of 2^31-1: the stream ends long before",
         Edited([](auto& f) { f.Sections[1].PackedSize = Int32Max; }), Loaded, TEnd::Drawn, fullRow},
        {"packed size 0 of -1", Edited([](auto& f) { f.Sections[0].PackedSize = -1; }), Loaded,
         TEnd::Drawn, 0},
        {"packed sizes 0 and 1 of -2^31: the starts wrap back to 262",
         Edited([](auto& f) { f.Sections[0].PackedSize = f.Sections[1].PackedSize = Int32Min; }), Loaded,
         TEnd::Drawn, 0},
        {"packed sizes 1 and 2 of -2^31 after a good section 0",
         Edited([](auto& f) { f.Sections[1].PackedSize = f.Sections[2].PackedSize = Int32Min; }), Loaded,
         TEnd::Drawn, fullRow, SectionCeiling, PeakGrowthBoundKb, nullptr, true},
        {"packed size 0 of -262: section 1 starts at 0, in the header",
         Edited([](auto& f) { f.Sections[0].PackedSize = -HeaderSize; }), Loaded, TEnd::Drawn, 0},
        {"unpacked sizes of 2^31-1 and -1: used as inflated",
         Edited([](auto& f) {
             f.Sections[0].UnpackedSize = Int32Max;
             f.Sections[1].UnpackedSize = -1;
         }),
         Loaded, TEnd::Drawn, fullRow},

        // Decompression bombs: each stops at the ceiling and reads as zeros.
        {"section 1 inflates to 1 GiB of zeros",
         Edited([](auto& f) { f.Sections[1] = TilesetWriter::TSection::Raw(GibibyteOfZeros()); }), Loaded,
         TEnd::Drawn, fullRow, SectionCeiling, PeakGrowthBoundKb, nullptr, true},
        {"section 0 inflates to 1 GiB of zeros",
         Edited([](auto& f) { f.Sections[0] = TilesetWriter::TSection::Raw(GibibyteOfZeros()); }), Loaded,
         TEnd::Drawn, 0},
        {"fuzz: section 1 inflates without end from the zeros past the file",
         Edited([](auto& f) {
             f.Sections[1] = TilesetWriter::TSection::Raw(EndlessOnZeros);
             f.Sections[1].PackedSize = EndlessPackedSize;
         }),
         Loaded, TEnd::Drawn, fullRow, SectionCeiling, PeakGrowthBoundKb, nullptr, true},

        // Tile counts.
        {"tile count -1", [] { return Declaring(-1).Serialize(); }, Loaded, TEnd::TilesetError},
        {"tile count 2^31-1", [] { return Declaring(Int32Max).Serialize(); }, Loaded, TEnd::TilesetError},
        {"tile count -2^31", [] { return Declaring(Int32Min).Serialize(); }, Loaded, TEnd::TilesetError},
        {"tile count 65,537", [] { return Declaring(MaxTileCount + 1).Serialize(); }, Loaded,
         TEnd::TilesetError},
        {"tile count 9", [] { return Declaring(9).Serialize(); }, Loaded, TEnd::DrawingError},

        // Addresses near both ends of the 32-bit range: every byte lies outside the section.
        {"addresses near -2^31, 2^31-1 and the section's ends",
         [] {
             return Declaring(10, {Int32Min, Int32Min + 1, Int32Min + 1023, -1024, -1025, Int32Max,
                                   Int32Max - 1, Int32Max - 1022, Int32Max - 1023, TilePixelCount})
                 .Serialize();
         },
         Loaded, TEnd::Drawn, fullRow, SectionCeiling, PeakGrowthBoundKb, nullptr, true},

        // The most tiles allowed, opened right after nearly as many: growing the pixels of
        // 65,535 tiles by one must not double them.
        {"tile count 65,536, opened right after 65,535", [] { return Declaring(MaxTileCount).Serialize(); },
         Loaded, TEnd::Drawn, SheetHeight(MaxTileCount), LargestSheet, LargestSetPeakGrowthBoundKb,
         [] { return Declaring(MaxTileCount - 1).Serialize(); }},
    };
    const std::vector<THostileCase> truncated = TruncatedHeaders();
    cases.insert(cases.begin() + 3, truncated.begin(), truncated.end());
    return cases;
}

TEnd DrawCatching(THackTileset& tileset, TBitmap32& sheet)
{
    try {
        tileset.DrawTileset(sheet);
        return TEnd::Drawn;
    } catch (const EDrawingError&) {
        return TEnd::DrawingError;
    } catch (const ETilesetError&) {
        return TEnd::TilesetError;
    }
}

TEST(Hostile, TilesetCases)
{
    TTempDir dir;
    // One decoder for every case, so that an open right after another meets what it left.
    THackTileset tileset;
    const uint32_t entryZero = MakeColor(TilesetWriter::DistinctPalette()[0].Red, TilesetWriter::DistinctPalette()[0].Green,
                                         TilesetWriter::DistinctPalette()[0].Blue);
    for (const THostileCase& c : HostileCases()) {
        SCOPED_TRACE(c.Name);
        if (c.OpenedBefore) {
            ASSERT_EQ(tileset.LoadTileset(dir.Write("before.tnx", c.OpenedBefore())), Loaded);
            TBitmap32 sheet;
            DrawCatching(tileset, sheet);
            tileset.ReleaseTileset();
        }
        const std::string path = dir.Write("hostile.tnx", c.File());

        LargestRequest = 0;
        const TPeakMemory memory;
        TBitmap32 sheet;
        const LoadResult result = tileset.LoadTileset(path);
        std::optional<TEnd> end;
        if (result == Loaded)
            end = DrawCatching(tileset, sheet);
        tileset.ReleaseTileset();
        const size_t largest = LargestRequest;
        const std::optional<int64_t> growthKb = memory.GrowthKb();

        ASSERT_EQ(result, c.Result);
        EXPECT_EQ(tileset.Hack.DataFile, nullptr);
        if (end) {
            EXPECT_EQ(Name(*end), Name(c.End));
            const bool sized = c.End != TEnd::TilesetError;
            EXPECT_EQ(sheet.Width(), sized ? SheetWidth : 0);
            EXPECT_EQ(sheet.Height(), sized ? c.SheetHeight : 0);
        }
        if (c.AllPaletteEntryZero) {
            for (int y = 0; y < sheet.Height(); ++y)
                for (int x = 0; x < sheet.Width(); ++x)
                    ASSERT_EQ(sheet.Pixel(x, y), entryZero) << "at " << x << ", " << y;
        }
        EXPECT_LE(largest, c.LargestAllocation) << "largest single allocation";
        if (growthKb) {
            EXPECT_LE(*growthKb, c.PeakGrowthKb) << "growth of the peak resident size in kB";
        }
    }
}

// The section reader alone, on data files laid out as the fuzz_section target reads them:
// packed size at 0, unpacked size at 4, the stream at 10.
TEST(Hostile, SectionReaderCases)
{
    struct Case {
        const char* name;
        int32_t packed;
        int32_t unpacked;
        Bytes stream;
        bool result;
        int64_t delivered;
    };
    const Bytes small = TilesetWriter::Deflate(Ramp(1000));
    const auto smallSize = static_cast<int32_t>(small.size());
    const Case cases[] = {
        {"good", smallSize, 1000, small, true, 1000},
        {"packed size 2^31-1", Int32Max, 1000, small, true, 1000},
        {"packed size -2^31", Int32Min, 1000, small, false, 0},
        {"fuzz: endless on the zeros past the file", EndlessPackedSize, 0x1000, EndlessOnZeros, false, 0},
        {"1 GiB of zeros", static_cast<int32_t>(GibibyteOfZeros().size()), Int32Max, GibibyteOfZeros(), false, 0},
    };
    TTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        THack hack;
        ASSERT_TRUE(OpenSectionFile(hack, dir, {{c.stream, c.packed, c.unpacked}}));

        LargestRequest = 0;
        const TPeakMemory memory;
        TMemoryStream target;
        EXPECT_EQ(hack.UnpackSection(0, target), c.result);
        EXPECT_EQ(target.Size(), c.delivered);
        hack.CloseDataFile();
        EXPECT_LE(LargestRequest.load(), SectionCeiling) << "largest single allocation";
        if (const auto growthKb = memory.GrowthKb()) {
            EXPECT_LE(*growthKb, PeakGrowthBoundKb) << "growth of the peak resident size in kB";
        }
    }
}

} // namespace

namespace {

// Every row whose sheet the exporter writes, exported and put back unchanged, comes back byte
// for byte: what the viewer cannot read stays as it was.
TEST(Hostile, AnUnchangedSheetPutBackGivesTheSameBytes)
{
    TTempDir dir;
    size_t tried = 0;
    for (const THostileCase& c : HostileCases()) {
        SCOPED_TRACE(c.Name);
        const Bytes bytes = c.File();
        const std::string path = dir.Write("hostile.tnx", bytes);
        std::filesystem::remove(dir.File("sheet.png"));
        if (!TilesetExport::ExportTileset(path, dir.File("sheet.png")).Written)
            continue;
        ++tried;
        TilesetImport::TRequest request;
        request.Original = path;
        request.Sheet = dir.File("sheet.png");
        request.Output = dir.File("new.tnx");
        const TilesetImport::TResult result = TilesetImport::ImportTiles(request);
        ASSERT_EQ(result.Status, TilesetImport::TStatus::Ok) << result.Error;
        std::ifstream in(request.Output, std::ios::binary);
        EXPECT_TRUE(Bytes(std::istreambuf_iterator<char>(in), {}) == bytes);
    }
    EXPECT_GE(tried, 10u);
}

} // namespace
