// The Windows edition's viewer: a native Win32 window over the toolkit-free decoding. The
// design's own platform calls are used as they are: the named mutex, the window found by
// class and title, WM_COPYDATA, the registry, GetWindowPlacement.

#include "core/CommandLine.h"
#include "core/HandOff.h"
#include "core/ShownText.h"
#include "platform/CopyData.h"
#include "platform/NativePath.h"
#include "platform/TBitmap32.h"
#include "platform/WidePath.h"
#include "tileset/StatusText.h"
#include "tileset/TilesetOnShow.h"
#include "tileset/TilesetFormat.h"
#include "exporter/PngSheet.h"

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr wchar_t WindowClass[] = L"TForm58";
constexpr wchar_t FrameClass[] = L"TFrame32";
constexpr wchar_t Title[] = L"Tarnix TileSet Viewer";
constexpr wchar_t MutexName[] = L"TarnixTileSetViewver";
constexpr wchar_t RegistryKey[] = L"Software\\Orlundsoft\\TarnixTileSetViewer\\";

// The window as designed, at 96 pixels per inch.
constexpr int DesignedClientWidth = 495;
constexpr int DesignedClientHeight = 495;
constexpr int StatusBarHeight = 19;
constexpr int DesignedImageLeft = 96;
constexpr int DesignedImageWidth = 320;
constexpr int DesignedImageHeight = 448;
constexpr int MinimumOuterWidth = 200;
constexpr int MinimumOuterHeight = 150;
constexpr int MaxZoom = 8;
// How long a second start waits for the first one's window to appear.
constexpr DWORD HandOffWaitMs = 10000;

// The menu commands; the window test chooses Reload by its number.
enum : UINT {
    IdOpen = 100,
    IdExport,
    IdReload,
    IdClose,
    IdZoomIn,
    IdZoomOut,
    IdZoomReset,
};

HANDLE InstanceMutex = nullptr;
HWND Form = nullptr;
HWND Frame321 = nullptr;
HWND StatusBar1 = nullptr;
HACCEL Accelerators = nullptr;

// The sheet on show and what belongs to it, swapped in whole only when an open succeeds.
struct TShown {
    TBitmap32 Sheet;
    std::wstring Path;
    std::wstring Status;
};
TShown Shown;

// Image1's place and size in the frame's content (the bitmap is drawn from its top-left corner).
int ImageLeft = DesignedImageLeft;
int ImageWidth = DesignedImageWidth;
int ImageHeight = DesignedImageHeight;
int Zoom = 1;
int InitialFormWidth = 0;
int ScrollX = 0;
int ScrollY = 0;

std::wstring Wide(const std::string& utf8)
{
    return WidePath(utf8);
}

void ShowMessage(const std::wstring& text)
{
    ::MessageBoxW(Form, text.c_str(), Title, MB_OK);
}

void ShowErrorReport(const std::wstring& text)
{
    ::MessageBoxW(Form, text.c_str(), Title, MB_OK | MB_ICONERROR);
}

bool NamesExistingFile(const std::wstring& path)
{
    return IsExistingFile(std::u16string(path.begin(), path.end()));
}

// ---- The pane: Frame321 with Image1 in it ------------------------------------------------

RECT FrameClient()
{
    RECT r{};
    ::GetClientRect(Frame321, &r);
    return r;
}

int ContentWidth()
{
    return std::max(ImageLeft + ImageWidth * Zoom, 0);
}

int ContentHeight()
{
    return ImageHeight * Zoom;
}

void UpdateScrollBars()
{
    const RECT client = FrameClient();
    const int pageX = client.right, pageY = client.bottom;
    ScrollX = std::clamp(ScrollX, 0, std::max(ContentWidth() - pageX, 0));
    ScrollY = std::clamp(ScrollY, 0, std::max(ContentHeight() - pageY, 0));
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    info.nMax = ContentHeight() - 1;
    info.nPage = static_cast<UINT>(pageY);
    info.nPos = ScrollY;
    ::SetScrollInfo(Frame321, SB_VERT, &info, TRUE);
    info.nMax = ContentWidth() - 1;
    info.nPage = static_cast<UINT>(pageX);
    info.nPos = ScrollX;
    ::SetScrollInfo(Frame321, SB_HORZ, &info, TRUE);
}

void SetVertScrollPosition(int position)
{
    ScrollY = position;
    UpdateScrollBars();
    ::InvalidateRect(Frame321, nullptr, FALSE);
}

void SetHorzScrollPosition(int position)
{
    ScrollX = position;
    UpdateScrollBars();
    ::InvalidateRect(Frame321, nullptr, FALSE);
}

// Image1's left = (frame width div 2) − (image width div 2), the frame's outer width counted.
void CentreImage()
{
    RECT outer{};
    ::GetWindowRect(Frame321, &outer);
    ImageLeft = (outer.right - outer.left) / 2 - (ImageWidth * Zoom) / 2;
    UpdateScrollBars();
    ::InvalidateRect(Frame321, nullptr, FALSE);
}

void PaintFrame(HDC dc, const RECT& dirty)
{
    ::FillRect(dc, &dirty, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    const TBitmap32& sheet = Shown.Sheet;
    if (sheet.Empty())
        return;
    // Only the rows that meet the dirty rectangle are handed over, so a tall sheet costs
    // no more than the pane shows.
    const int firstRow = std::max((ScrollY + static_cast<int>(dirty.top)) / Zoom, 0);
    const int endRow = std::min((ScrollY + static_cast<int>(dirty.bottom) + Zoom - 1) / Zoom, sheet.Height());
    if (firstRow >= endRow)
        return;
    const int rows = endRow - firstRow;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = sheet.Width();
    info.bmiHeader.biHeight = -rows; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The sheet holds 0x00BBGGRR, GDI takes 0x00RRGGBB: the rows shown are turned over.
    static std::vector<uint32_t> rgb;
    rgb.resize(static_cast<size_t>(rows) * static_cast<size_t>(sheet.Width()));
    for (int row = 0; row < rows; ++row) {
        const uint32_t* in = sheet.ScanLine(firstRow + row);
        uint32_t* out = rgb.data() + static_cast<size_t>(row) * static_cast<size_t>(sheet.Width());
        for (int i = 0; i < sheet.Width(); ++i)
            out[i] = (in[i] & 0x00FF00) | (in[i] & 0xFF) << 16 | (in[i] >> 16 & 0xFF);
    }
    const int x = ImageLeft - ScrollX;
    const int y = firstRow * Zoom - ScrollY;
    if (Zoom == 1) {
        ::SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(sheet.Width()), static_cast<DWORD>(rows), 0, 0, 0,
                            static_cast<UINT>(rows), rgb.data(), &info, DIB_RGB_COLORS);
    } else {
        ::SetStretchBltMode(dc, COLORONCOLOR); // nearest neighbour
        ::StretchDIBits(dc, x, y, sheet.Width() * Zoom, rows * Zoom, 0, 0, sheet.Width(), rows, rgb.data(), &info,
                        DIB_RGB_COLORS, SRCCOPY);
    }
}

// The tile under a point of the frame's client area, or -1.
int TileAt(int x, int y)
{
    const int px = x + ScrollX - ImageLeft;
    const int py = y + ScrollY;
    const TBitmap32& sheet = Shown.Sheet;
    if (sheet.Empty() || px < 0 || py < 0)
        return -1;
    const int sx = px / Zoom, sy = py / Zoom;
    if (sx >= sheet.Width() || sy >= sheet.Height())
        return -1;
    return sy / TilesetFormat::TileSide * TilesetFormat::TilesPerRow + sx / TilesetFormat::TileSide;
}

void SetStatus(const std::wstring& text)
{
    ::SendMessageW(StatusBar1, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ShowTileUnderPointer(int tile)
{
    const std::wstring readout = tile < 0 ? L"" : L"Tile " + std::to_wstring(tile);
    ::SendMessageW(StatusBar1, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(readout.c_str()));
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        PaintFrame(dc, paint.rcPaint);
        ::EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // painted whole in WM_PAINT, without flicker
    case WM_SIZE:
        UpdateScrollBars();
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
        const int bar = message == WM_VSCROLL ? SB_VERT : SB_HORZ;
        SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
        ::GetScrollInfo(window, bar, &info);
        int position = info.nPos;
        const int line = 32;
        switch (LOWORD(wParam)) {
        case SB_LINEUP: position -= line; break;
        case SB_LINEDOWN: position += line; break;
        case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
        case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: position = info.nTrackPos; break;
        case SB_TOP: position = 0; break;
        case SB_BOTTOM: position = info.nMax; break;
        default: break;
        }
        if (bar == SB_VERT)
            SetVertScrollPosition(position);
        else
            SetHorzScrollPosition(position);
        return 0;
    }
    case WM_MOUSEMOVE:
        ShowTileUnderPointer(TileAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))));
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---- OpenLevel ----------------------------------------------------------------------------

void ApplyImageSize()
{
    // Image1 takes the bitmap's size only when both sides are above 0.
    if (!Shown.Sheet.Empty()) {
        ImageWidth = Shown.Sheet.Width();
        ImageHeight = Shown.Sheet.Height();
    }
}

void OpenLevel(const std::wstring& path)
{
    const std::string file = Utf8FromWide(path);
    // Drawn into a value of its own and swapped in only when everything succeeded, so that a
    // failure leaves the sheet on show, its status line and its scroll position untouched.
    // The same open as the Linux viewer's, so the same bytes a pixel.
    TTilesetOnShow opened;
    const TOpenResult result = OpenTilesetOnShow(file, opened);
    if (!result.Shown()) {
        // The decoder is idle by now: a hand-off may open another file inside the box.
        if (result.Status <= TOpenStatus::UnknownVersion)
            ShowMessage(Wide(result.Message()));
        else
            ShowErrorReport(Wide(result.Message()));
        return;
    }
    TShown fresh;
    // On one line, read as stored: a title's line break or a name's bidirectional control shows.
    fresh.Status = Wide(ShownOnOneLine(opened.StatusText()));
    fresh.Sheet = std::move(opened.Sheet);
    fresh.Path = path;
    Shown = std::move(fresh);
    ApplyImageSize();
    SetStatus(Shown.Status);
    CentreImage();
    SetVertScrollPosition(0);
    if (result.Status == TOpenStatus::Damaged)
        ShowMessage(Wide(result.Message()));
}

void Open1Click()
{
    wchar_t name[32768] = L"";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Form;
    dialog.lpstrFilter = L"Tarnix-TileSet\0*.tnx\0All files (*)\0*\0";
    dialog.lpstrFile = name;
    dialog.nMaxFile = static_cast<DWORD>(std::size(name));
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (::GetOpenFileNameW(&dialog))
        OpenLevel(name);
}

// Export Sheet: the sheet on show as an RGB PNG.
void ExportClick()
{
    if (Shown.Sheet.Empty()) {
        ShowMessage(L"There is no sheet to export");
        return;
    }
    const TBitmap32 sheet = Shown.Sheet; // what was on show when Export was chosen
    wchar_t name[32768] = L"";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Form;
    dialog.lpstrFilter = L"PNG image\0*.png\0";
    dialog.lpstrDefExt = L"png";
    dialog.lpstrFile = name;
    dialog.nMaxFile = static_cast<DWORD>(std::size(name));
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!::GetSaveFileNameW(&dialog))
        return;
    const TilesetExport::TWriteResult written = TilesetExport::WriteSheetPng(sheet, Utf8FromWide(name));
    if (!written.Ok())
        ShowErrorReport(Wide(written.Message));
}

void SetZoom(int zoom)
{
    zoom = std::clamp(zoom, 1, MaxZoom);
    if (zoom == Zoom)
        return;
    // The centre of the view stays where it is.
    const RECT client = FrameClient();
    const double centre = (ScrollY + client.bottom / 2.0) / Zoom;
    Zoom = zoom;
    CentreImage();
    SetVertScrollPosition(static_cast<int>(centre * Zoom - client.bottom / 2.0));
}

// ---- Placement in the registry ------------------------------------------------------------

// The value name as a 32-bit integer, or fallback when it is missing or not a REG_DWORD: a
// junk value is healed by the next store instead of stopping the start.
int32_t ReadIntegerDefault(HKEY key, const wchar_t* name, int32_t fallback)
{
    DWORD type = 0, value = 0, size = sizeof value;
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
        return fallback;
    return static_cast<int32_t>(value);
}

void FormCreate()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, RegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(Form, &placement);
    RECT r = placement.rcNormalPosition;
    const int width = std::max<int>(ReadIntegerDefault(key, L"Width", r.right - r.left), MinimumOuterWidth);
    const int height = std::max<int>(ReadIntegerDefault(key, L"Height", r.bottom - r.top), MinimumOuterHeight);
    const int left = ReadIntegerDefault(key, L"Left", r.left);
    const int top = ReadIntegerDefault(key, L"Top", r.top);
    const int32_t state = ReadIntegerDefault(key, L"State", 0);
    ::RegCloseKey(key);
    r = RECT{left, top, left + width, top + height};
    // A place on no screen (a monitor since removed) is pulled back onto the nearest one.
    if (!::MonitorFromRect(&r, MONITOR_DEFAULTTONULL)) {
        MONITORINFO monitor{sizeof monitor, {}, {}, 0};
        ::GetMonitorInfoW(::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor);
        const RECT area = monitor.rcWork;
        const int w = std::min<int>(width, area.right - area.left), h = std::min<int>(height, area.bottom - area.top);
        r = RECT{area.left, area.top, area.left + w, area.top + h};
    }
    placement.rcNormalPosition = r;
    placement.showCmd = state == 2 ? SW_SHOWMAXIMIZED : state == 1 ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    placement.flags = 0;
    ::SetWindowPlacement(Form, &placement);
    RECT outer{};
    ::GetWindowRect(Form, &outer);
    InitialFormWidth = outer.right - outer.left;
    CentreImage();
}

void FormDestroy()
{
    WINDOWPLACEMENT placement{};
    placement.length = 44;
    ::GetWindowPlacement(Form, &placement);
    const RECT r = placement.rcNormalPosition;
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, RegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                          nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const DWORD state = ::IsIconic(Form) ? 1 : ::IsZoomed(Form) ? 2 : 0;
    const std::pair<const wchar_t*, DWORD> values[] = {
        {L"Width", static_cast<DWORD>(r.right - r.left)},
        {L"Height", static_cast<DWORD>(r.bottom - r.top)},
        {L"Left", static_cast<DWORD>(r.left)},
        {L"Top", static_cast<DWORD>(r.top)},
        {L"State", state},
    };
    for (const auto& [name, value] : values)
        if (::RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) !=
            ERROR_SUCCESS)
            break;
    ::RegCloseKey(key);
}

// ---- The window ----------------------------------------------------------------------------

void FormResize()
{
    RECT client{}, outer{};
    ::GetClientRect(Form, &client);
    ::GetWindowRect(Form, &outer);
    ::SendMessageW(StatusBar1, WM_SIZE, 0, 0); // docked at the bottom
    ::MoveWindow(Frame321, 0, 0, client.right, std::max<int>(client.bottom - StatusBarHeight, 0), TRUE);
    if (outer.right - outer.left != InitialFormWidth)
        CentreImage();
    // Panel 0 spans the bar but for the readout of the tile under the pointer at its end.
    RECT bar{};
    ::GetClientRect(StatusBar1, &bar);
    const int parts[] = {std::max<int>(bar.right - 90, 0), -1};
    ::SendMessageW(StatusBar1, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
}

void Frame321MouseWheel(int delta)
{
    SetVertScrollPosition(ScrollY - delta);
}

HMENU BuildMenu()
{
    HMENU file = ::CreatePopupMenu();
    ::AppendMenuW(file, MF_STRING, IdOpen, L"&Open...\tCtrl+O");
    ::AppendMenuW(file, MF_STRING, IdExport, L"&Export Sheet...\tCtrl+E");
    ::AppendMenuW(file, MF_STRING, IdReload, L"&Reload\tF5");
    ::AppendMenuW(file, MF_STRING, IdClose, L"Close &Program\tCtrl+Q");
    HMENU view = ::CreatePopupMenu();
    ::AppendMenuW(view, MF_STRING, IdZoomIn, L"Zoom &In\tCtrl++");
    ::AppendMenuW(view, MF_STRING, IdZoomOut, L"Zoom &Out\tCtrl+-");
    ::AppendMenuW(view, MF_STRING, IdZoomReset, L"&Actual Size\tCtrl+0");
    HMENU bar = ::CreateMenu();
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
    ::AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"&View");
    return bar;
}

HACCEL BuildAccelerators()
{
    ACCEL keys[] = {
        {FCONTROL | FVIRTKEY, 'O', IdOpen},          {FCONTROL | FVIRTKEY, 'E', IdExport},
        {FVIRTKEY, VK_F5, IdReload},                 {FCONTROL | FVIRTKEY, 'Q', IdClose},
        {FCONTROL | FVIRTKEY, VK_OEM_PLUS, IdZoomIn}, {FCONTROL | FVIRTKEY, VK_ADD, IdZoomIn},
        {FCONTROL | FVIRTKEY, VK_OEM_MINUS, IdZoomOut}, {FCONTROL | FVIRTKEY, VK_SUBTRACT, IdZoomOut},
        {FCONTROL | FVIRTKEY, '0', IdZoomReset},     {FCONTROL | FVIRTKEY, VK_NUMPAD0, IdZoomReset},
    };
    return ::CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys)));
}

// The path a second start sent: the exact name when it names a file, else the design's trim.
std::wstring ReceivedPath(const COPYDATASTRUCT& data)
{
    TCopyDataStruct record;
    record.dwData = data.dwData;
    record.cbData = data.lpData ? data.cbData : 0;
    const auto* bytes = static_cast<const uint8_t*>(data.lpData);
    record.lpData.assign(bytes, bytes + record.cbData);
    const std::u16string path = HandOffPath(record, [](std::u16string_view p) { return IsExistingFile(p); });
    return std::wstring(path.begin(), path.end());
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        Form = window;
        Frame321 = ::CreateWindowExW(0, FrameClass, L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 493,
                                     476, window, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        StatusBar1 = ::CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                                       window, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::DragAcceptFiles(window, TRUE);
        return 0;
    }
    case WM_SIZE:
        FormResize();
        return 0;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = POINT{MinimumOuterWidth, MinimumOuterHeight};
        return 0;
    }
    case WM_MOUSEWHEEL:
        Frame321MouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_COPYDATA:
        OpenLevel(ReceivedPath(*reinterpret_cast<const COPYDATASTRUCT*>(lParam)));
        return 0;
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wParam);
        const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
        std::wstring path(length + 1, L'\0');
        ::DragQueryFileW(drop, 0, path.data(), length + 1);
        ::DragFinish(drop);
        path.resize(length);
        OpenLevel(path);
        return 0;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IdOpen: Open1Click(); break;
        case IdExport: ExportClick(); break;
        case IdReload:
            if (!Shown.Path.empty()) {
                const int keep = ScrollY; // a reload keeps its place
                OpenLevel(std::wstring(Shown.Path));
                SetVertScrollPosition(keep);
            }
            break;
        case IdClose: ::DestroyWindow(window); break;
        case IdZoomIn: SetZoom(Zoom + 1); break;
        case IdZoomOut: SetZoom(Zoom - 1); break;
        case IdZoomReset: SetZoom(1); break;
        default: break;
        }
        return 0;
    case WM_DESTROY:
        FormDestroy();
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---- Start-up and the single-instance rule ---------------------------------------------------

// Returns in the first instance. A second one hands its first argument, when it names a file,
// to the running window and ends with 0. The running viewer may not have its window yet (the
// mutex comes first): the start waits for it up to HandOffWaitMs, and becomes the viewer
// itself if the running one ends meanwhile.
bool CheckSingleInstance(const std::vector<std::wstring>& arguments)
{
    InstanceMutex = ::CreateMutexW(nullptr, TRUE, MutexName);
    if (::GetLastError() != ERROR_ALREADY_EXISTS)
        return true;
    if (arguments.size() < 2 || !NamesExistingFile(arguments[1]))
        return false;
    // Made absolute first: the running viewer has a folder of its own.
    const std::u16string absolute = AbsolutePath(std::u16string(arguments[1].begin(), arguments[1].end()));
    const std::wstring path(absolute.begin(), absolute.end());
    const ULONGLONG deadline = ::GetTickCount64() + HandOffWaitMs;
    while (true) {
        if (HWND window = ::FindWindowW(WindowClass, Title)) {
            COPYDATASTRUCT record{0, static_cast<DWORD>(path.size() * sizeof(wchar_t)),
                                  const_cast<wchar_t*>(path.data())};
            ::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
            return false;
        }
        const DWORD waited = ::WaitForSingleObject(InstanceMutex, 50);
        if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED)
            return true; // the running viewer ended before it had a window
        if (::GetTickCount64() >= deadline)
            return true; // it does not come: the file is shown in a window of this start's own
    }
}

void CloseInstanceMutex()
{
    if (InstanceMutex)
        ::CloseHandle(InstanceMutex);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    std::vector<std::wstring> arguments;
    const wchar_t* line = ::GetCommandLineW();
    for (const std::u16string& argument : SplitWindowsCommandLine(std::u16string(line, line + std::wcslen(line))))
        arguments.emplace_back(argument.begin(), argument.end());
    if (!CheckSingleInstance(arguments)) {
        CloseInstanceMutex();
        return 0;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);

    WNDCLASSEXW frame{};
    frame.cbSize = sizeof frame;
    frame.lpfnWndProc = FrameProc;
    frame.hInstance = instance;
    frame.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    frame.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    frame.lpszClassName = FrameClass;
    ::RegisterClassExW(&frame);

    WNDCLASSEXW form{};
    form.cbSize = sizeof form;
    form.lpfnWndProc = FormProc;
    form.hInstance = instance;
    form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    form.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
    if (!form.hIcon)
        form.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
    form.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    form.lpszClassName = WindowClass;
    ::RegisterClassExW(&form);

    // The designed client area, whatever the frame and the menu take around it.
    HMENU menu = BuildMenu();
    RECT outer{0, 0, DesignedClientWidth, DesignedClientHeight};
    ::AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, TRUE, 0);
    HWND window = ::CreateWindowExW(0, WindowClass, Title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                    CW_USEDEFAULT, outer.right - outer.left, outer.bottom - outer.top, nullptr, menu,
                                    instance, nullptr);
    if (!window) {
        CloseInstanceMutex();
        return 1;
    }
    Accelerators = BuildAccelerators();
    FormCreate();
    FormResize();
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ::GetWindowPlacement(window, &placement);
    ::ShowWindow(window, placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_SHOWMAXIMIZED
                             ? static_cast<int>(placement.showCmd)
                             : show);
    ::UpdateWindow(window);
    // FormShow: the first argument, when it names a file.
    if (arguments.size() >= 2 && NamesExistingFile(arguments[1]))
        OpenLevel(arguments[1]);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!::TranslateAcceleratorW(window, Accelerators, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    CloseInstanceMutex();
    return 0;
}
