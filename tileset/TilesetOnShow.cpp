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
    return BuildStatusText(Path, TitleField, MaxTiles, Indices.Height());
}

int TTilesetOnShow::PartialTiles() const
{
    const int full = ShownTiles();
    return full == 0 ? 0 : std::clamp(StoredTiles() - full, 0, TilesetFormat::TilesPerRow - 1);
}

const uint32_t* TTilesetOnShow::RowColours(int y, int x, int count, uint32_t* scratch) const
{
    if (y < Sheet.Height())
        return Sheet.ScanLine(y) + x;
    std::array<uint8_t, TilesetFormat::SheetWidth> indices;
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, TilesetFormat::SheetWidth);
        Indices.ReadRow(y, x + done, n, indices.data());
        for (int i = 0; i < n; ++i, ++done)
            scratch[done] = SheetColour(Palette[indices[static_cast<size_t>(i)]]);
    }
    return scratch;
}

namespace {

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

} // namespace

bool StartsAsTileset(const std::string& path)
{
    const std::unique_ptr<TFileStream> file = TFileStream::Open(path);
    if (!file || file->Size() < TilesetFormat::HeaderSize)
        return false;
    char magic[TilesetFormat::MagicLength];
    file->SetPosition(TilesetFormat::MagicOffset);
    return file->Read(magic, sizeof magic) == static_cast<int64_t>(sizeof magic) &&
           std::memcmp(magic, TilesetFormat::Magic, sizeof magic) == 0;
}

TOpenResult OpenTilesetOnShow(const std::string& path, TTilesetOnShow& tileset, TDrawn drawn)
{
    const LoadResult loaded = LoadTileset(path);
    if (loaded != Loaded)
        return {StatusOf(loaded), LoadFailureText(loaded)}; // the loader has closed the file
    TReleaseGuard release;
    try {
        // 1 to 9 tiles leave no full row: found before anything is drawn.
        const int32_t tiles = GetTileCount();
        if (tiles > 0 && tiles < TilesetFormat::TilesPerRow)
            return {TOpenStatus::NothingToShow, PartialRowText(static_cast<size_t>(tiles))};
        if (drawn == TDrawn::IndicesOnly)
            IndexSheetOnly(tileset.Indices);
        else
            DrawSheetOnly(tileset.Sheet, tileset.Indices);
    } catch (const EDrawingError&) {
        return {TOpenStatus::NothingToShow, PartialRowText(TileAddresses.size())};
    } catch (const ETilesetError& e) {
        return {TOpenStatus::BadTileCount, e.what()};
    } catch (const std::bad_alloc&) {
        return {TOpenStatus::OutOfMemory, "Not enough memory to show this tileset"};
    } catch (const std::exception& e) {
        return {TOpenStatus::Failed, e.what()};
    }
    tileset.Path = path;
    tileset.Palette = HackTileset::Palette;
    tileset.TileAddresses = HackTileset::TileAddresses;
    tileset.TitleField = TilesetTitle;
    tileset.MaxTiles = HackTileset::MaxTiles;
    tileset.Damaged = TilesetDamaged();
    if (tileset.Damaged)
        return {TOpenStatus::Damaged, MessageDamaged};
    return {};
}

bool TilesetLooksComplete(const std::string& path)
{
    using namespace TilesetFormat;
    if (!Hack::OpenDataFile(path))
        return true;
    const int64_t size = Hack::DataFile->Size();
    bool complete = size >= HeaderSize;
    if (complete) {
        Hack::AddPackedSize(SizesOffset + 8 * InfoSection);
        Hack::AddPackedSize(SizesOffset + 8 * ImageSection);
        const int32_t info = Hack::PackedSize(InfoSection);
        const int32_t image = Hack::PackedSize(ImageSection);
        complete = info < 0 || image < 0 || size >= int64_t(HeaderSize) + info + image;
    }
    Hack::CloseDataFile();
    return complete;
}
