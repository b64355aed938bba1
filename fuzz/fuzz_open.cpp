// The whole open of a file, as the window does it: the input becomes a tileset file, opened
// through the one way into a tileset (load, draw, status line, release). A damaged tile
// count and a sheet without a full row are the defined failures; any other outcome, a crash,
// or a sheet that breaks its promises is a finding. Small sets are drawn a second time along
// the per-value reference path of a decoder of their own, which must agree.

#include "FuzzSupport.h"

#include "platform/TBitmap32.h"
#include "tileset/HackTileset.h"
#include "tileset/TilesetOnShow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using namespace HackTileset;

// Sets that declare more tiles than this (and no more than a tileset may hold) are decoded
// only as far as their count. Every tile and every row is drawn by the same loop, so ten
// full rows show all there is; larger sets only cost time (filling and drawing the sheet
// took most of the fuzzer's time at 1,024 tiles). The largest sets are drawn by the tests
// and the hostile table in tests/test_hostile.cpp.
constexpr int32_t DrawnTileLimit = 10 * TilesetFormat::TilesPerRow;
// The reference path reads every byte with a call of its own, a quarter of a millisecond a
// tile here; sets of more tiles than this are checked by the invariants alone.
constexpr int32_t ReferenceTileLimit = 10;
// One mutation in this many keeps its broken checksums, so damaged sections stay in play.
constexpr unsigned KeepChecksumsOneIn = 4;

std::string DataPath;

[[noreturn]] void Finding(const char* what)
{
    std::fprintf(stderr, "fuzz_open: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    DataPath = PrivateInputPath("input.tnx");
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % KeepChecksumsOneIn != 0)
        RepairTilesetSections(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WriteInputFile(DataPath, data, size);
    int32_t declared = 0;
    {
        THackTileset probe;
        const LoadResult result = probe.LoadTileset(DataPath);
        if (result > UnknownVersion)
            Finding("LoadTileset gave a result outside 0..3");
        if (result != Loaded) {
            if (probe.Hack.DataFile)
                Finding("a failed load left the file open");
            return 0;
        }
        declared = probe.GetTileCount();
        probe.ReleaseTileset();
        if (probe.Hack.DataFile || probe.SectionStreams[0] || probe.SectionStreams[1])
            Finding("ReleaseTileset left the file or a section behind");
    }
    if (declared > DrawnTileLimit && declared <= MaxTileCount)
        return 0;

    // Opened as the window opens it, its palette indices kept beside the colours.
    TTilesetOnShow shown;
    const TOpenResult opened = OpenTilesetOnShow(DataPath, shown);
    const bool noFullRow = declared > 0 && declared < TilesetFormat::TilesPerRow;
    switch (opened.Status) {
    case TOpenStatus::Opened:
    case TOpenStatus::Damaged:
        break;
    case TOpenStatus::NothingToShow:
        if (!noFullRow)
            Finding("nothing to show for a count other than 1 to 9");
        return 0;
    case TOpenStatus::BadTileCount:
        if (declared >= 0 && declared <= MaxTileCount)
            Finding("a tile count a tileset may have was called damaged");
        return 0;
    default:
        Finding("the open ended in an outcome a loaded tileset cannot have");
    }
    if (opened.Message().empty() != (opened.Status == TOpenStatus::Opened))
        Finding("an open's text does not fit its status");
    const TBitmap32& sheet = shown.Sheet;
    const size_t tiles = shown.TileAddresses.size();
    if (tiles > static_cast<size_t>(MaxTileCount))
        Finding("decoded tiles disagree with the tile count");
    if (sheet.Width() != TilesetFormat::SheetWidth ||
        sheet.Height() != TilesetFormat::SheetHeight(static_cast<int32_t>(tiles)))
        Finding("the sheet is not 320 wide and 32 high a full row");
    if (shown.Indices.Width() != sheet.Width() || shown.Indices.Height() != sheet.Height())
        Finding("the index sheet has another size than the sheet");
    for (int y = 0; y < sheet.Height(); ++y)
        for (int x = 0; x < sheet.Width(); ++x)
            if (sheet.ScanLine(y)[x] != SheetColour(shown.Palette[shown.Indices.At(x, y)]))
                Finding("a pixel's colour is not its index's palette entry");
    // The window's status line, from the title field as the file has it.
    if (shown.StatusText().empty())
        Finding("empty status line");

    // Drawn again along the per-value reference path, which must agree.
    if (declared >= 0 && declared <= ReferenceTileLimit) {
        THackTileset reference;
        if (reference.LoadTileset(DataPath) != Loaded)
            Finding("the file did not load a second time");
        TBitmap32 drawn;
        reference.DrawTilesetByPixel(drawn);
        if (reference.TilesetDamaged() != shown.Damaged)
            Finding("the reference path found other damage");
        if (drawn.Width() != sheet.Width() || drawn.Height() != sheet.Height())
            Finding("the reference sheet has another size");
        for (int y = 0; y < sheet.Height(); ++y)
            if (!std::equal(sheet.ScanLine(y), sheet.ScanLine(y) + sheet.Width(), drawn.ScanLine(y)))
                Finding("the reference sheet has other pixels");
    }
    return 0;
}
