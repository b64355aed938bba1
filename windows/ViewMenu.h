#pragma once

// The View menu's items beyond zooming in and out: the reductions below actual size, Fit
// Width, Fit Whole Set and the level on show, the grid, the tile numbers, the last partial
// row, the columns and Go to Tile; their keys, their checks and texts, and the view settings stored beside
// the placement.
// What each does is the pane's; what the settings mean is core/'s.

#include "ViewerPane.h"

#include "core/Placement.h"
#include "core/ViewStore.h"

#include <windows.h>

#include <string>
#include <vector>

class TViewMenu {
public:
    // The menu commands; the window test chooses them by their numbers.
    enum TCommand : UINT {
        IdZoomBelow = 1100,
        IdFitWhole,
        IdZoomLevel, // shows the level; never chosen
        IdGrid,
        IdNumbers,
        IdPartialRow,
        IdGoToTile,
        IdFitWidth,
        IdColumnsTen, // View > Columns: the designed ten, or as many as fit the pane
        IdColumnsFit,
    };

    explicit TViewMenu(TViewerPane& pane) : FPane(pane) {}

    // Adds the items to the View menu view (Zoom Out Below Actual Size before its item
    // actualSize, the rest after it).
    void AddItems(HMENU view, UINT actualSize);
    static void AddKeys(std::vector<ACCEL>& keys);
    // True when id was one of the menu's and has been carried out; owner: the window whose
    // boxes and dialog these are.
    bool Command(UINT id, HWND owner);
    // The checks, texts and greying as the pane is now.
    void Update();

    // The view settings stored, applied to the pane; the rest (the palette panel) is the
    // caller's.
    ViewStore::TView Read(const Placement::TValueReader& read);
    // Stores them under key, with whether the palette panel is shown, removing those a
    // designed view leaves out.
    void Write(HKEY key, bool palette) const;

private:
    void GoToTile(HWND owner);

    TViewerPane& FPane;
    HMENU FView = nullptr;
    HMENU FColumns = nullptr;
};
