// The whole open of a file, as the window does it: the input becomes a tileset file,
// then LoadTileset, DrawTileset into a sheet, the status line, ReleaseTileset. A damaged
// tileset and a sheet without a full row end in ETilesetError and EDrawingError, the defined
// outcomes; any other error, a crash, or a sheet that breaks its promises is a finding.
// Small sets are drawn a second time along the per-value reference path, which must agree.

#include "FuzzSupport.h"

#include "platform/TBitmap32.h"
#include "tileset/Hack.h"
#include "tileset/HackTileset.h"
#include "tileset/StatusText.h"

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

enum class TOutcome { Drawn, DrawingError, TilesetError };

template <typename Draw>
TOutcome DrawOnce(Draw draw, TBitmap32& sheet)
{
    try {
        draw(sheet);
        return TOutcome::Drawn;
    } catch (const EDrawingError&) {
        return TOutcome::DrawingError;
    } catch (const ETilesetError&) {
        return TOutcome::TilesetError;
    }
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
    const LoadResult result = LoadTileset(DataPath);
    if (result > UnknownVersion)
        Finding("LoadTileset gave a result outside 0..3");
    if (result != Loaded) {
        if (Hack::DataFile)
            Finding("a failed load left the file open");
        return 0;
    }

    const int32_t declared = GetTileCount();
    if (declared > DrawnTileLimit && declared <= MaxTileCount) {
        ReleaseTileset();
        return 0;
    }

    // Drawn as the window draws, its palette indices kept beside the colours.
    TBitmap32 sheet;
    TIndexSheet indices;
    const TOutcome outcome = DrawOnce([&indices](TBitmap32& s) { DrawTileset(s, indices); }, sheet);
    const size_t tiles = TileAddresses.size();
    if (outcome != TOutcome::TilesetError) {
        if (tiles > static_cast<size_t>(MaxTileCount) || TilePixels.size() != tiles)
            Finding("decoded tiles disagree with the tile count");
        if (sheet.Width() != TilesetFormat::SheetWidth ||
            sheet.Height() != TilesetFormat::SheetHeight(static_cast<int32_t>(tiles)))
            Finding("the sheet is not 320 wide and 32 high a full row");
        const bool noFullRow = tiles > 0 && tiles < static_cast<size_t>(TilesetFormat::TilesPerRow);
        if ((outcome == TOutcome::DrawingError) != noFullRow)
            Finding("the drawing error came for a count other than 1 to 9");
    }
    if (outcome == TOutcome::Drawn) {
        if (indices.Width() != sheet.Width() || indices.Height() != sheet.Height())
            Finding("the index sheet has another size than the sheet");
        for (int y = 0; y < sheet.Height(); ++y)
            for (int x = 0; x < sheet.Width(); ++x) {
                const TPaletteEntry& entry = Palette[indices.At(x, y)];
                if (sheet.ScanLine(y)[x] != MakeColor(entry.Red, entry.Green, entry.Blue))
                    Finding("a pixel's colour is not its index's palette entry");
            }
    }
    // The window's status line, from the title field as the file has it.
    if (BuildStatusText(DataPath, TilesetTitle, MaxTiles, sheet.Height()).empty())
        Finding("empty status line");

    if (declared >= 0 && declared <= ReferenceTileLimit) {
        const TTilePixels pixels = TilePixels;
        TBitmap32 reference;
        if (DrawOnce(DrawTilesetByPixel, reference) != outcome)
            Finding("the reference path ended differently");
        if (TilePixels != pixels)
            Finding("the reference path decoded other pixels");
        if (reference.Width() != sheet.Width() || reference.Height() != sheet.Height())
            Finding("the reference sheet has another size");
        for (int y = 0; y < sheet.Height(); ++y)
            if (!std::equal(sheet.ScanLine(y), sheet.ScanLine(y) + sheet.Width(), reference.ScanLine(y)))
                Finding("the reference sheet has other pixels");
    }

    ReleaseTileset();
    if (Hack::DataFile || SectionStreams[0] || SectionStreams[1])
        Finding("ReleaseTileset left the file or a section behind");
    return 0;
}
