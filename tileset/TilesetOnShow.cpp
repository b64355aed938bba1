/*
 * Turns a tileset file into a value that a front-end can keep, using a decoder that lives for one
 * call. An open loads the file, draws inside Guarded so that exceptions become a TOpenStatus, then
 * takes palette, addresses and title out of the decoder before it is released. The member
 * functions and CountColourUse work on that kept value alone and need no open file. Two lighter
 * checks judge a file by its header and size without drawing it.
 */
#include "TilesetOnShow.h"

#include "platform/TFileStream.h"
#include "tileset/Hack.h"
#include "tileset/StatusText.h"

#include <algorithm>
#include <cstring>

#include <new>

using namespace HackTileset;

std::string TTilesetOnShow::StatusText() const
{
    // The height comes from Indices, because Sheet stays empty when only indices were drawn and
    // would give a count of 0.
    return BuildStatusText(Path, TitleField, MaxTiles, Indices.Height());
}

int TTilesetOnShow::PartialTiles() const
{
    const int full = ShownTiles();
    // The clamp keeps the result within one row however far the two counts lie apart; 1007 tiles
    // stored and 1000 shown give 7.
    return full == 0 ? 0 : std::clamp(StoredTiles() - full, 0, TilesetFormat::TilesPerRow - 1);
}

const uint32_t* TTilesetOnShow::RowColours(int y, int x, int count, uint32_t* scratch) const
{
    // Here the result points into the sheet itself and scratch stays untouched, so callers must
    // read the returned pointer, not scratch. With an empty Sheet the rows from 0 on take the path
    // below.
    if (y < Sheet.Height())
        return Sheet.ScanLine(y) + x;
    std::array<uint8_t, TilesetFormat::SheetWidth> indices;
    for (int done = 0; done < count;) {
        // At most 320 indices fit the local buffer, so a longer run is fetched in pieces; scratch
        // must have room for all count colours.
        const int n = std::min(count - done, TilesetFormat::SheetWidth);
        Indices.ReadRow(y, x + done, n, indices.data());
        for (int i = 0; i < n; ++i, ++done)
            scratch[done] = SheetColour(Palette[indices[static_cast<size_t>(i)]]);
    }
    return scratch;
}

namespace {

// Meant for a failed load only: Loaded would fall into the default and read as UnknownVersion.
TOpenStatus StatusOf(LoadResult result)
{
    switch (result) {
    case CannotOpen:
        return TOpenStatus::CannotOpen;
    case NotATileset:
        return TOpenStatus::NotATileset;
    default:
        return TOpenStatus::UnknownVersion;
    }
}

std::string TileCountText(int64_t tiles)
{
    return std::to_string(tiles) + (tiles == 1 ? " tile" : " tiles");
}

// Runs step on a loaded decoder, turning what the decoder raises into a result.
template <typename TStep>
TOpenResult Guarded(TStep step)
{
    // std::bad_alloc is itself a std::exception, so its handler has to stand before the general
    // one, or running out of memory would end as Failed.
    try {
        step();
    } catch (const EDrawingError&) {
        return {TOpenStatus::NothingToShow};
    } catch (const ETilesetError& e) {
        return {TOpenStatus::BadTileCount, e.Tiles};
    } catch (const std::bad_alloc&) {
        return {TOpenStatus::OutOfMemory};
    } catch (const std::exception& e) {
        return {TOpenStatus::Failed, 0, e.what()};
    }
    return {};
}

} // namespace

std::string OpenResultText(const TOpenResult& result)
{
    // With no default label, a compiler can warn when a new status has no case here.
    switch (result.Status) {
    case TOpenStatus::Opened:
        return "";
    case TOpenStatus::Damaged:
        return MessageDamaged;
    case TOpenStatus::CannotOpen:
        return "Error with reading the File";
    case TOpenStatus::NotATileset:
        return "Not detected a TileSet";
    case TOpenStatus::UnknownVersion:
        return "Unknown TileSetVersion";
    case TOpenStatus::NothingToShow:
        return "This tileset has " + TileCountText(result.Tiles) +
               ", fewer than one full row of ten, so there is nothing to show";
    case TOpenStatus::BadTileCount:
        return "This tileset is damaged: it declares " + TileCountText(result.Tiles) + ", but a tileset holds 0 to " +
               std::to_string(MaxTileCount) + " tiles.";
    case TOpenStatus::OutOfMemory:
        return "Not enough memory to show this tileset";
    case TOpenStatus::Failed:
        break;
    }
    return result.Detail;
}

std::string TOpenResult::Message() const
{
    return OpenResultText(*this);
}

bool StartsAsTileset(const std::string& path)
{
    const std::unique_ptr<TFileStream> file = TFileStream::Open(path);
    if (!file || file->Size() < TilesetFormat::HeaderSize)
        return false;
    char magic[TilesetFormat::MagicLength];
    file->SetPosition(TilesetFormat::MagicOffset);
    // A short read counts as a mismatch, so memcmp never looks at bytes of magic that were not
    // filled.
    return file->Read(magic, sizeof magic) == static_cast<int64_t>(sizeof magic) &&
           std::memcmp(magic, TilesetFormat::Magic, sizeof magic) == 0;
}

TOpenResult OpenTilesetOnShow(const std::string& path, TTilesetOnShow& tileset, TDrawn drawn, size_t previewTiles)
{
    THackTileset decoder;
    const LoadResult loaded = decoder.LoadTileset(path);
    if (loaded != Loaded)
        return {StatusOf(loaded)}; // the loader has closed the file
    // Declared after decoder, so it is destroyed first and releases a decoder that still exists.
    TReleaseGuard release(decoder);
    // Lives outside the lambda so that the count survives the exception: EDrawingError carries
    // none, and the NothingToShow text needs it.
    int32_t tiles = 0;
    TOpenResult result = Guarded([&] {
        // 1 to 9 tiles leave no full row: found before anything is drawn.
        tiles = decoder.GetTileCount();
        if (drawn != TDrawn::EveryTile && drawn != TDrawn::Preview && tiles > 0 && tiles < TilesetFormat::TilesPerRow)
            throw EDrawingError();
        switch (drawn) {
        case TDrawn::SheetAndIndices:
            decoder.DrawSheetOnly(tileset.Sheet, tileset.Indices);
            break;
        case TDrawn::IndicesOnly:
            decoder.IndexSheetOnly(tileset.Indices);
            break;
        case TDrawn::EveryTile:
            decoder.TileIndicesOnly(tileset.Indices);
            break;
        case TDrawn::Preview:
            decoder.PreviewIndices(previewTiles, tileset.Indices);
            break;
        }
    });
    if (result.Status == TOpenStatus::NothingToShow)
        result.Tiles = tiles;
    if (!result.Shown())
        return result;
    tileset.Path = path;
    tileset.Palette = decoder.Palette;
    // The move empties the decoder's table, so it has to come after the last drawing call.
    tileset.TileAddresses = std::move(decoder.TileAddresses);
    tileset.TitleField = decoder.TilesetTitle;
    tileset.MaxTiles = decoder.MaxTiles;
    tileset.Damaged = decoder.TilesetDamaged();
    return {tileset.Damaged ? TOpenStatus::Damaged : TOpenStatus::Opened};
}

TOpenResult ReadTilesetFacts(const std::string& path, TTilesetFacts& facts)
{
    using namespace TilesetFormat;
    THackTileset decoder;
    const LoadResult loaded = decoder.LoadTileset(path);
    if (loaded != Loaded)
        return {StatusOf(loaded)};
    TReleaseGuard release(decoder);
    facts.TitleField = decoder.TilesetTitle;
    facts.VersionWord = decoder.Hack.ReadWord(nullptr, VersionOffset, true, false, false);
    facts.MaxTiles = decoder.MaxTiles;
    for (size_t k = 0; k < SectionCount; ++k) {
        facts.PackedSizes[k] = (*decoder.Hack.PackedSizes)[k];
        facts.UnpackedSizes[k] = (*decoder.Hack.UnpackedSizes)[k];
    }
    return Guarded([&] {
        // Stored before LoadTileAddresses can throw, so facts holds the count that a BadTileCount
        // result complains of.
        facts.StoredTiles = decoder.GetTileCount();
        decoder.LoadTileAddresses(); // checks the count as a drawing would
    });
}

bool TilesetLooksComplete(const std::string& path)
{
    using namespace TilesetFormat;
    THack hack;
    if (!hack.OpenDataFile(path))
        return true;
    const int64_t size = hack.DataFile->Size();
    bool complete = size >= HeaderSize;
    if (complete) {
        hack.AddPackedSize(SizesOffset + 8 * InfoSection);
        hack.AddPackedSize(SizesOffset + 8 * ImageSection);
        const int32_t info = hack.PackedSize(InfoSection);
        const int32_t image = hack.PackedSize(ImageSection);
        // Summed in 64 bits, since two large 32-bit sizes could overflow. Packed sizes of 1500 and
        // 90000 ask for a file of at least 262 + 1500 + 90000 = 91762 bytes.
        complete = info < 0 || image < 0 || size >= int64_t(HeaderSize) + info + image;
    }
    hack.CloseDataFile();
    return complete;
}

std::array<uint64_t, TilesetFormat::PaletteEntries> TColourUse::Pixels(bool partialRow) const
{
    std::array<uint64_t, TilesetFormat::PaletteEntries> pixels = FullRows;
    if (partialRow)
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] += PartialRow[i];
    return pixels;
}

namespace {

// Adds the indices of tiles [first, end) to counts. Four interleaved tallies keep runs of one
// index (the commonest case in tile art) from waiting on the same counter.
void CountTiles(const TIndexSheet& indices, size_t first, size_t end,
                std::array<uint64_t, TilesetFormat::PaletteEntries>& counts)
{
    // A tile filled with one index adds 256 to that index in each of the four tallies, which the
    // last loop sums to 1024.
    std::array<std::array<uint64_t, TilesetFormat::PaletteEntries>, 4> tally{};
    std::array<uint8_t, TilesetFormat::TilePixelCount> tile;
    static_assert(TilesetFormat::TilePixelCount % 4 == 0);
    for (size_t t = first; t < end; ++t) {
        indices.ReadTile(t, tile.data());
        for (size_t j = 0; j < tile.size(); j += 4) {
            ++tally[0][tile[j]];
            ++tally[1][tile[j + 1]];
            ++tally[2][tile[j + 2]];
            ++tally[3][tile[j + 3]];
        }
    }
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] += tally[0][i] + tally[1][i] + tally[2][i] + tally[3][i];
}

} // namespace

TColourUse CountColourUse(const TTilesetOnShow& tileset)
{
    TColourUse use;
    const size_t stored = tileset.Indices.TileCount();
    const size_t full = std::min(static_cast<size_t>(std::max(tileset.ShownTiles(), 0)), stored);
    // This is an end index, not a count: 1000 full-row tiles and 7 more give 1007, so the second
    // call counts tiles 1000 to 1006. Both ends are capped at the tiles the indices hold, and
    // equal ends add nothing.
    const size_t partial = std::min(full + static_cast<size_t>(tileset.PartialTiles()), stored);
    CountTiles(tileset.Indices, 0, full, use.FullRows);
    CountTiles(tileset.Indices, full, partial, use.PartialRow);
    return use;
}
