#pragma once

// Frame321 with Image1 in it: the black scrolling pane that shows the sheet at a zoom factor,
// centred as the pane's rules in core/ place it, with the tile under the pointer told to its
// owner. Every place, range and tile comes from core/; the pane only draws and scrolls.

#include "Window.h"

#include "core/Geometry.h"
#include "core/Zoom.h"
#include "platform/TBitmap32.h"
#include "tileset/HackTileset.h"

#include <functional>

class TViewerPane : public TWindow {
public:
    static constexpr wchar_t ClassName[] = L"TFrame32";

    bool Create(HWND parent, int width, int height);

    // The sheet on show from now on; an empty one keeps Image1's size (as designed).
    void Show(TBitmap32 sheet);
    const TBitmap32& Sheet() const { return FSheet; }

    // Places Image1 and sets the scroll ranges for the pane's size, zoom and sheet: run on
    // every change of any of them.
    void Layout();

    TPoint Scroll() const { return FScroll; }
    void ScrollTo(TPoint position); // held within the ranges
    int ImageLeft() const { return FImageLeft; }

    Zoom::TLevel Level() const { return FLevel; }
    // Zooms by steps whole factors about anchor (a point of the pane's client area), or about
    // the middle of the view when anchor is empty.
    void ZoomBy(int steps, const TPoint* anchor = nullptr);
    void ZoomTo(Zoom::TLevel level, const TPoint* anchor = nullptr);

    // The wheel as the window hands it on: a notch scrolls 120 pixels; with Ctrl it zooms
    // about the pointer (at screen point pointer).
    void Wheel(int delta, bool control, POINT pointer);
    // Arrows, Page Up/Down, Home and End; false for any other key.
    bool Key(WPARAM key);

    // Told the tile under the pointer whenever it changes (-1: none, the pointer gone).
    std::function<void(int tile)> OnHover;

    // The selected tile (a click; -1: none) and the other corner of a rectangle of tiles
    // (Shift+click; -1: the tile alone), which Copy and Export Tile take.
    int SelectedTile() const { return FSelected; }
    int SelectionAnchor() const { return FAnchor; }
    // Told whenever the selection changes.
    std::function<void()> OnSelect;
    // The palette index whose pixels stay bright, the others dimmed, read from indices (the
    // sheet's, kept by its owner while it is on show); -1 ends the highlight.
    void SetHighlight(const HackTileset::TIndexSheet* indices, int index);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(HDC dc, const RECT& dirty);
    void OnScrollBar(int bar, WORD request);
    // The tile at a point of the client area, or -1.
    int TileAt(TPoint point) const;
    void Hover(int tile);
    // The readout follows a pointer that stays while the sheet moves under it.
    void HoverAtPointer();

    void Select(int tile, bool extend);
    RECT SelectionRect() const;

    TBitmap32 FSheet;
    int FSelected = -1;
    int FAnchor = -1;
    const HackTileset::TIndexSheet* FIndices = nullptr;
    int FHighlight = -1;
    TSize FImage{320, 448}; // Image1 at factor 1: designed, then the last non-empty sheet's
    Zoom::TLevel FLevel;
    int FImageLeft = 96;
    TSize FViewport;
    TSize FContent;
    TPoint FScroll;
    int FHover = -1;
    bool FTracking = false; // asked to be told when the pointer leaves
    bool FLayingOut = false;
};
