#pragma once

// Edit > Copy: the selected tiles, or the whole sheet, on the clipboard as a device-independent
// bitmap (CF_DIB, 8 bits a pixel with the set's palette) and as the palette PNG under the
// registered format "PNG" that pixel editors read: the Linux viewer's Copy bytes, through
// the exporter's library. Both are made only when a program asks (delayed rendering), so
// Copy itself costs nothing on the largest set; what is held meanwhile is the tileset they
// come from. Memory running out while one is made gives that program nothing and is told.

#include "core/TileGrid.h"
#include "exporter/IndexedSheet.h"
#include "tileset/TilesetOnShow.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

class TClipboardCopy {
public:
    // The clipboard format the palette PNG goes under.
    static UINT PngFormat();

    // Takes the clipboard for owner and offers the tiles from tile to anchor of tileset (tile
    // -1: the whole sheet), a rectangle in the shape it has in columns tiles to a row, the
    // last partial row's tiles among them while partialRow shows it; false when the
    // clipboard could not be opened.
    bool Copy(HWND owner, std::shared_ptr<const TTilesetOnShow> tileset, int tile, int anchor, bool partialRow = false,
              int columns = TileGrid::DesignedColumns);

    // The owner's WM_RENDERFORMAT, WM_RENDERALLFORMATS and WM_DESTROYCLIPBOARD.
    void RenderFormat(UINT format);
    void RenderAllFormats(HWND owner);
    void Release() { FTileset.reset(); }

    // Told (from the message loop, never while another program waits) that memory ran out.
    std::function<void()> OnOutOfMemory;

    // The two formats' bytes of a copy (the DIB: its header, palette and rows); the PNG raises
    // std::bad_alloc when memory runs out.
    static size_t DibSize(const TilesetExport::TIndexedImage& image);
    static void WriteDib(const TilesetExport::TIndexedImage& image, void* to);
    static std::string PngOf(const TilesetExport::TIndexedImage& image);

private:
    static size_t Stride(const TilesetExport::TIndexedImage& image) { return (static_cast<size_t>(image.Width) + 3) / 4 * 4; }
    HGLOBAL Rendered(UINT format) const;

    std::shared_ptr<const TTilesetOnShow> FTileset;
    int FTile = -1;
    int FAnchor = -1;
    bool FPartialRow = false;
    int FColumns = TileGrid::DesignedColumns;
};
