#include "TileSetVieverU.h"

#include "Dpi.h"
#include "ExportActions.h"
#include "FileCheck.h"

#include "core/AppIdentity.h"
#include "core/HandOff.h"
#include "core/OpenableName.h"
#include "core/PaletteView.h"
#include "core/Placement.h"
#include "exporter/PngSheet.h"
#include "platform/CopyData.h"
#include "platform/NativePath.h"
#include "platform/WidePath.h"
#include "core/ShownText.h"
#include "tileset/TilesetFormat.h"
#include "tileset/TilesetOnShow.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The window as designed, at 96 pixels per inch.
constexpr int DesignedClientWidth = 495;
constexpr int DesignedClientHeight = 495;
constexpr int DesignedFrameWidth = 493;
constexpr int DesignedFrameHeight = 476;
// Told after the window is shown: a placement value that was junk.
constexpr UINT WmReportPlacement = WM_APP + 1;
// Told after a program's paste: memory ran out while the copy was made for it.
constexpr UINT WmReportCopyMemory = WM_APP + 0x300;

std::wstring Wide(const std::string& utf8)
{
    return WidePath(utf8);
}

std::wstring Wide(const char* ascii)
{
    return Wide(std::string(ascii));
}

// The free areas of the screens, the primary first.
std::vector<TRect> ScreenAreas()
{
    std::vector<TRect> areas;
    ::EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT, LPARAM list) -> BOOL {
            MONITORINFO info{sizeof info, {}, {}, 0};
            if (::GetMonitorInfoW(monitor, &info)) {
                const RECT& r = info.rcWork;
                auto& areas = *reinterpret_cast<std::vector<TRect>*>(list);
                const TRect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
                if (info.dwFlags & MONITORINFOF_PRIMARY)
                    areas.insert(areas.begin(), area);
                else
                    areas.push_back(area);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&areas));
    return areas;
}

TRect RectOf(const RECT& r)
{
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

HMENU BuildMenu(TViewMenu& viewMenu)
{
    HMENU file = ::CreatePopupMenu();
    ::AppendMenuW(file, MF_STRING, TForm58::IdOpen, L"&Open...\tCtrl+O");
    ::AppendMenuW(file, MF_STRING, TForm58::IdExport, L"&Export Sheet...\tCtrl+E");
    ::AppendMenuW(file, MF_STRING, TForm58::IdExportTile, L"Export &Tile...\tCtrl+Shift+E");
    ::AppendMenuW(file, MF_STRING, TForm58::IdExportPalette, L"Export &Palette...");
    ::AppendMenuW(file, MF_STRING, TForm58::IdReload, L"&Reload\tF5");
    ::AppendMenuW(file, MF_STRING, TForm58::IdClose, L"Close &Program\tCtrl+Q");
    HMENU view = ::CreatePopupMenu();
    ::AppendMenuW(view, MF_STRING, TForm58::IdZoomIn, L"Zoom &In\tCtrl++");
    ::AppendMenuW(view, MF_STRING, TForm58::IdZoomOut, L"Zoom &Out\tCtrl+-");
    ::AppendMenuW(view, MF_STRING, TForm58::IdZoomReset, L"&Actual Size\tCtrl+0");
    viewMenu.AddItems(view, TForm58::IdZoomReset);
    ::AppendMenuW(view, MF_STRING, TForm58::IdPalettePanel, L"&Palette Panel\tCtrl+Shift+P");
    HMENU edit = ::CreatePopupMenu();
    ::AppendMenuW(edit, MF_STRING, TForm58::IdCopy, L"&Copy\tCtrl+C");
    HMENU bar = ::CreateMenu();
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), L"&Edit");
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&View");
    return bar;
}

HACCEL BuildAccelerators()
{
    std::vector<ACCEL> keys = {
        {FCONTROL | FVIRTKEY, 'O', TForm58::IdOpen},
        {FCONTROL | FVIRTKEY, 'E', TForm58::IdExport},
        {FVIRTKEY, VK_F5, TForm58::IdReload},
        {FCONTROL | FVIRTKEY, 'Q', TForm58::IdClose},
        {FCONTROL | FVIRTKEY, VK_OEM_PLUS, TForm58::IdZoomIn},
        {FCONTROL | FSHIFT | FVIRTKEY, VK_OEM_PLUS, TForm58::IdZoomIn},
        {FCONTROL | FVIRTKEY, VK_ADD, TForm58::IdZoomIn},
        {FCONTROL | FVIRTKEY, VK_OEM_MINUS, TForm58::IdZoomOut},
        {FCONTROL | FVIRTKEY, VK_SUBTRACT, TForm58::IdZoomOut},
        {FCONTROL | FVIRTKEY, '0', TForm58::IdZoomReset},
        {FCONTROL | FVIRTKEY, VK_NUMPAD0, TForm58::IdZoomReset},
        {FCONTROL | FSHIFT | FVIRTKEY, 'E', TForm58::IdExportTile},
        {FCONTROL | FVIRTKEY, 'C', TForm58::IdCopy},
        {FCONTROL | FSHIFT | FVIRTKEY, 'P', TForm58::IdPalettePanel},
        {FCONTROL | FVIRTKEY, VK_NEXT, TForm58::IdNextFile},
        {FCONTROL | FVIRTKEY, VK_PRIOR, TForm58::IdPreviousFile},
    };
    TViewMenu::AddKeys(keys);
    return ::CreateAcceleratorTableW(keys.data(), static_cast<int>(keys.size()));
}

} // namespace

bool TForm58::Create(int show)
{
    const std::wstring windowClass = Wide(WindowClassName);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    HICON icon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!TWindow::RegisterClass(windowClass.c_str(), icon ? icon : ::LoadIconW(nullptr, IDI_APPLICATION)) ||
        !TWindow::RegisterClass(TViewerPane::ClassName, nullptr))
        return false;
    // The designed client area at the screen's DPI, whatever the frame and the menu take
    // around it; again at the window's own DPI once it exists (it may be on another screen).
    HMENU menu = BuildMenu(FViewMenu);
    auto designedOuter = [](UINT dpi) {
        return OuterSizeForDpi({Scaled(DesignedClientWidth, dpi), Scaled(DesignedClientHeight, dpi)},
                               WS_OVERLAPPEDWINDOW, true, 0, dpi);
    };
    const SIZE outer = designedOuter(WindowDpi(nullptr));
    if (!TWindow::Create(windowClass.c_str(), Wide(ApplicationTitle).c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                         CW_USEDEFAULT, CW_USEDEFAULT, outer.cx, outer.cy, nullptr, menu))
        return false;
    if (const SIZE own = designedOuter(WindowDpi(Handle())); own.cx != outer.cx || own.cy != outer.cy)
        ::SetWindowPos(Handle(), nullptr, 0, 0, own.cx, own.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FAccelerators = BuildAccelerators();
    FRecent.Attach(::GetSubMenu(menu, 0), IdClose);
    AttachFileCommands(::GetSubMenu(menu, 0));
    UpdateMenus();
    FormCreate();
    FormResize();
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(Handle(), &placement);
    ::ShowWindow(Handle(), placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_SHOWMAXIMIZED
                               ? static_cast<int>(placement.showCmd)
                               : show);
    ::UpdateWindow(Handle());
    if (FPaletteShown)
        ShowPalette(true); // beside the window as it now stands
    if (!FPlacementError.empty())
        ::PostMessageW(Handle(), WmReportPlacement, 0, 0);
    FormShow();
    return true;
}

int TForm58::Run()
{
    MSG message;
    while (!FDestroyed) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // -1 is an error of the call, not the end; and only this window's own end ends the
        // loop: a WM_QUIT that another program posts is not a close.
        if (got == -1 || (got == 0 && !FDestroyed))
            continue;
        if (got == 0)
            break;
        if (FPalette.TakesKey(message) || !::TranslateAcceleratorW(Handle(), FAccelerators, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return 0;
}

void TForm58::ShowMessage(const std::wstring& text, UINT icon)
{
    // Hand-offs that arrive while a box is up wait for it, so boxes come one at a time.
    ++FBoxes;
    ::MessageBoxW(Handle(), text.c_str(), Wide(ApplicationTitle).c_str(), MB_OK | icon);
    --FBoxes;
    if (FBoxes == 0 && !FHandOffs.empty())
        ::PostMessageW(Handle(), WmHandOffNext, 0, 0);
}

// ---- OpenLevel -----------------------------------------------------------------------------

bool TForm58::OpenLevel(const std::wstring& path, std::string* failure)
{
    // Only a regular file is opened: a device's or a pipe's name is refused before anything
    // touches it, and a network that is slow to answer does not hold the window.
    const TFileCheck check = CheckRegularFile(path);
    if (!check.Regular) {
        if (failure)
            *failure = OpenResultText({TOpenStatus::CannotOpen});
        else
            ShowMessage(Wide(OpenResultText({TOpenStatus::CannotOpen})) + L"\n\n" + OpenFailureDetail(path));
        return false;
    }
    // The same open as the Linux viewer's: the same checks, texts and bytes a pixel. It is
    // drawn into a value of its own, so a failure leaves the sheet on show untouched.
    // Read off the window's thread, under the busy cursor: a slow disk or network leaves the
    // window painting and taking hand-offs; no input reaches it to change the cursor meanwhile.
    struct TRead {
        std::string Path;
        TTilesetOnShow Opened;
        TOpenResult Result;
    };
    auto read = std::make_shared<TRead>();
    read->Path = Utf8FromWide(path);
    const HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    RunWithoutHolding([read] { read->Result = OpenTilesetOnShow(read->Path, read->Opened); });
    ::SetCursor(previous);
    const TOpenResult& result = read->Result;
    TTilesetOnShow& opened = read->Opened;
    // The decoder is idle by now: a hand-off may open another file inside a box.
    // A reload in the background keeps what was on show rather than a damaged drawing.
    if (failure && (!result.Shown() || result.Status == TOpenStatus::Damaged)) {
        *failure = result.Message();
        return false;
    }
    if (!result.Shown()) {
        const std::wstring text = Wide(result.Message()) + L"\n\n" + OpenFailureDetail(path);
        if (result.Status <= TOpenStatus::UnknownVersion)
            ShowMessage(text); // the designed box of a failed load
        else
            ShowMessage(text, MB_ICONERROR);
        return false;
    }
    FPath = path;
    FTiles.Assign(opened.TileAddresses);
    FPane.SetHighlight(nullptr, -1); // before the indices it read go
    // One tileset on show, shared by the pane, the copy and the exports: nothing held twice.
    FOnShow = std::make_shared<const TTilesetOnShow>(std::move(opened));
    // On one line, read as stored: a title's line break or a name's bidirectional control shows.
    FStatus.SetStatus(ShownOnOneLine(FOnShow->StatusText()));
    FPane.Show(FOnShow);
    FViewMenu.Update();
    FPalette.SetPalette(FOnShow->Palette);
    FPalette.SetHighlight(-1);
    FPalette.SetMarked({}); // the selection ends with the sheet
    if (FPalette.Visible()) {
        const TColourUse use = CountColourUse(*FOnShow);
        FPalette.SetColourUse(&use);
    } else {
        FPalette.SetColourUse(nullptr); // counted when the panel is shown
    }
    UpdateMenus();
    FPane.ScrollTo({FPane.Scroll().X, 0});
    FRecent.Opened(path);
    Opened();
    if (result.Status == TOpenStatus::Damaged)
        ShowMessage(Wide(result.Message()));
    if (!FRecent.StoreError.empty())
        ShowMessage(std::exchange(FRecent.StoreError, {}), MB_ICONERROR);
    return true;
}

void TForm58::UpdateMenus()
{
    HMENU menu = ::GetMenu(Handle());
    const bool sheet = FOnShow && FOnShow->Indices.Height() > 0;
    for (UINT id : {static_cast<UINT>(IdExport), static_cast<UINT>(IdExportTile), static_cast<UINT>(IdCopy)})
        ::EnableMenuItem(menu, id, MF_BYCOMMAND | (sheet ? MF_ENABLED : MF_GRAYED));
    ::EnableMenuItem(menu, IdExportPalette, MF_BYCOMMAND | (FOnShow ? MF_ENABLED : MF_GRAYED));
    ::EnableMenuItem(menu, IdReload, MF_BYCOMMAND | (FPath.empty() ? MF_GRAYED : MF_ENABLED));
    ::CheckMenuItem(menu, IdPalettePanel, MF_BYCOMMAND | (FPalette.Visible() ? MF_CHECKED : MF_UNCHECKED));
    ::DrawMenuBar(Handle());
}

void TForm58::ShowPalette(bool visible)
{
    if (visible && FOnShow) {
        const TColourUse use = CountColourUse(*FOnShow);
        FPalette.SetColourUse(&use);
    }
    FPalette.SetVisible(visible);
    FPaletteShown = visible;
    UpdateMenus();
}

// A colour clicked in the panel: its pixels highlighted, or on the highlighted one, the end of it.
void TForm58::PaletteClick(int index)
{
    if (!FOnShow)
        return;
    const int highlight = index == FPalette.Highlight() ? -1 : index;
    FPalette.SetHighlight(highlight);
    FPane.SetHighlight(&FOnShow->Indices, highlight);
}

void TForm58::ShowHover()
{
    FStatus.SetReadout(FPane.Readout(FTiles));
}

void TForm58::Open1Click()
{
    wchar_t name[32768] = L"";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Handle();
    dialog.lpstrFilter = L"Tarnix-TileSet\0*.tnx\0All files (*)\0*\0";
    dialog.lpstrFile = name;
    dialog.nMaxFile = static_cast<DWORD>(std::size(name));
    // The working folder stays where it is: a relative path given later means what it meant.
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR;
    if (::GetOpenFileNameW(&dialog))
        OpenLevel(name);
}

// Export Sheet: the sheet on show as the palette PNG, what was on show when it was chosen.
void TForm58::ExportClick()
{
    if (const std::shared_ptr<const TTilesetOnShow> tileset = FOnShow)
        ExportActions::ExportSheet(Handle(), *tileset, FPath);
}

void TForm58::ReloadClick()
{
    Reload(false);
}

void TForm58::OnCommand(UINT id)
{
    switch (id) {
    case IdOpen: Open1Click(); break;
    case IdExport: ExportClick(); break;
    case IdReload: ReloadClick(); break;
    case IdClose: ::DestroyWindow(Handle()); break;
    case IdZoomIn: FPane.ZoomBy(1); break;
    case IdZoomOut: FPane.ZoomOut(); break;
    case IdZoomReset: FPane.ZoomTo({1, 1}); break;
    case IdExportTile:
        if (const std::shared_ptr<const TTilesetOnShow> tileset = FOnShow)
            ExportActions::ExportTile(Handle(), *tileset, FPath, FPane.SelectedTile(), FPane.SelectionAnchor(),
                                      FPane.PartialRow(), FPane.Columns());
        break;
    case IdExportPalette:
        if (const std::shared_ptr<const TTilesetOnShow> tileset = FOnShow)
            ExportActions::ExportPalette(Handle(), *tileset, FPath);
        break;
    case IdCopy:
        if (FOnShow && FOnShow->Indices.Height() > 0 &&
            !FCopy.Copy(Handle(), FOnShow, FPane.SelectedTile(), FPane.SelectionAnchor(), FPane.PartialRow(),
                        FPane.Columns()))
            ShowMessage(L"The clipboard is in use by another program: nothing was copied", MB_ICONERROR);
        break;
    case IdPalettePanel: ShowPalette(!FPalette.Visible()); break;
    case IdNextFile: Step(1); break;
    case IdPreviousFile: Step(-1); break;
    default:
        if (TRecentMenu::Handles(id)) {
            std::wstring path;
            if (FRecent.Choose(id, path))
                OpenLevel(path); // a file that is gone gets the usual box
            if (!FRecent.StoreError.empty())
                ShowMessage(std::exchange(FRecent.StoreError, {}), MB_ICONERROR);
        } else {
            FViewMenu.Command(id, Handle());
        }
        break;
    }
}

// ---- The hand-off's receiving end ---------------------------------------------------------

// The path a second start sent: the exact name when it names a file, else the design's trim,
// decided at receipt. A record longer than any path is not read at all. The record is only
// queued here, so the sender never waits on a box; the files open one after the other, each
// after the box of the one before has closed.
LRESULT TForm58::WMCopyData(const COPYDATASTRUCT& data)
{
    if (!data.lpData || data.cbData > MaxCopyDataBytes)
        return TRUE; // nothing queued: nothing to wait for
    TCopyDataStruct record;
    record.dwData = data.dwData;
    record.cbData = data.cbData;
    const auto* bytes = static_cast<const uint8_t*>(data.lpData);
    record.lpData.assign(bytes, bytes + record.cbData);
    THandOff handOff{ReceivedText(record), false};
    // A device or a pipe is never asked about; a network path is asked when its turn comes,
    // where a slow answer does not hold the sender.
    if (NamesNetworkPath(handOff.Text) && !NamesDeviceOrPipe(handOff.Text))
        handOff.Decided = false;
    else {
        handOff.Text = HandOffPath(handOff.Text, [](std::u16string_view p) {
            return !NamesDeviceOrPipe(p) && IsExistingFile(p);
        });
        handOff.Decided = true;
    }
    handOff.Ticket = FNextTicket++;
    const unsigned ticket = handOff.Ticket;
    FHandOffs.push_back(std::move(handOff));
    ::PostMessageW(Handle(), WmHandOffNext, 0, 0);
    // The window that shows the file comes forward, as the start that sent it would have.
    if (::IsIconic(Handle()))
        ::ShowWindow(Handle(), SW_RESTORE);
    ::SetForegroundWindow(Handle());
    return ticket;
}

void TForm58::OpenNextHandOff()
{
    if (FBoxes > 0 || FOpeningHandOff || FHandOffs.empty())
        return;
    THandOff next = std::move(FHandOffs.front());
    FHandOffs.pop_front();
    if (!next.Decided)
        next.Text = HandOffPath(next.Text, [](std::u16string_view p) {
            return CheckRegularFile(std::wstring(p.begin(), p.end())).Regular;
        });
    FOpeningHandOff = true;
    OpenLevel(std::wstring(next.Text.begin(), next.Text.end()));
    FOpeningHandOff = false;
    FDoneTicket = next.Ticket; // open, or its box closed: its start may end
    if (!FHandOffs.empty())
        ::PostMessageW(Handle(), WmHandOffNext, 0, 0);
}

// ---- Placement in the registry -------------------------------------------------------------

void TForm58::FormCreate()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, Wide(Placement::Key).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return; // first start: designed size, the system's position
    const Placement::TValueReader reader = [key](std::string_view name) {
        const std::wstring wide = Wide(std::string(name));
        DWORD type = 0, value = 0, size = sizeof value;
        const LSTATUS status =
            ::RegQueryValueExW(key, wide.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
        if (status == ERROR_FILE_NOT_FOUND)
            return Placement::TFound{};
        if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
            return Placement::TFound{Placement::TFound::Junk};
        return Placement::TFound{Placement::TFound::Integer, static_cast<int32_t>(value)};
    };
    const Placement::TRead read = Placement::ReadStored(reader);
    // The view settings beside the placement; junk among them keeps its default.
    FPaletteShown = FViewMenu.Read(reader).Palette;
    ::RegCloseKey(key);
    if (!read.Any)
        return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(Handle(), &placement);
    const Placement::TValues values = Placement::WithDefaults(read.Stored, RectOf(placement.rcNormalPosition));
    const std::vector<TRect> screens = ScreenAreas();
    const TSize size = Placement::BoundedToDesktop({values.Width, values.Height}, screens);
    const TRect kept = Placement::KeepOnScreen({values.Left, values.Top, size.Width, size.Height}, true, screens).Outer;
    placement.rcNormalPosition = RECT{kept.Left, kept.Top, kept.Left + kept.Width, kept.Top + kept.Height};
    // A value that is junk stops the restore there: the state stays normal, and the box
    // naming it comes once the window is shown.
    if (!read.Error.empty())
        FPlacementError = read.Error;
    const Placement::TState state = read.Error.empty() ? Placement::StateOf(values.State) : Placement::Normal;
    placement.showCmd = state == Placement::Maximised   ? SW_SHOWMAXIMIZED
                        : state == Placement::Minimised ? SW_SHOWMINIMIZED
                                                        : SW_SHOWNORMAL;
    placement.flags = 0;
    ::SetWindowPlacement(Handle(), &placement);
}

void TForm58::FormDestroy()
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(Handle(), &placement);
    const Placement::TValues values =
        Placement::ToStore(RectOf(placement.rcNormalPosition), ::IsIconic(Handle()), ::IsZoomed(Handle()));
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, Wide(Placement::Key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const int32_t stored[] = {values.Width, values.Height, values.Left, values.Top, values.State};
    for (size_t i = 0; i < Placement::Names.size(); ++i) {
        const DWORD value = static_cast<DWORD>(stored[i]);
        if (::RegSetValueExW(key, Wide(Placement::Names[i]).c_str(), 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&value), sizeof value) != ERROR_SUCCESS)
            break; // the values before it are written, those after it not
    }
    FViewMenu.Write(key, FPaletteShown);
    ::RegCloseKey(key);
}

// ---- The window's own events ----------------------------------------------------------------

void TForm58::FormResize()
{
    RECT client{};
    ::GetClientRect(Handle(), &client);
    FStatus.Layout();
    // The pane centres Image1 on every change of its size, the window's state included: a
    // restore from minimised or maximised places it as the new size asks. It ends where the
    // status bar begins, whose height the system's font gives.
    RECT bar{};
    ::GetWindowRect(FStatus.Handle(), &bar);
    ::MoveWindow(FPane.Handle(), 0, 0, client.right, std::max<int>(client.bottom - (bar.bottom - bar.top), 0), TRUE);
    FPane.Layout();
    FStartPane.Layout(FPath.empty());
}

void TForm58::FormShow()
{
    if (FArguments.size() < 2)
        return;
    // A mistyped name is told as any file that cannot be read is, with the system's reason; a
    // folder or a device is never opened.
    OpenLevel(FArguments[1]);
}

LRESULT TForm58::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A start asking whether its file is open yet (tickets open in order); ticket 0 asks for
    // the ticket the next record will get.
    static const UINT handOffDone = ::RegisterWindowMessageW(HandOffDoneMessageName);
    if (message == handOffDone)
        return wParam == 0 ? FNextTicket : wParam <= FDoneTicket ? 1 : 0;
    switch (message) {
    case WM_CREATE:
        if (!FPane.Create(Handle(), DesignedFrameWidth, DesignedFrameHeight) || !FStatus.Create(Handle()))
            return -1;
        FPane.OnReadout = [this] { ShowHover(); };
        FPane.OnLevel = [this] { FViewMenu.Update(); };
        if (!FPalette.Create(Handle()))
            return -1;
        FPalette.OnClick = [this](int index) { PaletteClick(index); };
        FPane.OnSelect = [this] {
            FPalette.SetMarked(FOnShow ? PaletteView::ColoursOfTile(FOnShow->Indices, FPane.SelectedTile())
                                       : std::array<bool, 256>{});
        };
        FPalette.OnHidden = [this] {
            FPaletteShown = false;
            UpdateMenus();
        };
        // Told once the program that asked has its answer.
        FCopy.OnOutOfMemory = [this] { ::PostMessageW(Handle(), WmReportCopyMemory, 0, 0); };
        FDrop.OnDrop = [this](std::vector<std::wstring> paths) { DropFiles(std::move(paths)); };
        FDrop.Register(Handle());
        return 0;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) // nothing of the pane shows
            FormResize();
        return 0;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        const UINT dpi = WindowDpi(Handle());
        limits->ptMinTrackSize =
            POINT{Scaled(Placement::MinimumOuterSize.Width, dpi), Scaled(Placement::MinimumOuterSize.Height, dpi)};
        return 0;
    }
    case WM_DPICHANGED: {
        // Moved to a screen of another DPI, or its scale changed: the status font at the new
        // DPI, and the size the system suggests, which keeps the window's look.
        FStatus.SetDpi(HIWORD(wParam));
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                       suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_MOUSEWHEEL:
        FPane.Wheel(GET_WHEEL_DELTA_WPARAM(wParam), GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL,
                    POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_KEYDOWN:
        if (FPane.Key(wParam))
            return 0;
        break;
    case WM_KEYUP:
        if (FPane.KeyUp(wParam))
            return 0;
        break;
    case WM_KILLFOCUS:
        FPane.KeyUp(VK_SPACE); // its release goes elsewhere
        break;
    case WM_COPYDATA:
        return WMCopyData(*reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    case WM_TIMER:
        if (wParam == TFollower::TimerId) {
            FFollower.OnTimer();
            return 0;
        }
        break;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 0;
    case WmHandOffNext:
        OpenNextHandOff();
        return 0;
    case WM_RENDERFORMAT:
        FCopy.RenderFormat(static_cast<UINT>(wParam));
        return 0;
    case WM_RENDERALLFORMATS:
        FCopy.RenderAllFormats(Handle());
        return 0;
    case WM_DESTROYCLIPBOARD:
        FCopy.Release();
        return 0;
    case WmReportCopyMemory:
        ShowMessage(L"Memory ran out, so the copied tiles could not be handed to the program that asked for them; "
                    L"the sheet on show stays as it was",
                    MB_ICONERROR);
        return 0;
    case WmReportPlacement:
        ShowMessage(Wide(FPlacementError), MB_ICONERROR);
        return 0;
    case WM_ENDSESSION:
        // The session ends without the window's destruction: the placement is stored now.
        if (wParam)
            FormDestroy();
        return 0;
    case WM_DESTROY:
        FDrop.Revoke();
        FormDestroy();
        FDestroyed = true;
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return TWindow::OnMessage(message, wParam, lParam);
}
