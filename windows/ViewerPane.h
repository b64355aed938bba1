#pragma once

// Frame321 with Image1 in it: the black scrolling pane that shows the sheet at a zoom factor,
// centred as the pane's rules in core/ place it, with the tile under the pointer told to its
// owner. Every place, range and tile comes from core/; the pane only draws and scrolls.

#include "Window.h"

#include "core/Geometry.h"
#include "core/Readout.h"
#include "core/TileGrid.h"
#include "core/Zoom.h"
#include "platform/TBitmap32.h"
#include "tileset/TilesetOnShow.h"

#include <functional>
#include <memory>
#include <string>

class TViewerPane : public TWindow {
public:
    static constexpr wchar_t ClassName[] = L"TFrame32";

    bool Create(HWND parent, int width, int height);

    // The sheet on show from now on; an empty one keeps Image1's size (as designed).
    void Show(TBitmap32 sheet);
    // The tileset on show from now on, its partial row and indices with it; no tile selected.
    void Show(std::shared_ptr<const TTilesetOnShow> tileset);
    const TBitmap32& Sheet() const;

    // Places Image1 and sets the scroll ranges for the pane's size, zoom and sheet: run on
    // every change of any of them.
    void Layout();

    TPoint Scroll() const { return FScroll; }
    void ScrollTo(TPoint position); // held within the ranges
    int ImageLeft() const { return FImageLeft; }

    Zoom::TLevel Level() const { return FLevel; }
    // Zooms by steps whole factors about anchor (a point of the pane's client area), or about
    // the selected tile while it is in view, else the middle of the view when anchor is empty.
    void ZoomBy(int steps, const TPoint* anchor = nullptr);
    void ZoomTo(Zoom::TLevel level, const TPoint* anchor = nullptr);
    // Zoom Out stops at actual size; Zoom Out Below Actual Size goes on to 1/2, 1/4, 1/8.
    void ZoomOut();
    void ZoomBelow();
    // The largest level whose whole sheet fits the pane without a scroll bar; with the columns
    // fitting the pane, the largest whose columns show every tile.
    void FitWhole();
    // The largest whole factor whose sheet (with the columns fitting the pane, ten of its
    // tiles) fits the pane's width, beside a vertical bar when it needs one.
    void FitWidth();

    // The view's marks and the partial row (View menu toggles).
    bool Grid() const { return FGrid; }
    void SetGrid(bool on);
    bool Numbers() const { return FNumbers; }
    void SetNumbers(bool on);
    bool PartialRow() const { return FPartialRow; }
    void SetPartialRow(bool on);
    // View > Columns: the designed ten tiles to a row, or as many as the pane's width holds,
    // laid out afresh as the pane or the level changes.
    bool FitColumns() const { return FFitColumns; }
    void SetFitColumns(bool on);
    // The tiles to a row as laid out now.
    int Columns() const { return FColumns; }
    // The tiles the view shows: ten for every full row, and the partial row's while it is shown.
    int ShownTiles() const;
    // The tiles of a last partial row that are not shown (0 while it is).
    int HiddenPartialTiles() const;

    // The tile cursor: -1 for none. Select scrolls the tile into view; Extend selects the
    // rectangle of whole tiles from the selection's anchor to tile (Shift+click, Shift+arrows).
    int Selected() const { return FSelected; }
    int Anchor() const { return FSelected < 0 ? -1 : FAnchor < 0 ? FSelected : FAnchor; }
    void Select(int tile);
    void Extend(int tile);

    // The readout for the tile selected, else the one under the pointer, of table.
    std::string Readout(const TTileTable& table) const;

    // The wheel as the window hands it on: a notch scrolls 120 pixels; with Ctrl it zooms
    // about the pointer (at screen point pointer).
    void Wheel(int delta, bool control, POINT pointer);
    // Arrows, Page Up/Down, Home and End; with a tile selected, arrows move it (Shift: the
    // rectangle) and Escape clears it; Space held lets the left button drag the sheet. False
    // for any other key.
    bool Key(WPARAM key);
    bool KeyUp(WPARAM key);

    // Told whenever the readout may have changed: the tile or pixel under the pointer, the
    // selection, the level.
    std::function<void()> OnReadout;
    // Told whenever the level changed (the menu shows it).
    std::function<void()> OnLevel;

    // The selected tile (-1: none) and the other corner of a rectangle of tiles (-1: the tile
    // alone), which Copy and Export Tile take.
    int SelectedTile() const { return FSelected; }
    int SelectionAnchor() const { return FSelected < 0 ? -1 : FAnchor; }
    // Told whenever the selection changes.
    std::function<void()> OnSelect;
    // The palette index whose pixels stay bright, the others dimmed; -1 ends the highlight.
    // The indices are the tileset's on show (the argument is kept for its callers).
    void SetHighlight(const HackTileset::TIndexSheet* indices, int index);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(HDC dc, const RECT& dirty);
    void OnScrollBar(int bar, WORD request);
    // The tile at a point of the client area, or -1.
    int TileAt(TPoint point) const;
    void Hover(int tile);
    void HoverAt(TPoint point); // a point of the client area
    void Changed(); // the readout to be told anew
    void ScrollIntoView(int tile);
    // The tile's place in the client area.
    TRect TileRect(int tile) const;
    int PaintedHeight() const;
    void Reframe(); // FImage from the sheet and its band, or from the tiles in their columns
    // Laid out in other than the designed ten columns, with tiles to lay out.
    bool LaidOut() const;
    // The columns for a pane of width × height beside scroll bars of barExtent; true when
    // they changed (the image then reframed and a rectangle kept to whole tiles).
    bool Reflow(int width, int height, int barExtent);
    // The cursor over the pane: the move cursor while Space is held or a drag goes on.
    void Pan();
    // The readout follows a pointer that stays while the sheet moves under it.
    void HoverAtPointer();

    std::shared_ptr<const TTilesetOnShow> FTileset;
    TSize FImage{320, 448}; // Image1 at factor 1: designed, then the last non-empty sheet's
    Zoom::TLevel FLevel;
    int FImageLeft = 96;
    TSize FViewport;
    TSize FContent;
    TPoint FScroll;
    int FHover = -1;
    TPoint FPointer{-1, -1}; // in the client area while over the pane
    bool FGrid = false;
    bool FNumbers = false;
    bool FPartialRow = false;
    bool FFitColumns = false;
    int FColumns = TileGrid::DesignedColumns;
    bool FKeepPlace = true; // a new layout keeps the view's top row (or the selection) in view
    int FSelected = -1;
    int FAnchor = -1;
    int FHighlight = -1;
    int FToldSelected = -1; // the selection OnSelect last told
    int FToldAnchor = -1;
    bool FSpaceDown = false;
    bool FDragging = false;
    TPoint FPressed;       // where a drag began, on the screen
    TPoint FScrollAtPress;
    bool FTracking = false; // asked to be told when the pointer leaves
    bool FLayingOut = false;
};
