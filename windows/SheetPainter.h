#pragma once

// The pane's picture of the sheet: the tiles at the view's level (whole factors repeat a
// sheet pixel, reductions average its blocks as core/ says), the partial row while it is
// shown, the tiles in any count of columns, and what lies over them: the grid, the tile numbers and the frame of the selected
// tile or rectangle. Painted into a bitmap of the dirty area first, so nothing flickers.

#include <windows.h>

#include "core/Geometry.h"
#include "core/TileGrid.h"
#include "core/Zoom.h"
#include "tileset/TilesetOnShow.h"

struct TSheetView {
    const TTilesetOnShow* Tileset = nullptr; // null: the black pane alone
    Zoom::TLevel Level;
    int PaintedHeight = 0; // sheet rows painted: the sheet's, and the partial row's band while shown
    int BandWidth = 0;     // the band's width in sheet pixels (0: no band)
    int ShownTiles = 0;
    // The tiles to a row. Other than the designed ten, each tile is painted from its place on
    // the sheet into its cell, the full rows first and the layout's own partial row as the band.
    int Columns = TileGrid::DesignedColumns;
    TPoint Origin;         // the image's top-left in the client area
    bool Grid = false;
    bool Numbers = false;
    int Selected = -1;     // -1: none
    int Anchor = -1;       // the rectangle's other corner; the selected tile itself when alone
    int Highlight = -1;    // the palette index whose pixels stay bright, the others dimmed; -1: none
};

void PaintSheet(HDC dc, const RECT& dirty, const TSheetView& view);
