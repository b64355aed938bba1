// Looks at the running Windows viewer from outside, as a second program would, for the
// window test under wine:
//   windows_viewer_probe count      the number of top-level windows of class TForm58
//   windows_viewer_probe status     the text of the status line's first panel
//   windows_viewer_probe placement  left top width height state of the normal rectangle
//   windows_viewer_probe close      asks the window to close
// Exit status 1 when no viewer window exists.

#include <windows.h>

#include <cstdio>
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
    } else if (command == "close") {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
    } else {
        return 2;
    }
    return 0;
}
