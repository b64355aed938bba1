// Looks at the running Windows viewer from outside, as a second program would, for the
// window test under wine:
//   windows_viewer_probe count      the number of top-level windows of class TForm58
//   windows_viewer_probe status     the text of the status line's first panel
//   windows_viewer_probe placement  left top width height state of the normal rectangle
//   windows_viewer_probe close      asks the window to close
//   windows_viewer_probe command N  chooses the menu command of identifier N
//   windows_viewer_probe sheet PNG [ZOOM LEFT TOP]
//                                    compares the pane's pixels with the RGB PNG the
//                                    exporter wrote of the same tileset, as far as the pane
//                                    shows it, the sheet drawn ZOOM times its size with its
//                                    column 0 at LEFT (default: centred as designed) and its
//                                    row TOP ("page": one pane's height; "end": the last
//                                    pane's height of the sheet) at the pane's top; prints "equal N" (N rows) or
//                                    the first mismatch
//   windows_viewer_probe show min|max|restore   minimises, maximises or restores the window
//   windows_viewer_probe scroll left|top|pagedown   what the pane's scroll bars or keys ask
//   windows_viewer_probe key VK       a key pressed in the window (its virtual-key code)
//   windows_viewer_probe tilepoint C R   the screen point of the middle of the tile of column
//                                    C, row R of a sheet centred at zoom 1 and scrolled to the
//                                    top (for the X server's pointer)
//   windows_viewer_probe anchor PNG ZOOM SX SY   whether the screen round the pointer shows
//                                    the sheet ZOOM times its size with its pixel SX SY under
//                                    the pointer (to the nearest shown pixel); "anchored" or not
//   windows_viewer_probe parts        the status line's parts: "fits" when the first part is
//                                    wide enough for its text in the status font, then each
//                                    part's text
//   windows_viewer_probe quit         posts WM_QUIT to the window, as another program may
//   windows_viewer_probe copydata N   sends a WM_COPYDATA record of N bytes (waits 30 s at most)
//   windows_viewer_probe endsession   tells the window that the session ends
//   windows_viewer_probe box          the text of a message box of the viewer, which it closes
//   windows_viewer_probe busy FILE   hands FILE over and tells how often the viewer's thread
//                                    answered with the busy cursor up before the file showed,
//                                    and its cursor then
//   windows_viewer_probe dpi-change FROM TO   tells the window, in its own thread, that its DPI
//                                    changed from FROM to TO, as a move to another screen does
//   windows_viewer_probe drag drop|cancel FILE...   an OLE drag of the files (CF_HDROP, as
//                                    Explorer makes one) from where the pointer is, dropped
//                                    there or given up after a few steps: "while dragging
//                                    EFFECT, ended EFFECT" (copy, move, link or none)
//   windows_viewer_probe palette-menu ID...   "grey" or "on" for each menu command, "checked"
//                                    added for a checked one
//   windows_viewer_probe palette-save PATH   waits for the viewer's Save dialog, prints the name
//                                    it suggests, and saves under PATH
//   windows_viewer_probe palette-clipboard OUT REF [LEFT TOP]   writes the clipboard's "PNG"
//                                    bytes to OUT and compares its device-independent bitmap
//                                    with the PNG REF's pixels (from LEFT, TOP; else all of
//                                    them): "dib equal WxH" or the first difference
//   windows_viewer_probe palette-region PNG REF LEFT TOP   whether PNG is a palette PNG whose
//                                    pixels are REF's from LEFT, TOP: "region equal" or not
//   windows_viewer_probe palette-text  the clipboard's text
//   windows_viewer_probe palette-colour REF I   colour I of the palette PNG REF as "#A0B0C0"
//   windows_viewer_probe palette-used REF   a palette index that pixel 40,40 of REF uses
//   windows_viewer_probe palette-point I   the screen point of swatch I of the palette panel
//   windows_viewer_probe palette-grow   makes the palette panel twice as large, its right edge
//                                    kept; its client size
//   windows_viewer_probe palette-front   which of the viewer's windows is in front: "viewer",
//                                    "panel" or "other"
//   windows_viewer_probe palette-panel REF I   whether the panel shows REF's 256 colours, and
//                                    the text describing swatch I with REF's count of its pixels
//   windows_viewer_probe palette-marks REF T   whether exactly the colours that tile T of the
//                                    palette PNG REF uses are marked in the panel
//   windows_viewer_probe palette-highlight REF I   whether the pane (zoom 1, centred, from the
//                                    top) shows the pixels of index I of the palette PNG REF
//                                    bright and the others dimmed
//   windows_viewer_probe winview-reduced PNG DIV   compares the pane with the PNG reduced to
//                                    1/DIV (each shown pixel its block's average), centred and
//                                    from the top; "equal N" (N rows) or the first mismatch
//   windows_viewer_probe winview-view PNG ZOOM LEFT TOP [grid] [numbers] [select TILE ANCHOR]
//                                    as sheet (LEFT "c": centred), with the grid, the tile numbers and the frame of
//                                    the selection from TILE to ANCHOR drawn over the sheet
//   windows_viewer_probe winview-point X Y   the screen point of the pane's client point X Y
//   windows_viewer_probe winview-goto TEXT   types TEXT into the Go to Tile box and chooses OK;
//                                    prints the box's prompt
//   windows_viewer_probe winpkg-resources EXE   what the program carries, read back: each icon
//                                    group's sizes (and whether the system makes an icon of
//                                    it), the version and description, then the manifest
//   windows_viewer_probe winpkg-typeicon  "icon" when the .tnx type registered for the user has
//                                    an icon that Explorer can make (its DefaultIcon)
//   windows_viewer_probe winpkg-sizes  the window's client width and height, its status bar's
//                                    height and the window's DPI, in the screen's pixels
//   windows_viewer_probe wincolumns-sheet PNG LEVEL [below:TILE|end] [grid] [numbers]
//                                    [highlight INDEXED I]
//                                    compares the whole pane, scrolled to the top (or down just
//                                    far enough to show TILE with its frame, 2 pixels round it,
//                                    at its bottom; or to the bottom), the grid and the tile
//                                    numbers drawn over the tiles as winview-view has them, the
//                                    pixels of other indices than I of the palette PNG INDEXED
//                                    dimmed as palette-highlight has them, with the tiles of the RGB PNG (ten a row) laid out in
//                                    as many columns as the pane's client width holds at LEVEL
//                                    ("2": twice the size, "/2": reduced to half), centred, black
//                                    round them: "equal R of H rows, N columns" (R rows of the
//                                    image's H in the pane) or the first mismatch
//   windows_viewer_probe wincolumns-point TILES C R   the screen point of the middle of the
//                                    cell of column C, row R of TILES tiles laid out so at 1×
//   windows_viewer_probe wincolumns-rect PNG COLUMNS TILE ANCHOR OUT   writes to OUT the RGB
//                                    PNG of the rectangle from TILE to ANCHOR of PNG's tiles
//                                    laid out COLUMNS to a row
//   windows_viewer_probe wincolumns-bars   which scroll bars the pane shows: "none",
//                                    "vertical", "horizontal" or "both"
// Exit status 1 when no viewer window exists.

#include <windows.h>
#include <commctrl.h>
#include <dlgs.h>
#include <ole2.h>
#include <shellapi.h>
#include <shlobj.h>
#include <psapi.h>

#include <png.h>

#include "windows_viewer_hook.h"

#include <cstdint>
#include <cstdio>
#include <vector>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <csetjmp>
#include <string>

namespace {

BOOL CALLBACK CountViewer(HWND window, LPARAM count)
{
    wchar_t name[64];
    if (::GetClassNameW(window, name, 64) && std::wcscmp(name, L"TForm58") == 0)
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

void PrintUtf8(const std::wstring& text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                          nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
}

// The RGB rows of a PNG as 0xRRGGBB, or false.
bool ReadPng(const char* path, std::vector<uint32_t>& pixels, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return true;
}

std::vector<uint32_t> PanePixels(HWND pane, int& w, int& h);

int CompareSheet(HWND window, const char* png, int zoom, const char* leftText, const char* topText)
{
    std::vector<uint32_t> expected;
    int width = 0, height = 0;
    if (!ReadPng(png, expected, width, height)) {
        std::printf("cannot read %s\n", png);
        return 1;
    }
    HWND frame = ::FindWindowExW(window, nullptr, L"TFrame32", nullptr);
    RECT outer{};
    ::GetWindowRect(frame, &outer);
    int w = 0, h = 0;
    const std::vector<uint32_t> screen = PanePixels(frame, w, h);
    // Image1 is centred in the frame by its outer width, scroll bars counted, and shown from
    // the top after an open.
    const int left = leftText && std::strcmp(leftText, "c") != 0 ? std::atoi(leftText)
                                                                 : (outer.right - outer.left) / 2 - width / 2;
    const int top = !topText                         ? 0
                    : std::strcmp(topText, "page") == 0 ? h
                    : std::strcmp(topText, "end") == 0  ? height * zoom - h
                                                        : std::atoi(topText);
    int rows = 0;
    int status = 0;
    for (int y = 0; y < std::min(h, height * zoom - top) && status == 0; ++y, ++rows)
        for (int x = std::max(left, 0); x < std::min(w, left + width * zoom); ++x) {
            const int sx = (x - left) / zoom, sy = (y + top) / zoom;
            const uint32_t shown = screen[static_cast<size_t>(y) * w + x];
            const uint32_t want = expected[static_cast<size_t>(sy) * width + sx];
            if (shown != want) {
                std::printf("at %d,%d of the sheet the pane shows %06x, the PNG has %06x\n", sx, sy, shown, want);
                status = 1;
                break;
            }
        }
    if (status == 0)
        std::printf("equal %d\n", rows);
    return status;
}

// The screen round the pointer against the PNG drawn zoom times its size with pixel (sx, sy)
// under the pointer: some phase of the zoomed pixels within one shown pixel must match the
// whole block.
int CheckAnchor(const char* png, int zoom, int sx, int sy)
{
    std::vector<uint32_t> expected;
    int width = 0, height = 0;
    if (!ReadPng(png, expected, width, height) || zoom < 1)
        return 1;
    POINT pointer{};
    ::GetCursorPos(&pointer);
    constexpr int Reach = 12;
    HDC screen = ::GetDC(nullptr);
    std::vector<uint32_t> block;
    for (int dy = -Reach; dy <= Reach; ++dy)
        for (int dx = -Reach; dx <= Reach; ++dx) {
            const COLORREF c = ::GetPixel(screen, pointer.x + dx, pointer.y + dy);
            block.push_back(uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c));
        }
    ::ReleaseDC(nullptr, screen);
    const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    for (int oy = 0; oy < zoom; ++oy)
        for (int ox = 0; ox < zoom; ++ox) {
            bool same = true;
            for (int dy = -Reach; dy <= Reach && same; ++dy)
                for (int dx = -Reach; dx <= Reach && same; ++dx) {
                    const int x = sx + floorDiv(dx + ox, zoom), y = sy + floorDiv(dy + oy, zoom);
                    if (x < 0 || y < 0 || x >= width || y >= height)
                        continue;
                    same = block[static_cast<size_t>(dy + Reach) * (2 * Reach + 1) + (dx + Reach)] ==
                           expected[static_cast<size_t>(y) * width + x];
                }
            if (same) {
                std::printf("anchored\n");
                return 0;
            }
        }
    std::printf("the sheet pixel %d,%d is not under the pointer at zoom %d\n", sx, sy, zoom);
    return 1;
}

HWND Pane(HWND window)
{
    return ::FindWindowExW(window, nullptr, L"TFrame32", nullptr);
}

// The parts of the viewer's status bar, read through memory of the viewer's own (a status
// bar's texts and rectangles do not cross processes by themselves).
int StatusParts(HWND window)
{
    HWND bar = ::FindWindowExW(window, nullptr, L"msctls_statusbar32", nullptr);
    DWORD process = 0;
    ::GetWindowThreadProcessId(bar, &process);
    HANDLE viewer = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process);
    if (!bar || !viewer)
        return 1;
    constexpr size_t Room = 4096;
    void* remote = ::VirtualAllocEx(viewer, nullptr, Room, MEM_COMMIT, PAGE_READWRITE);
    const int count = static_cast<int>(::SendMessageW(bar, SB_GETPARTS, 0, 0));
    std::vector<std::wstring> texts;
    std::vector<RECT> rects;
    for (int i = 0; i < count; ++i) {
        wchar_t text[Room / sizeof(wchar_t)] = L"";
        RECT rect{};
        SIZE_T done = 0;
        ::SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote));
        ::ReadProcessMemory(viewer, remote, text, sizeof text - sizeof(wchar_t), &done);
        ::SendMessageW(bar, SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(remote));
        ::ReadProcessMemory(viewer, remote, &rect, sizeof rect, &done);
        texts.emplace_back(text);
        rects.push_back(rect);
    }
    ::VirtualFreeEx(viewer, remote, 0, MEM_RELEASE);
    ::CloseHandle(viewer);
    if (count == 0)
        return 1;
    // The first part's text in the system's status font, against the part's inner width.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = ::CreateFontIndirectW(&metrics.lfStatusFont);
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, texts[0].c_str(), static_cast<int>(texts[0].size()), &size);
    ::SelectObject(dc, previous);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(font);
    const int room = static_cast<int>(rects[0].right - rects[0].left) - 4; // the part's borders
    if (size.cx <= room)
        std::printf("fits\n");
    else
        std::printf("cut: the text takes %ld, the part has %d\n", size.cx, room);
    for (const std::wstring& text : texts)
        PrintUtf8(text);
    return 0;
}

// The visible top-level windows of the viewer's process that match, found as another program
// finds them: its message boxes and dialogs.
std::vector<HWND> ViewerWindowsWhere(HWND window, bool (*match)(HWND))
{
    struct TFind {
        DWORD Process = 0;
        bool (*Match)(HWND);
        std::vector<HWND> Found;
    } find{0, match, {}};
    ::GetWindowThreadProcessId(window, &find.Process);
    ::EnumWindows(
        [](HWND candidate, LPARAM data) -> BOOL {
            auto& find = *reinterpret_cast<TFind*>(data);
            DWORD process = 0;
            ::GetWindowThreadProcessId(candidate, &process);
            if (process == find.Process && ::IsWindowVisible(candidate) && find.Match(candidate))
                find.Found.push_back(candidate);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.Found;
}

// A dialog's window class: message boxes, the file dialogs, Go to Tile.
bool IsDialog(HWND candidate)
{
    wchar_t name[16];
    return ::GetClassNameW(candidate, name, 16) && std::wcscmp(name, L"#32770") == 0;
}

// The text of a message box of the viewer's process, which is then closed with OK.
int CloseBox(HWND window)
{
    const std::vector<HWND> boxes = ViewerWindowsWhere(window, IsDialog);
    if (boxes.empty())
        return 1;
    HWND box = boxes.front();
    wchar_t text[1024] = L"";
    ::SendMessageW(::GetDlgItem(box, 0xFFFF), WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    PrintUtf8(text);
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
}

// ---- Files and the hand-off ----------------------------------------------------------------
//   winfiles-boxes              the number of message boxes of the viewer up at once
//   winfiles-ticket             the hand-off ticket the next record will get (how many went before)
//   winfiles-state              "iconic" or "normal", then "front" when the viewer's window
//                               is the foreground window, else "behind"
//   winfiles-pipe NAME          serves the named pipe \\.\pipe\NAME, hands its name to the
//                               viewer, waits for the viewer's box (30 s at most) and prints
//                               "connected" or "not connected", then the box's text (closed)
//   winfiles-flood N PATH       hands PATH to the viewer N times as fast as it takes them
//                               (1 s at most each)
//   winfiles-standin FILE       stands in for a viewer that does not answer: owns the mutex and
//                               a window of the viewer's class and title whose messages it
//                               never reads, prints "ready", and ends once FILE exists (60 s
//                               at most)
//   winfiles-start              "shown" or "hidden": the start pane; then its files' texts
//   winfiles-start-click N      clicks the start pane's file N (1 the newest)

HWND ViewerWindow()
{
    return ::FindWindowW(L"TForm58", L"Tarnix TileSet Viewer");
}

std::wstring WideOf(const char* text)
{
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    wide.resize(wide.empty() ? 0 : wide.size() - 1);
    return wide;
}

bool HandOver(HWND window, const std::wstring& path, UINT waitMs)
{
    COPYDATASTRUCT record{0, static_cast<DWORD>(path.size() * sizeof(wchar_t)), const_cast<wchar_t*>(path.data())};
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), SMTO_NORMAL, waitMs,
                                 &result) != 0;
}

int BoxCount(HWND window)
{
    return static_cast<int>(ViewerWindowsWhere(window, IsDialog).size());
}

int WinfilesCommand(const std::string& command, int argc, char** argv)
{
    if (command == "winfiles-standin" && argc > 2) {
        HANDLE mutex = ::CreateMutexW(nullptr, TRUE, L"TarnixTileSetViewver");
        WNDCLASSW type{};
        type.lpfnWndProc = ::DefWindowProcW;
        type.hInstance = ::GetModuleHandleW(nullptr);
        type.lpszClassName = L"TForm58";
        ::RegisterClassW(&type);
        HWND window = ::CreateWindowW(L"TForm58", L"Tarnix TileSet Viewer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                      nullptr, type.hInstance, nullptr);
        if (!mutex || !window)
            return 1;
        std::printf("ready\n");
        std::fflush(stdout);
        const std::wstring stop = WideOf(argv[2]);
        for (int i = 0; i < 1200 && ::GetFileAttributesW(stop.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
            ::Sleep(50);
        ::DestroyWindow(window);
        ::CloseHandle(mutex);
        return 0;
    }
    HWND window = ViewerWindow();
    if (!window)
        return 1;
    if (command == "winfiles-boxes") {
        std::printf("%d\n", BoxCount(window));
    } else if (command == "winfiles-ticket") {
        DWORD_PTR next = 0;
        ::SendMessageTimeoutW(window, ::RegisterWindowMessageW(L"TarnixTileSetViewer.HandOffDone"), 0, 0, SMTO_NORMAL,
                              30000, &next);
        std::printf("%lu\n", static_cast<unsigned long>(next));
    } else if (command == "winfiles-state") {
        std::printf("%s %s\n", ::IsIconic(window) ? "iconic" : "normal",
                    ::GetForegroundWindow() == window ? "front" : "behind");
    } else if (command == "winfiles-pipe" && argc > 2) {
        const std::wstring name = L"\\\\.\\pipe\\" + WideOf(argv[2]);
        HANDLE pipe = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1, 4096,
                                         4096, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE)
            return 1;
        OVERLAPPED waiting{};
        waiting.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        bool connected = ::ConnectNamedPipe(pipe, &waiting) != 0 || ::GetLastError() == ERROR_PIPE_CONNECTED;
        HandOver(window, name, 1000);
        for (int i = 0; i < 300 && BoxCount(window) == 0; ++i)
            ::Sleep(100);
        DWORD done = 0;
        connected = connected || ::GetOverlappedResult(pipe, &waiting, &done, FALSE) != 0;
        std::printf("%s\n", connected ? "connected" : "not connected");
        std::fflush(stdout);
        CloseBox(window);
        ::CancelIo(pipe);
        ::CloseHandle(pipe);
    } else if (command == "winfiles-start" || command == "winfiles-start-click") {
        HWND pane = ::FindWindowExW(window, nullptr, L"TFrame32", nullptr);
        HWND start = ::FindWindowExW(pane, nullptr, L"TStartPane", nullptr);
        if (!start)
            return 1;
        const int chosen = command == "winfiles-start" ? 0 : (argc > 2 ? std::atoi(argv[2]) : 1);
        if (chosen == 0)
            std::printf("%s\n", ::IsWindowVisible(start) ? "shown" : "hidden");
        int place = 0;
        for (HWND button = ::FindWindowExW(start, nullptr, L"Button", nullptr); button;
             button = ::FindWindowExW(start, button, L"Button", nullptr)) {
            ++place;
            if (chosen == 0) {
                wchar_t text[1024] = L"";
                ::SendMessageW(button, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
                PrintUtf8(text);
            } else if (place == chosen) {
                ::PostMessageW(button, BM_CLICK, 0, 0);
            }
        }
    } else if (command == "winfiles-flood" && argc > 3) {
        const std::wstring path = WideOf(argv[3]);
        for (int i = 0; i < std::atoi(argv[2]); ++i)
            HandOver(window, path, 1000);
    } else {
        return 2;
    }
    return 0;
}

// ---- The palette, Copy and Export ---------------------------------------------------------

// A palette PNG's indices and palette, as stored; false for any other PNG.
bool ReadIndexed(const char* path, std::vector<uint8_t>& indices, std::vector<uint32_t>& palette, int& width,
                 int& height)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8 &&
            png_get_PLTE(png, info, &colours, &count)) {
            width = static_cast<int>(png_get_image_width(png, info));
            height = static_cast<int>(png_get_image_height(png, info));
            palette.assign(256, 0);
            for (int i = 0; i < count; ++i)
                palette[static_cast<size_t>(i)] = uint32_t(colours[i].red) << 16 | uint32_t(colours[i].green) << 8 | colours[i].blue;
            indices.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
            for (int y = 0; y < height; ++y)
                png_read_row(png, indices.data() + static_cast<size_t>(y) * width, nullptr);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return ok;
}

uint32_t Dimmed(uint32_t c)
{
    return (c >> 2 & 0x3F3F3Fu) + 0x202020u;
}

std::string Grouped(uint64_t n)
{
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), 1, ',');
    return digits;
}

std::wstring TextOf(HWND control)
{
    wchar_t text[1024] = L"";
    ::SendMessageW(control, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
    return text;
}

// A procedure of windows_viewer_hook.dll (beside the probe), loaded into module; null
// without it.
HOOKPROC HookProcedure(const char* name, HMODULE& module)
{
    wchar_t path[MAX_PATH] = L"";
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring dll(path);
    dll = dll.substr(0, dll.find_last_of(L"\\/") + 1) + L"windows_viewer_hook.dll";
    module = ::LoadLibraryW(dll.c_str());
    return module ? reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

// A menu item's state as the viewer's own thread reads it, through windows_viewer_hook.dll
// (beside the probe) hooked onto that thread; -1 when it gives no answer.
class TMenuReader {
public:
    explicit TMenuReader(HWND window) : FWindow(window)
    {
        HMODULE module = nullptr;
        HOOKPROC proc = HookProcedure("ProbeGetMessage", module);
        FMap = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2 * sizeof(LONG), L"TnxProbeMenuState");
        FAnswer = FMap ? static_cast<volatile LONG*>(::MapViewOfFile(FMap, FILE_MAP_WRITE, 0, 0, 2 * sizeof(LONG))) : nullptr;
        if (proc)
            FHook = ::SetWindowsHookExW(WH_GETMESSAGE, proc, module, ::GetWindowThreadProcessId(window, nullptr));
    }
    ~TMenuReader()
    {
        if (FHook)
            ::UnhookWindowsHookEx(FHook);
        if (FAnswer)
            ::UnmapViewOfFile(const_cast<LONG*>(FAnswer));
        if (FMap)
            ::CloseHandle(FMap);
    }
    LONG State(UINT id)
    {
        if (!FHook || !FAnswer)
            return -1;
        ::InterlockedExchange(const_cast<LONG*>(&FAnswer[1]), 0);
        ::PostMessageW(FWindow, ::RegisterWindowMessageW(L"TnxProbeMenuState"), id, 0);
        for (int tries = 0; tries < 100 && FAnswer[1] == 0; ++tries)
            ::Sleep(50);
        return FAnswer[1] ? FAnswer[0] : -1;
    }

private:
    HWND FWindow;
    HHOOK FHook = nullptr;
    HANDLE FMap = nullptr;
    volatile LONG* FAnswer = nullptr;
};

int PaletteMenu(HWND window, int count, char** ids)
{
    TMenuReader menu(window);
    std::string out;
    for (int i = 0; i < count; ++i) {
        const LONG state = menu.State(static_cast<UINT>(std::atoi(ids[i])));
        if (state == -1)
            out += "missing";
        else
            out += state & (MF_GRAYED | MF_DISABLED) ? "grey" : "on";
        if (state != -1 && (state & MF_CHECKED))
            out += "+checked";
        out += i + 1 < count ? " " : "";
    }
    std::printf("%s\n", out.c_str());
    return 0;
}

// The viewer's Save dialog: the name it suggests, then PATH typed in its place and saved.
int PaletteSave(HWND window, const char* path)
{
    HWND dialog = nullptr;
    for (int tries = 0; tries < 300 && !dialog; ++tries) {
        const std::vector<HWND> found = ViewerWindowsWhere(window, [](HWND candidate) {
            return IsDialog(candidate) && (::GetDlgItem(candidate, cmb13) || ::GetDlgItem(candidate, edt1));
        });
        dialog = found.empty() ? nullptr : found.front();
        if (!dialog)
            ::Sleep(100);
    }
    if (!dialog) {
        std::printf("no Save dialog\n");
        return 1;
    }
    HWND name = ::GetDlgItem(dialog, cmb13);
    if (!name)
        name = ::GetDlgItem(dialog, edt1);
    PrintUtf8(TextOf(name));
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), size);
    ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
    return 0;
}

int PaletteClipboard(const char* out, const char* reference, int left, int top)
{
    std::vector<uint32_t> expected;
    int width = 0, height = 0;
    if (!ReadPng(reference, expected, width, height)) {
        std::printf("cannot read %s\n", reference);
        return 1;
    }
    if (!::OpenClipboard(nullptr)) {
        std::printf("the clipboard cannot be opened\n");
        return 1;
    }
    int status = 0;
    HANDLE png = ::GetClipboardData(::RegisterClipboardFormatW(L"PNG"));
    if (png) {
        FILE* file = std::fopen(out, "wb");
        std::fwrite(::GlobalLock(png), 1, ::GlobalSize(png), file);
        ::GlobalUnlock(png);
        std::fclose(file);
    } else {
        std::printf("no PNG on the clipboard\n");
        status = 1;
    }
    HANDLE dib = ::GetClipboardData(CF_DIB);
    if (!dib) {
        std::printf("no bitmap on the clipboard\n");
        ::CloseClipboard();
        return 1;
    }
    const auto* header = static_cast<const BITMAPINFOHEADER*>(::GlobalLock(dib));
    const int w = header->biWidth, h = std::abs(header->biHeight);
    const bool bottomUp = header->biHeight > 0;
    const auto* colours = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(header) + header->biSize);
    const int used = header->biBitCount <= 8 ? (header->biClrUsed ? static_cast<int>(header->biClrUsed) : 1 << header->biBitCount) : 0;
    const auto* bits = reinterpret_cast<const uint8_t*>(colours + used);
    const size_t stride = (static_cast<size_t>(w) * header->biBitCount + 31) / 32 * 4;
    if ((left < 0 ? w != width || h != height : left + w > width || top + h > height) || header->biCompression != BI_RGB ||
        (header->biBitCount != 8 && header->biBitCount != 24 && header->biBitCount != 32)) {
        std::printf("the bitmap is %dx%d at %d bits, the PNG %dx%d\n", w, h, header->biBitCount, width, height);
        status = 1;
    }
    for (int y = 0; y < h && status == 0; ++y) {
        const uint8_t* row = bits + stride * static_cast<size_t>(bottomUp ? h - 1 - y : y);
        for (int x = 0; x < w; ++x) {
            uint32_t shown;
            if (header->biBitCount == 8) {
                const RGBQUAD c = colours[row[x]];
                shown = uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue;
            } else {
                const uint8_t* p = row + x * (header->biBitCount / 8);
                shown = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            }
            const uint32_t want = expected[static_cast<size_t>(std::max(top, 0) + y) * width + std::max(left, 0) + x];
            if (shown != want) {
                std::printf("at %d,%d the bitmap has %06x, the PNG %06x\n", x, y, shown, want);
                status = 1;
                break;
            }
        }
    }
    ::GlobalUnlock(dib);
    ::CloseClipboard();
    if (status == 0)
        std::printf("dib equal %dx%d\n", w, h);
    return status;
}

int PaletteRegion(const char* path, const char* reference, int left, int top)
{
    std::vector<uint8_t> indices;
    std::vector<uint32_t> palette, expected;
    int width = 0, height = 0, rw = 0, rh = 0;
    if (!ReadIndexed(path, indices, palette, width, height)) {
        std::printf("%s is not an 8-bit palette PNG\n", path);
        return 1;
    }
    if (!ReadPng(reference, expected, rw, rh) || left + width > rw || top + height > rh) {
        std::printf("%s does not hold %dx%d at %d,%d\n", reference, width, height, left, top);
        return 1;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (palette[indices[static_cast<size_t>(y) * width + x]] != expected[static_cast<size_t>(top + y) * rw + left + x]) {
                std::printf("at %d,%d of %s the colour differs\n", x, y, path);
                return 1;
            }
    std::printf("region equal %dx%d\n", width, height);
    return 0;
}

// What is on top at a screen point, for a failure's message: a box or dialog left over covers
// what a check reads.
void DescribeWindowAt(POINT at)
{
    HWND top = ::GetAncestor(::WindowFromPoint(at), GA_ROOT);
    wchar_t name[128] = L"";
    if (top)
        ::GetClassNameW(top, name, 128);
    std::printf("on top at %ld,%ld: class ", at.x, at.y);
    PrintUtf8(name);
    std::printf("title ");
    PrintUtf8(TextOf(top));
}

HWND PalettePanelOf(HWND window)
{
    DWORD viewer = 0;
    ::GetWindowThreadProcessId(window, &viewer);
    for (HWND panel = ::FindWindowW(L"TPalettePanel", nullptr); panel;
         panel = ::FindWindowExW(nullptr, panel, L"TPalettePanel", nullptr)) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(panel, &process);
        if (process == viewer)
            return panel;
    }
    return nullptr;
}

// Swatch i's middle in the panel's client area: from a margin of 4, 16 pixels a swatch at 96
// pixels per inch, or more as the panel grows (square, the text line of 20 below them).
int SwatchSide(HWND panel)
{
    const int dpi = static_cast<int>(::GetDpiForWindow(panel) ? ::GetDpiForWindow(panel) : 96);
    RECT client{};
    ::GetClientRect(panel, &client);
    const int room = std::min<int>(client.right, client.bottom - ::MulDiv(20, dpi, 96));
    return std::max(::MulDiv(16, dpi, 96), (room - 2 * ::MulDiv(4, dpi, 96) - 1) / 16);
}

POINT SwatchMiddle(HWND panel, int i)
{
    const int dpi = static_cast<int>(::GetDpiForWindow(panel) ? ::GetDpiForWindow(panel) : 96);
    const int margin = ::MulDiv(4, dpi, 96), side = SwatchSide(panel);
    // Inside the grid line at its top-left, side - 1 pixels of colour.
    return POINT{margin + i % 16 * side + 1 + (side - 1) / 2, margin + i / 16 * side + 1 + (side - 1) / 2};
}

int PalettePanel(HWND window, const char* reference, int index)
{
    std::vector<uint8_t> indices;
    std::vector<uint32_t> palette;
    int width = 0, height = 0;
    if (!ReadIndexed(reference, indices, palette, width, height))
        return 1;
    HWND panel = PalettePanelOf(window);
    if (!panel || !::IsWindowVisible(panel)) {
        std::printf("no palette panel shown\n");
        return 1;
    }
    HDC screen = ::GetDC(nullptr);
    int status = 0;
    for (int i = 0; i < 256 && status == 0; ++i) {
        POINT at = SwatchMiddle(panel, i);
        const int offCross = SwatchSide(panel) / 2 - 3; // near a corner: off a cross that marks an unused colour
        at.x -= offCross;
        at.y -= offCross;
        ::ClientToScreen(panel, &at);
        const COLORREF c = ::GetPixel(screen, at.x, at.y);
        const uint32_t shown = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
        if (shown != palette[static_cast<size_t>(i)]) {
            std::printf("swatch %d shows %06x, the palette has %06x\n", i, shown, palette[static_cast<size_t>(i)]);
            DescribeWindowAt(at);
            status = 1;
        }
    }
    ::ReleaseDC(nullptr, screen);
    uint64_t pixels = 0;
    for (uint8_t i : indices)
        pixels += i == index;
    std::printf("%s\n", pixels == 0 ? "not used" : (Grouped(pixels) + (pixels == 1 ? " pixel" : " pixels")).c_str());
    PrintUtf8(TextOf(::FindWindowExW(panel, nullptr, L"STATIC", nullptr)));
    return status;
}

// Whether exactly the colours tile's pixels use (in the palette PNG REF) carry the mark: a
// white middle in a black square.
int PaletteMarks(HWND window, const char* reference, int tile)
{
    std::vector<uint8_t> indices;
    std::vector<uint32_t> palette;
    int width = 0, height = 0;
    if (!ReadIndexed(reference, indices, palette, width, height) || (tile / 10 + 1) * 32 > height)
        return 1;
    bool used[256] = {};
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            used[indices[static_cast<size_t>(tile / 10 * 32 + y) * width + tile % 10 * 32 + x]] = true;
    HWND panel = PalettePanelOf(window);
    if (!panel)
        return 1;
    HDC screen = ::GetDC(nullptr);
    int status = 0, marked = 0;
    for (int i = 0; i < 256 && status == 0; ++i) {
        POINT at = SwatchMiddle(panel, i);
        ::ClientToScreen(panel, &at);
        const bool mark = ::GetPixel(screen, at.x, at.y) == RGB(255, 255, 255) &&
                          ::GetPixel(screen, at.x + 2, at.y) == RGB(0, 0, 0);
        marked += mark;
        if (mark != used[i]) {
            std::printf("swatch %d is %s, but tile %d %s it\n", i, mark ? "marked" : "not marked", tile,
                        used[i] ? "uses" : "does not use");
            status = 1;
        }
    }
    ::ReleaseDC(nullptr, screen);
    if (status == 0)
        std::printf("marked %d\n", marked);
    return status;
}

int PaletteHighlight(HWND window, const char* reference, int index)
{
    std::vector<uint8_t> indices;
    std::vector<uint32_t> palette;
    int width = 0, height = 0;
    if (!ReadIndexed(reference, indices, palette, width, height))
        return 1;
    HWND frame = Pane(window);
    RECT client{}, outer{};
    ::GetClientRect(frame, &client);
    ::GetWindowRect(frame, &outer);
    const int left = (outer.right - outer.left) / 2 - width / 2;
    POINT origin{0, 0};
    ::ClientToScreen(frame, &origin);
    HDC screen = ::GetDC(nullptr);
    int status = 0, bright = 0;
    // Every third pixel of what the pane shows, in each direction.
    for (int y = 0; y < std::min<int>(client.bottom, height) && status == 0; y += 3)
        for (int x = std::max(left, 0); x < std::min<int>(client.right, left + width); x += 3) {
            const uint8_t i = indices[static_cast<size_t>(y) * width + (x - left)];
            const uint32_t colour = palette[i];
            const uint32_t want = i == index ? colour : Dimmed(colour);
            const COLORREF c = ::GetPixel(screen, origin.x + x, origin.y + y);
            const uint32_t shown = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
            bright += i == index;
            if (shown != want) {
                std::printf("at %d,%d of the sheet the pane shows %06x, not %06x\n", x - left, y, shown, want);
                status = 1;
                break;
            }
        }
    ::ReleaseDC(nullptr, screen);
    if (status == 0)
        std::printf("highlighted %d\n", bright);
    return status;
}

// ---- The view's checks ----------------------------------------------------------------------

// The pane's client area as shown on the screen, 0x00RRGGBB.
std::vector<uint32_t> PanePixels(HWND pane, int& w, int& h)
{
    RECT client{};
    ::GetClientRect(pane, &client);
    w = client.right;
    h = client.bottom;
    POINT origin{0, 0};
    ::ClientToScreen(pane, &origin);
    HDC source = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP shot = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = ::SelectObject(memory, shot);
    ::BitBlt(memory, 0, 0, w, h, source, origin.x, origin.y, SRCCOPY);
    ::GdiFlush();
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + w * h);
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    ::SelectObject(memory, previous);
    ::DeleteObject(shot);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, source);
    return pixels;
}

int CompareReduced(HWND window, const char* png, int divisor)
{
    std::vector<uint32_t> sheet;
    int width = 0, height = 0;
    if (!ReadPng(png, sheet, width, height) || divisor < 1)
        return 1;
    HWND pane = Pane(window);
    RECT outer{};
    ::GetWindowRect(pane, &outer);
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = PanePixels(pane, w, h);
    const int shownWidth = (width + divisor - 1) / divisor, shownHeight = (height + divisor - 1) / divisor;
    const int left = (outer.right - outer.left) / 2 - shownWidth / 2;
    int rows = 0;
    for (int y = 0; y < std::min(h, shownHeight); ++y, ++rows)
        for (int x = std::max(left, 0); x < std::min(w, left + shownWidth); ++x) {
            const int bx = (x - left) * divisor, by = y * divisor;
            uint32_t sum[3] = {0, 0, 0}, n = 0;
            for (int sy = by; sy < std::min(height, by + divisor); ++sy)
                for (int sx = bx; sx < std::min(width, bx + divisor); ++sx, ++n)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += sheet[static_cast<size_t>(sy) * width + sx] >> (8 * c) & 0xFF;
            uint32_t want = 0;
            for (int c = 0; c < 3; ++c)
                want |= (sum[c] + n / 2) / n << (8 * c);
            const uint32_t got = shown[static_cast<size_t>(y) * w + x];
            if (got != want) {
                std::printf("at %d,%d of the pane (block %d,%d) the pane shows %06x, the average is %06x\n", x, y,
                            bx / divisor, by / divisor, got, want);
                return 1;
            }
        }
    std::printf("equal %d\n", rows);
    return 0;
}

// The grid line the painter draws over colour c: half of it, lightened over a dark colour.
uint32_t GridLineOver(uint32_t c)
{
    const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF, half = c >> 1 & 0x7F7F7F;
    return 2 * r + 5 * g + b >= 1024 ? half : half + 0x808080;
}

// A colour under a tile number's box: a third of it.
uint32_t NumberShade(uint32_t c)
{
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k)
        out |= ((c >> (8 * k) & 0xFF) * 85 + 127) / 255 << (8 * k);
    return out;
}

// A pixel of tile at inX, inY from its corner, against the number box drawn there (it reaches
// no further than 40 × 24): Other outside it or where the box cannot explain got; Wrong (told)
// when the box's corner is not the shade; Fits for the colour, its shade or the white text,
// each tile whose box showed white text recorded in whiteIn.
enum class TBoxPixel { Other, Wrong, Fits };
TBoxPixel NumberBoxPixel(int tile, int inX, int inY, uint32_t got, uint32_t want, std::vector<int>& whiteIn)
{
    if (inX < 1 || inY < 1 || inX >= 1 + 40 || inY >= 1 + 24)
        return TBoxPixel::Other;
    if (inX == 1 && inY == 1 && got != NumberShade(want)) {
        std::printf("tile %d's number box at its corner is %06x, not %06x\n", tile, got, NumberShade(want));
        return TBoxPixel::Wrong;
    }
    if (got == 0xFFFFFF && (whiteIn.empty() || whiteIn.back() != tile))
        whiteIn.push_back(tile);
    return got == want || got == NumberShade(want) || got == 0xFFFFFF ? TBoxPixel::Fits : TBoxPixel::Other;
}

// The view at a whole factor with what lies over the sheet: grid lines (half the colour,
// toward black on a light pixel, toward white on a dark one), each tile's number on a box of
// black at 170/255 at its top-left corner (white text), and the selection's frame.
int CompareView(HWND window, int argc, char** argv)
{
    std::vector<uint32_t> sheet;
    int width = 0, height = 0;
    if (argc < 6 || !ReadPng(argv[2], sheet, width, height))
        return 2;
    const int zoom = std::atoi(argv[3]), top = std::atoi(argv[5]);
    RECT outer{};
    ::GetWindowRect(Pane(window), &outer);
    // "c": centred in the pane, as a sheet narrower than the pane is.
    const int left = std::strcmp(argv[4], "c") == 0 ? (outer.right - outer.left) / 2 - width * zoom / 2 : std::atoi(argv[4]);
    bool grid = false, numbers = false;
    int tile = -1, anchor = -1;
    for (int i = 6; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "grid")
            grid = true;
        else if (word == "numbers")
            numbers = true;
        else if (word == "select" && i + 2 < argc) {
            tile = std::atoi(argv[i + 1]);
            anchor = std::atoi(argv[i + 2]);
            i += 2;
        }
    }
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = PanePixels(Pane(window), w, h);
    const int side = 32 * zoom, right = width * zoom - 1, bottom = height * zoom - 1;
    const auto gridLine = GridLineOver;
    // The selection's rectangle in image pixels.
    RECT selected{0, 0, 0, 0};
    if (tile >= 0) {
        const int t[2] = {tile, anchor};
        selected = {std::min(t[0] % 10, t[1] % 10) * side, std::min(t[0] / 10, t[1] / 10) * side,
                    (std::max(t[0] % 10, t[1] % 10) + 1) * side, (std::max(t[0] / 10, t[1] / 10) + 1) * side};
    }
    const auto onOutline = [](const RECT& r, int x, int y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom &&
               (x == r.left || x == r.right - 1 || y == r.top || y == r.bottom - 1);
    };
    std::vector<int> whiteIn; // the tiles whose number box showed white text
    int rows = 0;
    for (int y = 0; y < std::min(h, height * zoom - top); ++y, ++rows)
        for (int x = std::max(left, 0); x < std::min(w, left + width * zoom); ++x) {
            const int ix = x - left, iy = y + top;
            const uint32_t got = shown[static_cast<size_t>(y) * w + x];
            if (tile >= 0) {
                const int ring[4][2] = {{-2, 0x000000}, {-1, 0xFFFFFF}, {0, 0xFFFFFF}, {1, 0x000000}};
                bool onRing = false;
                for (const auto& [inset, colour] : ring) {
                    const RECT r{selected.left + inset, selected.top + inset, selected.right - inset,
                                 selected.bottom - inset};
                    if (onOutline(r, ix, iy)) {
                        onRing = true;
                        if (got != static_cast<uint32_t>(colour)) {
                            std::printf("the selection's frame at %d,%d of the image is %06x, not %06x\n", ix, iy, got,
                                        colour);
                            return 1;
                        }
                    }
                }
                if (onRing)
                    continue;
            }
            uint32_t want = sheet[static_cast<size_t>(iy / zoom) * width + ix / zoom];
            if (grid && (ix % side == 0 || iy % side == 0 || ix == right || iy == bottom))
                want = gridLine(want);
            const int inX = ix % side, inY = iy % side;
            if (numbers) {
                const TBoxPixel box = NumberBoxPixel(iy / side * 10 + ix / side, inX, inY, got, want, whiteIn);
                if (box == TBoxPixel::Wrong)
                    return 1;
                if (box == TBoxPixel::Fits)
                    continue;
            }
            if (got != want) {
                std::printf("at %d,%d of the image the pane shows %06x, not %06x\n", ix, iy, got, want);
                return 1;
            }
        }
    if (numbers) {
        // Every tile whose box lies whole in the pane shows white text in it.
        for (int number = 0; number < height / 32 * 10; ++number) {
            const int bx = left + number % 10 * side, by = number / 10 * side - top;
            if (bx < 0 || by < 0 || bx + side > w || by + side > h)
                continue;
            if (std::find(whiteIn.begin(), whiteIn.end(), number) == whiteIn.end()) {
                std::printf("tile %d shows no number\n", number);
                return 1;
            }
        }
    }
    std::printf("equal %d\n", rows);
    return 0;
}

// ---- The columns' checks --------------------------------------------------------------------

constexpr int Side = 32;

// The tiles of a sheet of ten a row laid out columns to a row, in tile order: full rows, then
// a last partial row, black past the tiles.
std::vector<uint32_t> LaidOut(const std::vector<uint32_t>& sheet, int width, int height, int columns, int& outWidth,
                              int& outHeight)
{
    const int tiles = height / Side * (width / Side);
    outWidth = columns * Side;
    outHeight = (tiles + columns - 1) / columns * Side;
    std::vector<uint32_t> out(static_cast<size_t>(outWidth) * outHeight, 0);
    for (int t = 0; t < tiles; ++t)
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x)
                out[static_cast<size_t>(t / columns * Side + y) * outWidth + t % columns * Side + x] =
                    sheet[static_cast<size_t>(t / 10 * Side + y) * width + t % 10 * Side + x];
    return out;
}

// The columns of tiles shown side pixels wide that the pane's client area holds.
int ColumnsIn(HWND pane, int side, int tiles)
{
    RECT client{};
    ::GetClientRect(pane, &client);
    return std::clamp(static_cast<int>(client.right) / side, 1, std::max(tiles, 1));
}

int CompareColumns(HWND window, int argc, char** argv)
{
    const char* png = argv[2];
    const char* levelText = argv[3];
    std::vector<uint32_t> sheet;
    int width = 0, height = 0;
    if (!ReadPng(png, sheet, width, height)) {
        std::printf("cannot read %s\n", png);
        return 2;
    }
    bool grid = false, numbers = false, end = false;
    int below = -1, highlight = -1;
    std::vector<uint32_t> indexSheet; // the palette PNG's indices, as the RGB sheet's pixels are
    for (int i = 4; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "highlight" && i + 2 < argc) {
            std::vector<uint8_t> indices;
            std::vector<uint32_t> palette;
            int iw = 0, ih = 0;
            if (!ReadIndexed(argv[i + 1], indices, palette, iw, ih) || iw != width || ih != height) {
                std::printf("cannot read %s as the sheet's palette PNG\n", argv[i + 1]);
                return 2;
            }
            indexSheet.assign(indices.begin(), indices.end());
            highlight = std::atoi(argv[i + 2]);
            i += 2;
            continue;
        }
        grid = grid || word == "grid";
        numbers = numbers || word == "numbers";
        end = end || word == "end";
        if (word.rfind("below:", 0) == 0)
            below = std::atoi(argv[i] + 6);
    }
    const bool reduced = levelText[0] == '/';
    const int n = std::max(1, std::atoi(reduced ? levelText + 1 : levelText));
    const int tiles = height / Side * (width / Side);
    const int side = reduced ? Side / n : Side * n;
    HWND pane = Pane(window);
    const int columns = ColumnsIn(pane, side, tiles);
    int lw = 0, lh = 0;
    const std::vector<uint32_t> layout = LaidOut(sheet, width, height, columns, lw, lh);
    const std::vector<uint32_t> layoutIndices =
        highlight >= 0 ? LaidOut(indexSheet, width, height, columns, lw, lh) : std::vector<uint32_t>();
    const int shownWidth = reduced ? (lw + n - 1) / n : lw * n, shownHeight = reduced ? (lh + n - 1) / n : lh * n;
    int w = 0, h = 0;
    const std::vector<uint32_t> shown = PanePixels(pane, w, h);
    const int left = std::max(0, (w - shownWidth) / 2);
    int top = end ? std::max(0, shownHeight - h) : 0;
    if (below >= 0)
        top = std::clamp((below / columns + 1) * side + 2 - h, 0, std::max(0, shownHeight - h));
    // The full rows of the layout and its last partial row (the band), in shown pixels.
    const int areaBottom = tiles / columns * side - 1, bandRight = tiles % columns * side - 1;
    const auto gridLine = GridLineOver;
    std::vector<int> whiteIn; // the tiles whose number box showed white text
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int ix = x - left, iy = y + top;
            uint32_t want = 0;
            const bool inBand = iy > areaBottom;
            const int right = inBand ? bandRight : shownWidth - 1;
            if (ix >= 0 && ix <= right && iy < shownHeight) {
                if (!reduced) {
                    const size_t at = static_cast<size_t>(iy / n) * lw + ix / n;
                    want = layout[at];
                    if (highlight >= 0 && layoutIndices[at] != static_cast<uint32_t>(highlight))
                        want = Dimmed(want);
                    // Along every tile's top and left edge, the far edges of the full rows and
                    // of the band; the full rows' bottom edge where no band lies below it.
                    const bool bottom = inBand ? iy == shownHeight - 1 : iy == areaBottom && ix > bandRight;
                    if (grid && (ix % side == 0 || iy % side == 0 || ix == right || bottom))
                        want = gridLine(want);
                    const int inX = ix % side, inY = iy % side;
                    const int tile = iy / side * columns + ix / side;
                    const uint32_t got = shown[static_cast<size_t>(y) * w + x];
                    if (numbers && tile < tiles) {
                        const TBoxPixel box = NumberBoxPixel(tile, inX, inY, got, want, whiteIn);
                        if (box == TBoxPixel::Wrong)
                            return 1;
                        if (box == TBoxPixel::Fits)
                            continue;
                    }
                } else {
                    uint32_t sum[3] = {0, 0, 0}, count = 0;
                    for (int sy = iy * n; sy < std::min(lh, iy * n + n); ++sy)
                        for (int sx = ix * n; sx < std::min(lw, ix * n + n); ++sx, ++count)
                            for (int c = 0; c < 3; ++c)
                                sum[c] += layout[static_cast<size_t>(sy) * lw + sx] >> (8 * c) & 0xFF;
                    for (int c = 0; c < 3; ++c)
                        want |= (sum[c] + count / 2) / count << (8 * c);
                }
            }
            const uint32_t got = shown[static_cast<size_t>(y) * w + x];
            if (got != want) {
                std::printf("in %d columns at %d,%d of the pane (%d,%d of the image) the pane shows %06x, not %06x\n",
                            columns, x, y, ix, iy, got, want);
                return 1;
            }
        }
    if (numbers)
        for (int tile = 0; tile < tiles; ++tile) {
            const int bx = left + tile % columns * side, by = tile / columns * side - top;
            if (bx >= 0 && by >= 0 && bx + side <= w && by + side <= h &&
                std::find(whiteIn.begin(), whiteIn.end(), tile) == whiteIn.end()) {
                std::printf("tile %d shows no number\n", tile);
                return 1;
            }
        }
    std::printf("equal %d of %d rows, %d columns\n", std::min(h, shownHeight - top), shownHeight, columns);
    return 0;
}

int WriteRectangle(const char* png, int columns, int tile, int anchor, const char* out)
{
    std::vector<uint32_t> sheet;
    int width = 0, height = 0;
    if (!ReadPng(png, sheet, width, height) || columns < 1)
        return 2;
    int lw = 0, lh = 0;
    const std::vector<uint32_t> layout = LaidOut(sheet, width, height, columns, lw, lh);
    const int left = std::min(tile % columns, anchor % columns) * Side, top = std::min(tile / columns, anchor / columns) * Side;
    const int w = (std::abs(tile % columns - anchor % columns) + 1) * Side;
    const int h = (std::abs(tile / columns - anchor / columns) + 1) * Side;
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = layout[static_cast<size_t>(top + y) * lw + left + x];
            rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, out, 0, rgb.data(), 0, nullptr) ? 0 : 1;
}

// The Go to Tile box of the viewer's process: TEXT typed, OK chosen; its prompt printed.
int GoToTileBox(HWND window, const char* typed)
{
    const std::vector<HWND> boxes = ViewerWindowsWhere(window, [](HWND candidate) {
        wchar_t title[64] = L"";
        return ::GetWindowTextW(candidate, title, 64) && std::wcscmp(title, L"Go to Tile") == 0;
    });
    if (boxes.empty())
        return 1;
    HWND box = boxes.front();
    wchar_t prompt[256] = L"";
    ::SendMessageW(::GetDlgItem(box, 100), WM_GETTEXT, 256, reinterpret_cast<LPARAM>(prompt));
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, typed, -1, nullptr, 0);
    std::wstring text(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, typed, -1, text.data(), size);
    ::SendMessageW(::GetDlgItem(box, 101), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    PrintUtf8(prompt);
    return 0;
}

// The resources of a program file, read as another program (Explorer) reads them.
int ProgramResources(const char* path)
{
    const int wideSize = ::MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    std::wstring file(static_cast<size_t>(wideSize), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path, -1, file.data(), wideSize);
    HMODULE module = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module)
        return 1;
    auto resource = [module](const wchar_t* type, int id, DWORD* size) -> const BYTE* {
        HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
        if (!found)
            return nullptr;
        *size = ::SizeofResource(module, found);
        return static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
    };
    for (int group = 1; group <= 2; ++group) {
        DWORD size = 0;
        const BYTE* directory = resource(RT_GROUP_ICON, group, &size);
        std::printf("icon %d:", group);
        if (!directory || size < 6) {
            std::printf(" none\n");
            continue;
        }
        const int count = directory[4] | directory[5] << 8;
        for (int i = 0; i < count && 6 + 14 * (i + 1) <= static_cast<int>(size); ++i)
            std::printf(" %d", directory[6 + 14 * i] ? directory[6 + 14 * i] : 256);
        // The image Windows picks for 32 pixels, made into an icon.
        const int id = ::LookupIconIdFromDirectoryEx(const_cast<BYTE*>(directory), TRUE, 32, 32, LR_DEFAULTCOLOR);
        DWORD imageSize = 0;
        const BYTE* image = id ? resource(RT_ICON, id, &imageSize) : nullptr;
        HICON icon = image ? ::CreateIconFromResourceEx(const_cast<BYTE*>(image), imageSize, TRUE, 0x00030000, 32,
                                                        32, LR_DEFAULTCOLOR)
                           : nullptr;
        ICONINFO info{};
        BITMAP bitmap{};
        if (icon && ::GetIconInfo(icon, &info) && ::GetObjectW(info.hbmColor, sizeof bitmap, &bitmap))
            std::printf(" (made %ldx%ld)", bitmap.bmWidth, bitmap.bmHeight);
        std::printf("\n");
    }
    DWORD size = 0;
    if (const BYTE* version = resource(RT_VERSION, 1, &size)) {
        std::vector<BYTE> copy(version, version + size);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        wchar_t* description = nullptr;
        if (::VerQueryValueW(copy.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed)
            std::printf("version %d.%d.%d.%d\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                        HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
        if (::VerQueryValueW(copy.data(), L"\\StringFileInfo\\040904B0\\FileDescription",
                             reinterpret_cast<void**>(&description), &length) && description)
            PrintUtf8(std::wstring(L"description ") + description);
    }
    if (const BYTE* manifest = resource(RT_MANIFEST, 1, &size))
        std::fwrite(manifest, 1, size, stdout);
    return 0;
}

// The icon of the user's .tnx type, found as Explorer finds it: the extension's ProgId, its
// DefaultIcon "file,index".
int TypeIcon()
{
    auto text = [](const std::wstring& key) {
        wchar_t value[1024] = L"";
        DWORD size = sizeof value - sizeof(wchar_t);
        ::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size);
        return std::wstring(value);
    };
    const std::wstring progId = text(L"Software\\Classes\\.tnx");
    const std::wstring location = text(L"Software\\Classes\\" + progId + L"\\DefaultIcon");
    const size_t comma = location.rfind(L',');
    if (progId.empty() || comma == std::wstring::npos)
        return 1;
    HICON icon = nullptr;
    ::ExtractIconExW(location.substr(0, comma).c_str(), std::stoi(location.substr(comma + 1)), &icon, nullptr, 1);
    std::printf(icon ? "icon\n" : "none\n");
    return 0;
}

// The window's sizes in the screen's pixels, whatever this probe's own DPI awareness.
int WindowSizes(HWND window)
{
    ::SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    RECT client{}, bar{};
    ::GetClientRect(window, &client);
    ::GetWindowRect(::FindWindowExW(window, nullptr, L"msctls_statusbar32", nullptr), &bar);
    std::printf("client %ld %ld bar %ld dpi %u\n", client.right, client.bottom, bar.bottom - bar.top,
                ::GetDpiForWindow(window));
    return 0;
}

} // namespace

// A hook of windows_viewer_hook.dll on the viewer's thread, asked through sent messages: a
// sent message reaches that thread while it waits on a file it reads.
class TCallHook {
public:
    explicit TCallHook(HWND window) : FWindow(window)
    {
        HMODULE module = nullptr;
        HOOKPROC proc = HookProcedure("ProbeCallWndProc", module);
        FMap = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TProbeCall), CallMemoryName);
        Call = FMap ? static_cast<TProbeCall*>(::MapViewOfFile(FMap, FILE_MAP_WRITE, 0, 0, sizeof(TProbeCall))) : nullptr;
        if (proc && Call)
            FHook = ::SetWindowsHookExW(WH_CALLWNDPROC, proc, module, ::GetWindowThreadProcessId(window, nullptr));
    }
    ~TCallHook()
    {
        if (FHook)
            ::UnhookWindowsHookEx(FHook);
        if (Call)
            ::UnmapViewOfFile(Call);
        if (FMap)
            ::CloseHandle(FMap);
    }
    bool Hooked() const { return FHook != nullptr; }
    // The hook's value for the question, or -1 when no answer came.
    LONG Ask(const wchar_t* question)
    {
        ::InterlockedExchange(&Call->Answered, 0);
        DWORD_PTR ignored = 0;
        ::SendMessageTimeoutW(FWindow, ::RegisterWindowMessageW(question), 0, 0, SMTO_NORMAL, 5000, &ignored);
        return Call->Answered ? Call->Value : -1;
    }
    TProbeCall* Call = nullptr;

private:
    HWND FWindow;
    HANDLE FMap = nullptr;
    HHOOK FHook = nullptr;
};

// Hands FILE over and, until its name is on the status line, asks the viewer's thread which
// cursor it has set: how many answers came while the busy cursor was up, and the cursor once
// the file is on show.
int BusyWhileReading(HWND window, const char* name)
{
    TCallHook hook(window);
    if (!hook.Hooked()) {
        std::printf("no hook\n");
        return 1;
    }
    const auto busyNow = [&hook] { return hook.Ask(AskCursorMessage); };
    // The viewer's memory, for what the open costs at its peak above what it held before.
    DWORD viewer = 0;
    ::GetWindowThreadProcessId(window, &viewer);
    HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, viewer);
    PROCESS_MEMORY_COUNTERS before{}, after{};
    const bool measured = process && ::GetProcessMemoryInfo(process, &before, sizeof before);
    const std::wstring wide = WideOf(name);
    wchar_t full[MAX_PATH * 4] = L"";
    if (!::GetFullPathNameW(wide.c_str(), MAX_PATH * 4, full, nullptr) || !HandOver(window, full, 10000)) {
        std::printf("not handed over\n");
        return 1;
    }
    const std::wstring shown = L"File: " + wide + L" ";
    HWND bar = ::FindWindowExW(window, nullptr, L"msctls_statusbar32", nullptr);
    int asked = 0, busy = 0;
    bool opened = false;
    for (const ULONGLONG deadline = ::GetTickCount64() + 60000; !opened && ::GetTickCount64() < deadline; ++asked) {
        busy += busyNow() == 1;
        wchar_t text[1024] = L"";
        ::SendMessageW(bar, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
        opened = std::wstring(text).rfind(shown, 0) == 0;
    }
    const int then = busyNow();
    std::printf("%s, busy in %d of %d answers, then %s\n", opened ? "opened" : "not opened", busy, asked,
                then == 1 ? "busy" : then == 0 ? "not busy" : "no answer");
    if (measured && ::GetProcessMemoryInfo(process, &after, sizeof after))
        std::printf("peak %.1f MiB above the %.1f MiB held before\n",
                    (double(after.PeakWorkingSetSize) - double(before.WorkingSetSize)) / 1048576.0,
                    double(before.WorkingSetSize) / 1048576.0);
    if (process)
        ::CloseHandle(process);
    return 0;
}

// The window told that its DPI changed from one value to another, as the system tells it when
// it moves to a screen of that DPI: with the outer rectangle the system suggests, its size in
// proportion from the same top-left corner.
int ChangeDpi(HWND window, int from, int to)
{
    TCallHook hook(window);
    if (!hook.Hooked() || from <= 0 || to <= 0)
        return 1;
    RECT outer{};
    ::GetWindowRect(window, &outer);
    hook.Call->Dpi = to;
    hook.Call->Suggested = {outer.left, outer.top, outer.left + ::MulDiv(outer.right - outer.left, to, from),
                            outer.top + ::MulDiv(outer.bottom - outer.top, to, from)};
    return hook.Ask(AskDpiMessage) == 0 ? 0 : 1;
}

// ---- Dragging files --------------------------------------------------------------------------

// IUnknown of an object that lives for the one call it serves: its interface, never counted.
template <class TInterface>
class TForOneCall : public TInterface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, __uuidof(TInterface))) {
            *object = static_cast<TInterface*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

// The files of a drag as Explorer offers them: CF_HDROP only, made afresh for each asking.
class TFileData final : public TForOneCall<IDataObject> {
public:
    explicit TFileData(std::vector<std::wstring> files) : FFiles(std::move(files)) {}
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        size_t units = 1;
        for (const std::wstring& file : FFiles)
            units += file.size() + 1;
        HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + units * sizeof(wchar_t));
        if (!memory)
            return E_OUTOFMEMORY;
        auto* drop = static_cast<DROPFILES*>(::GlobalLock(memory));
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        auto* names = reinterpret_cast<wchar_t*>(drop + 1);
        for (const std::wstring& file : FFiles) {
            std::copy(file.begin(), file.end(), names);
            names += file.size() + 1;
        }
        ::GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        return format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override
    {
        FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return direction == DATADIR_GET ? ::SHCreateStdEnumFmtEtc(1, &format, formats) : E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::vector<std::wstring> FFiles;
};

// A hand that holds the drag over the same point for a few of the system's steps (so that the
// target answers while dragging), then drops or gives up.
class THoldingHand final : public TForOneCall<IDropSource> {
public:
    explicit THoldingHand(bool drop) : FDrop(drop) {}
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override
    {
        if (++FSteps < 8)
            return S_OK;
        return FDrop ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override
    {
        Shown = effect;
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
    DWORD Shown = DROPEFFECT_NONE;

private:
    bool FDrop;
    int FSteps = 0;
};

const char* EffectName(DWORD effect)
{
    if (effect & DROPEFFECT_MOVE)
        return "move";
    if (effect & DROPEFFECT_COPY)
        return "copy";
    if (effect & DROPEFFECT_LINK)
        return "link";
    return "none";
}

int DragFiles(bool drop, int count, char** names)
{
    if (FAILED(::OleInitialize(nullptr)))
        return 1;
    std::vector<std::wstring> files;
    for (int i = 0; i < count; ++i) {
        const std::wstring name = WideOf(names[i]);
        wchar_t full[MAX_PATH * 4] = L"";
        files.push_back(::GetFullPathNameW(name.c_str(), MAX_PATH * 4, full, nullptr) ? full : name);
    }
    TFileData data(std::move(files));
    THoldingHand hand(drop);
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT result =
        ::DoDragDrop(&data, &hand, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &effect);
    std::printf("while dragging %s, ended %s\n", EffectName(hand.Shown),
                result == DRAGDROP_S_DROP ? EffectName(effect) : "none");
    ::OleUninitialize();
    return 0;
}

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "winpkg-resources" && argc > 2)
        return ProgramResources(argv[2]);
    if (command == "winpkg-typeicon")
        return TypeIcon();
    if (command == "count") {
        int count = 0;
        ::EnumWindows(CountViewer, reinterpret_cast<LPARAM>(&count));
        std::printf("%d\n", count);
        return 0;
    }
    if (command.rfind("winfiles-", 0) == 0)
        return WinfilesCommand(command, argc, argv);
    if (command == "drag" && argc > 3)
        return DragFiles(std::string(argv[2]) == "drop", argc - 3, argv + 3);
    // The clipboard is read whether the viewer still runs or not.
    if (command == "palette-clipboard" && argc > 3)
        return PaletteClipboard(argv[2], argv[3], argc > 5 ? std::atoi(argv[4]) : -1, argc > 5 ? std::atoi(argv[5]) : -1);
    if (command == "palette-text") {
        if (!::OpenClipboard(nullptr))
            return 1;
        HANDLE text = ::GetClipboardData(CF_UNICODETEXT);
        if (text) {
            PrintUtf8(static_cast<const wchar_t*>(::GlobalLock(text)));
            ::GlobalUnlock(text);
        }
        ::CloseClipboard();
        return text ? 0 : 1;
    }
    if (command == "palette-colour" && argc > 3) {
        std::vector<uint8_t> indices;
        std::vector<uint32_t> palette;
        int width = 0, height = 0;
        if (!ReadIndexed(argv[2], indices, palette, width, height))
            return 1;
        std::printf("#%06X\n", palette[static_cast<size_t>(std::atoi(argv[3]) & 255)]);
        return 0;
    }
    HWND window = ::FindWindowW(L"TForm58", L"Tarnix TileSet Viewer");
    if (!window)
        return 1;
    if (command == "status") {
        // The status bar answers WM_GETTEXT with its first panel, and the system carries that
        // message's text between processes.
        HWND bar = ::FindWindowExW(window, nullptr, L"msctls_statusbar32", nullptr);
        wchar_t text[1024] = L"";
        ::SendMessageW(bar, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
        PrintUtf8(text);
    } else if (command == "placement") {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        ::GetWindowPlacement(window, &placement);
        const RECT r = placement.rcNormalPosition;
        const int state = ::IsIconic(window) ? 1 : ::IsZoomed(window) ? 2 : 0;
        std::printf("%ld %ld %ld %ld %d\n", r.left, r.top, r.right - r.left, r.bottom - r.top, state);
    } else if (command == "sheet" && argc > 2) {
        return CompareSheet(window, argv[2], argc > 3 ? std::atoi(argv[3]) : 1, argc > 4 ? argv[4] : nullptr,
                            argc > 5 ? argv[5] : nullptr);
    } else if (command == "show" && argc > 2) {
        const std::string how = argv[2];
        ::ShowWindowAsync(window, how == "min" ? SW_MINIMIZE : how == "max" ? SW_MAXIMIZE : SW_RESTORE);
    } else if (command == "scroll" && argc > 2) {
        const std::string how = argv[2];
        ::PostMessageW(Pane(window), how == "left" ? WM_HSCROLL : WM_VSCROLL,
                       how == "pagedown" ? SB_PAGEDOWN : SB_TOP, 0);
    } else if (command == "key" && argc > 2) {
        ::PostMessageW(window, WM_KEYDOWN, static_cast<WPARAM>(std::atoi(argv[2])), 1);
    } else if (command == "tilepoint" && argc > 3) {
        RECT outer{};
        ::GetWindowRect(Pane(window), &outer);
        POINT point{(outer.right - outer.left) / 2 - 160 + std::atoi(argv[2]) * 32 + 16, std::atoi(argv[3]) * 32 + 16};
        ::ClientToScreen(Pane(window), &point);
        std::printf("%ld %ld\n", point.x, point.y);
    } else if (command == "anchor" && argc > 5) {
        return CheckAnchor(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    } else if (command == "parts") {
        return StatusParts(window);
    } else if (command == "quit") {
        ::PostMessageW(window, WM_QUIT, 0, 0);
    } else if (command == "copydata" && argc > 2) {
        std::vector<wchar_t> junk(static_cast<size_t>(std::atol(argv[2])) / sizeof(wchar_t) + 1, L'x');
        COPYDATASTRUCT record{0, static_cast<DWORD>(std::atol(argv[2])), junk.data()};
        DWORD_PTR result = 0;
        if (!::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record), SMTO_NORMAL, 30000,
                                   &result))
            std::printf("no answer\n");
    } else if (command == "endsession") {
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 30000, &result);
    } else if (command == "box") {
        return CloseBox(window);
    } else if (command == "winview-reduced" && argc > 3) {
        return CompareReduced(window, argv[2], std::atoi(argv[3]));
    } else if (command == "winview-view") {
        return CompareView(window, argc, argv);
    } else if (command == "winview-point" && argc > 3) {
        POINT point{std::atoi(argv[2]), std::atoi(argv[3])};
        ::ClientToScreen(Pane(window), &point);
        std::printf("%ld %ld\n", point.x, point.y);
    } else if (command == "wincolumns-sheet" && argc > 3) {
        return CompareColumns(window, argc, argv);
    } else if (command == "wincolumns-point" && argc > 4) {
        HWND pane = Pane(window);
        RECT client{};
        ::GetClientRect(pane, &client);
        const int columns = ColumnsIn(pane, Side, std::atoi(argv[2]));
        const int left = std::max(0, (static_cast<int>(client.right) - columns * Side) / 2);
        POINT point{left + std::atoi(argv[3]) * Side + Side / 2, std::atoi(argv[4]) * Side + Side / 2};
        ::ClientToScreen(pane, &point);
        std::printf("%ld %ld\n", point.x, point.y);
    } else if (command == "wincolumns-rect" && argc > 6) {
        return WriteRectangle(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
    } else if (command == "wincolumns-bars") {
        const LONG style = ::GetWindowLongW(Pane(window), GWL_STYLE);
        const bool vertical = style & WS_VSCROLL, horizontal = style & WS_HSCROLL;
        std::printf("%s\n", vertical && horizontal ? "both" : vertical ? "vertical" : horizontal ? "horizontal" : "none");
    } else if (command == "winview-goto" && argc > 2) {
        return GoToTileBox(window, argv[2]);
    } else if (command == "command" && argc > 2) {
        ::PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[2])), 0);
    } else if (command == "palette-menu" && argc > 2) {
        return PaletteMenu(window, argc - 2, argv + 2);
    } else if (command == "palette-save" && argc > 2) {
        return PaletteSave(window, argv[2]);
    } else if (command == "palette-region" && argc > 5) {
        return PaletteRegion(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    } else if (command == "palette-used" && argc > 2) {
        std::vector<uint8_t> indices;
        std::vector<uint32_t> palette;
        int width = 0, height = 0;
        if (!ReadIndexed(argv[2], indices, palette, width, height) || height <= 40)
            return 1;
        std::printf("%d\n", indices[static_cast<size_t>(40) * width + 40]);
    } else if (command == "dpi-change" && argc > 3) {
        return ChangeDpi(window, std::atoi(argv[2]), std::atoi(argv[3]));
    } else if (command == "busy" && argc > 2) {
        return BusyWhileReading(window, argv[2]);
    } else if (command == "palette-grow") {
        // The panel dragged larger by its left and bottom edges (clear of the viewer's window
        // at its right).
        HWND panel = PalettePanelOf(window);
        RECT outer{};
        ::GetWindowRect(panel, &outer);
        const int width = 2 * (outer.right - outer.left), height = 2 * (outer.bottom - outer.top);
        ::SetWindowPos(panel, nullptr, outer.right - width, outer.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client{};
        ::GetClientRect(panel, &client);
        std::printf("%ld %ld\n", client.right, client.bottom);
    } else if (command == "palette-front") {
        // Keys go to the foreground window: a click's change of it may lag behind the click.
        HWND panel = PalettePanelOf(window);
        std::printf("%s\n", ::GetForegroundWindow() == window ? "viewer" : panel && ::GetForegroundWindow() == panel ? "panel" : "other");
    } else if (command == "palette-point" && argc > 2) {
        HWND panel = PalettePanelOf(window);
        if (!panel)
            return 1;
        POINT at = SwatchMiddle(panel, std::atoi(argv[2]));
        ::ClientToScreen(panel, &at);
        std::printf("%ld %ld\n", at.x, at.y);
    } else if (command == "palette-panel" && argc > 3) {
        return PalettePanel(window, argv[2], std::atoi(argv[3]));
    } else if (command == "palette-marks" && argc > 3) {
        return PaletteMarks(window, argv[2], std::atoi(argv[3]));
    } else if (command == "palette-highlight" && argc > 3) {
        return PaletteHighlight(window, argv[2], std::atoi(argv[3]));
    } else if (command == "winpkg-sizes") {
        return WindowSizes(window);
    } else if (command == "close") {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    } else {
        return 2;
    }
    return 0;
}
