// Looks at the running Windows viewer from outside, as a second program would, for the
// window test under wine:
//   windows_viewer_probe count      the number of top-level windows of class TForm58
//   windows_viewer_probe status     the text of the status line's first panel
//   windows_viewer_probe placement  left top width height state of the normal rectangle
//   windows_viewer_probe close      asks the window to close
//   windows_viewer_probe command N  chooses the menu command of identifier N
//   windows_viewer_probe sheet PNG   compares the pane's pixels with the RGB PNG the
//                                    exporter wrote of the same tileset, as far as the pane
//                                    shows it; prints "equal N" (N rows) or the first mismatch
// Exit status 1 when no viewer window exists.

#include <windows.h>

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <vector>
#include <algorithm>
#include <cstdlib>
#include <cstring>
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

int CompareSheet(HWND window, const char* png)
{
    std::vector<uint32_t> expected;
    int width = 0, height = 0;
    if (!ReadPng(png, expected, width, height)) {
        std::printf("cannot read %s\n", png);
        return 1;
    }
    HWND frame = ::FindWindowExW(window, nullptr, L"TFrame32", nullptr);
    RECT client{}, outer{};
    ::GetClientRect(frame, &client);
    ::GetWindowRect(frame, &outer);
    const int w = client.right, h = client.bottom;
    // From the screen: a window's own device context belongs to its process, the screen's
    // shows what was painted.
    POINT origin{0, 0};
    ::ClientToScreen(frame, &origin);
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
    // Image1 is centred in the frame by its outer width, scroll bars counted, and shown from
    // the top after an open.
    const int left = (outer.right - outer.left) / 2 - width / 2;
    const auto* screen = static_cast<const uint32_t*>(bits);
    int rows = 0;
    int status = 0;
    for (int y = 0; y < std::min(h, height) && status == 0; ++y, ++rows)
        for (int x = 0; x < width; ++x) {
            if (left + x < 0 || left + x >= w)
                continue;
            const uint32_t shown = screen[static_cast<size_t>(y) * w + left + x] & 0xFFFFFF;
            const uint32_t want = expected[static_cast<size_t>(y) * width + x];
            if (shown != want) {
                std::printf("at %d,%d the pane shows %06x, the PNG has %06x\n", x, y, shown, want);
                status = 1;
                break;
            }
        }
    ::SelectObject(memory, previous);
    ::DeleteObject(shot);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, source);
    if (status == 0)
        std::printf("equal %d\n", rows);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "count") {
        int count = 0;
        ::EnumWindows(CountViewer, reinterpret_cast<LPARAM>(&count));
        std::printf("%d\n", count);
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
        return CompareSheet(window, argv[2]);
    } else if (command == "command" && argc > 2) {
        ::PostMessageW(window, WM_COMMAND, static_cast<WPARAM>(std::atoi(argv[2])), 0);
    } else if (command == "close") {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    } else {
        return 2;
    }
    return 0;
}
