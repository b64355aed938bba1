#pragma once

// TForm58, the viewer's one window: the File and View menus, the pane, the status line, the
// placement in the registry, the hand-off's receiving end, and OpenLevel, which every open
// goes through.

#include "ClipboardCopy.h"
#include "DropTarget.h"
#include "Follower.h"
#include "PalettePanel.h"
#include "RecentMenu.h"
#include "SingleInstance.h"
#include "StartPane.h"
#include "StatusLine.h"
#include "ViewMenu.h"
#include "ViewerPane.h"
#include "Window.h"

#include "core/Readout.h"
#include "tileset/TilesetOnShow.h"

#include <shellapi.h>

#include <deque>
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
        // The files' own commands (FileActions.cpp).
        IdNextFile = 1220,
        IdPreviousFile,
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

    // Opens path, or tells why not in a box; with failure, says why there instead, and a
    // damaged file leaves the sheet on show as it was.
    bool OpenLevel(const std::wstring& path, std::string* failure = nullptr);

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
    // The record queued; the ticket its start waits on.
    LRESULT WMCopyData(const COPYDATASTRUCT& data);
    void OpenNextHandOff();
    // FileActions.cpp: the file on show followed on disk, its folder stepped through, files
    // dropped on the window.
    void AttachFileCommands(HMENU fileMenu);
    void Opened();
    void Reload(bool automatic);
    void Step(int step);
    void DropFiles(std::vector<std::wstring> paths);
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
    TRecentMenu FRecent;
    TFollower FFollower;
    TStartPane FStartPane;
    bool FReloading = false;
    std::wstring FStepBase; // where Next and Previous step from
    HACCEL FAccelerators = nullptr;
    // The file on show and its tile table, swapped in only when an open succeeds.
    std::wstring FPath;
    TTileTable FTiles;
    // The rest of the tileset on show (its sheet is the pane's): what Export, Copy and the
    // palette panel read.
    std::shared_ptr<const TTilesetOnShow> FOnShow;
    TClipboardCopy FCopy;
    TPalettePanel FPalette;
    TDropTarget FDrop;
    bool FPaletteShown = false; // as the view settings store it: the window's end hides the panel first
    // A placement value that was junk, told once the window is shown.
    std::string FPlacementError;
    bool FDestroyed = false;
    // Files handed over and not opened yet; the text is the path once Decided.
    struct THandOff {
        std::u16string Text;
        bool Decided = false;
        unsigned Ticket = 0; // what the start waits on until the file is open
    };
    unsigned FNextTicket = FirstHandOffTicket;
    unsigned FDoneTicket = 0; // tickets open in order: every one up to this one is done
    std::deque<THandOff> FHandOffs;
    // Opens the next of them, once no box is up.
    static constexpr UINT WmHandOffNext = WM_APP + 0x200;
    bool FOpeningHandOff = false;
    int FBoxes = 0; // message boxes up
};
