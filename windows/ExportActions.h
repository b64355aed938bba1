#pragma once

// File > Export Sheet, Export Tile and Export Palette: the tileset on show written as the
// Linux viewer writes it (the palette PNG of the sheet or of the selected tiles, the palette as
// a paint program's palette file), through the exporter's library. Each asks for a file in the
// system's Save dialog, which suggests a name beside the file on show, and tells a failure in
// a box naming the file and the reason.

#include "core/TileGrid.h"
#include "tileset/TilesetOnShow.h"

#include <windows.h>

#include <string>

namespace ExportActions {

// The sheet's full rows as an 8-bit palette PNG: tileset-export's very bytes.
void ExportSheet(HWND owner, const TTilesetOnShow& tileset, const std::wstring& current);
// The selected tile, or the rectangle from anchor to tile (anchor -1: tile alone) in the shape
// it has in columns tiles to a row, the last partial row's tiles among them while shown.
void ExportTile(HWND owner, const TTilesetOnShow& tileset, const std::wstring& current, int tile, int anchor,
                bool partialRow = false, int columns = TileGrid::DesignedColumns);
// The palette as .gpl, .pal or .act, as the chosen name's suffix says.
void ExportPalette(HWND owner, const TTilesetOnShow& tileset, const std::wstring& current);

// The folder and the name without its last suffix of path ("C:\sets", "castle" of
// "C:\sets\castle.tnx").
std::wstring FolderOf(const std::wstring& path);
std::wstring BaseNameOf(const std::wstring& path);

} // namespace ExportActions
