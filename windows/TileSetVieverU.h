#pragma once

// TForm58, the viewer's one window: the File and View menus, the pane, the status line, the
// placement in the registry, the hand-off's receiving end, and OpenLevel, which every open
// goes through.

#include "ClipboardCopy.h"
#include "PalettePanel.h"
#include "StatusLine.h"
#include "ViewMenu.h"
#include "ViewerPane.h"
#include "Window.h"

#include "core/Readout.h"
#include "tileset/TilesetOnShow.h"

#include <memory>
#include <string>
#include <vector>

class TForm58 : public TWindow {
public:
    // The menu commands; the window test chooses them by their numbers.
    enum TCommand : UINT {
        IdOpen = 100,
        IdExport,
        IdReload,
        IdClose,
        IdZoomIn,
        IdZoomOut,
        IdZoomReset,
    };
    // Export Tile, Export Palette, Copy and the palette panel.
    enum TSheetCommand : UINT {
        IdExportTile = 1300,
        IdExportPalette,
        IdCopy,
        IdPalettePanel,
    };

    explicit TForm58(std::vector<std::wstring> arguments) : FArguments(std::move(arguments)) {}

    // Creates the window with its stored placement and shows it; false when it cannot be made.
    bool Create(int show);
    // Runs the message loop until the window is gone.
    int Run();

    void OpenLevel(const std::wstring& path);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FormCreate();
    void FormDestroy();
    void FormResize();
    void FormShow();
    void Open1Click();
    void ExportClick();
    void ReloadClick();
    void OnCommand(UINT id);
    void WMCopyData(const COPYDATASTRUCT& data);
    void ShowHover();
    void ShowMessage(const std::wstring& text, UINT icon = 0);
    // Greys what needs a sheet while none is on show.
    void UpdateMenus();
    void PaletteClick(int index);
    void ShowPalette(bool visible);

    std::vector<std::wstring> FArguments;
    TViewerPane FPane;
    TViewMenu FViewMenu{FPane};
    TStatusLine FStatus;
    HACCEL FAccelerators = nullptr;
    // The file on show and its tile table, swapped in only when an open succeeds.
    std::wstring FPath;
    TTileTable FTiles;
    // The rest of the tileset on show (its sheet is the pane's): what Export, Copy and the
    // palette panel read.
    std::shared_ptr<const TTilesetOnShow> FOnShow;
    TClipboardCopy FCopy;
    TPalettePanel FPalette;
    // A placement value that was junk, told once the window is shown.
    std::string FPlacementError;
    bool FDestroyed = false;
};
