#pragma once

// TSheetViewer: how the main window's sheet is looked at beyond showing it. The View menu
// (zoom and reduction, grid, tile numbers, the palette panel, Go to Tile), the tile cursor
// and its keys, zooming about the pointer, sideways scrolling and dragging the sheet, the
// readout panel in the status bar, and the view settings. The window owns one and calls it from a few of its handlers;
// everything else it wires up itself. SheetViewer.cpp sets it up, with its menu, palette
// panel, settings and notices; SheetZoom.cpp zooms and lays out the columns,
// SheetSelection.cpp moves the tile cursor, SheetReadout.cpp tells about the tile and
// SheetPointer.cpp takes the keys and the mouse.

#include "core/Readout.h"
#include "app/ViewOptions.h"
#include "tileset/HackTileset.h"
#include "tileset/TilesetOnShow.h"

#include <QObject>
#include <QPoint>

#include <array>

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class TViewerWindow;
class TPalettePanel;
class TSheetImage;

class TSheetViewer : public QObject {
    Q_OBJECT

public:
    // Makes the View menu's items (the window places them), the palette panel, and applies
    // the stored view settings, registering them to be stored at the end.
    explicit TSheetViewer(TViewerWindow& window);

    QMenu* View1 = nullptr; // the menu the window put the items in
    QAction* ZoomIn1;
    QAction* ZoomOut1;
    QAction* ActualSize1;
    QAction* FitWidth1;
    QAction* ZoomBelow1;  // 1/2, 1/4, 1/8: Zoom Out stops at actual size
    QAction* FitWhole1;
    QAction* ZoomLevel1;  // shows the level; never triggered
    QAction* Grid1;
    QAction* TileNumbers1;
    QAction* Palette1;
    QAction* PartialRow1; // the tiles of a last partial row shown after the full rows
    QAction* GoToTile1;
    QMenu* Columns1;       // the tiles to a row: the designed ten, or as many as fit the pane
    QAction* ColumnsTen1;
    QAction* ColumnsFit1;
    QLabel* ReadoutPanel;
    QDockWidget* PaletteDock;
    TPalettePanel* PalettePanel;

    // The whole factor (1 while reduced) and the level.
    int Zoom() const;
    Zoom::TLevel Level() const;
    // Zooms keeping the sheet pixel at anchor (a position in the frame's viewport) where it
    // is, as far as the scroll ranges allow.
    void SetZoom(int zoom, QPoint anchor);
    void SetLevel(Zoom::TLevel level, QPoint anchor);
    // Zooms about the selected tile when it is in view, else about the middle of the view.
    void SetZoom(int zoom);
    void SetLevel(Zoom::TLevel level);
    void FitWidth();
    void FitWhole();

    // -1: none.
    int SelectedTile() const;
    // Selects tile (-1 or a tile not shown clears), and scrolls it into view.
    void SelectTile(int tile);
    // Selects the rectangle from the selected tile (or the rectangle's anchor) to tile, as
    // Shift+click and Shift+arrows do; without a selection, tile alone.
    void ExtendSelection(int tile);
    void GoToTile();
    // Palette index whose pixels stay bright; -1 ends the highlight.
    void SetHighlight(int index);
    // Shows or hides the tiles of a last partial row (View > Show Last Partial Row).
    void ShowPartialRow(bool on);
    // The designed ten tiles to a row (false), or as many as fit the pane's width, laid out
    // afresh whenever the pane or the level changes (true).
    bool FitColumns() const { return FFitColumns; }
    void SetFitColumns(bool on);

    QString ReadoutText() const;
    // The palette of the sheet on show, as its open found it.
    const std::array<HackTileset::TPaletteEntry, 256>& Palette() const;
    TViewSettings Settings() const;
    void ApplySettings(const TViewSettings& settings);

    // From the window: an open has shown a new sheet.
    void SheetShown();

    // From the window's wheel handler (global: the pointer on the screen). True when the
    // notch zoomed (Ctrl) or scrolled sideways (Shift, when the sheet is wider than the
    // pane); false leaves it to the designed scrolling.
    bool MouseWheel(Qt::KeyboardModifiers shift, int delta, QPoint global);
    // From FormResize, after its own steps: the readout's place, and the pane beside a
    // docked palette panel.
    void FitPane();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildActions();
    void BuildPalette();
    bool KeyPressed(int key, Qt::KeyboardModifiers modifiers);
    void Hover(int tile);
    // The pointer at pos of the sheet's control (outside it: none): its tile and its pixel.
    void HoverAt(QPoint pos);
    void UpdateReadout();
    void UpdateActions();
    void ScrollIntoView(int tile);
    // The readout of the tile under the pointer, after the sheet moved beneath it.
    void HoverAtPointer();
    // Why a grid or tile numbers that are on do not show at this level, or nothing.
    void UpdateNotice();
    void SetPanning(bool on);
    // After the sheet on show was replaced: its place, no hovered or selected tile.
    void Reframe();
    // The palette panel's counts for the tiles shown, the partial row's with them while it is.
    void ShowColourUse();
    // The sheet's columns brought to the pane: ten, or as many as fit it now; a rectangle
    // selected keeps to whole tiles in the new layout. keepPlace: the selected tile stays in
    // view, or without one the row at the top of the view stays there.
    void Reflow(bool keepPlace = true);

    TViewerWindow& FWindow;
    TSheetImage& FImage;
    TTileTable FTiles;
    TColourUse FColourUse; // of the set on show, counted once an open has drawn it
    bool FCounted = false; // a set is on show and FColourUse is its
    int FHover = -1;
    QPoint FPointer{-1, -1}; // the pointer on the sheet's control; (-1, -1) while off it
    int FWheelRest = 0; // Ctrl+wheel angle short of a whole notch
    int FDefaultColumnStep = 0;
    bool FPaneBesideDock = false;
    bool FFitColumns = false;
    QString FNotice;          // the notice this viewer put up, cleared by it only
    bool FSpaceDown = false;  // Space held: the left button drags the sheet
    bool FDragging = false;
    bool FPointerOver = false; // the pointer is over the sheet (it moved there)
    QPoint FPressed;          // where a drag began, on the screen
    QPoint FScrollAtPress;
};
