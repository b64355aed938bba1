// The Windows edition's viewer: a native Win32 window over the toolkit-free decoding and the
// rules in core/. The design's own platform calls are used as they are: the named mutex, the
// window found by class and title, WM_COPYDATA, the registry, GetWindowPlacement.

#include "FileType.h"
#include "TileSetVieverU.h"

#include "core/AppIdentity.h"
#include "core/CommandLine.h"
#include "platform/NativePath.h"
#include "platform/WidePath.h"

#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

// How long a second start waits for the first one's window to appear.
constexpr DWORD HandOffWaitMs = 10000;

HANDLE InstanceMutex = nullptr;

// Returns in the first instance. A second one hands its first argument, when it names a file,
// to the running window and ends with 0. The running viewer may not have its window yet (the
// mutex comes first): the start waits for it up to HandOffWaitMs, and becomes the viewer
// itself if the running one ends meanwhile.
bool CheckSingleInstance(const std::vector<std::wstring>& arguments)
{
    InstanceMutex = ::CreateMutexW(nullptr, TRUE, WidePath(InstanceMutexName).c_str());
    if (::GetLastError() != ERROR_ALREADY_EXISTS)
        return true;
    if (arguments.size() < 2 || !IsExistingFile(std::u16string(arguments[1].begin(), arguments[1].end())))
        return false;
    // Made absolute first: the running viewer has a folder of its own.
    const std::u16string absolute = AbsolutePath(std::u16string(arguments[1].begin(), arguments[1].end()));
    const std::wstring path(absolute.begin(), absolute.end());
    const std::wstring windowClass = WidePath(WindowClassName), title = WidePath(ApplicationTitle);
    const ULONGLONG deadline = ::GetTickCount64() + HandOffWaitMs;
    while (true) {
        if (HWND window = ::FindWindowW(windowClass.c_str(), title.c_str())) {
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

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    std::vector<std::wstring> arguments;
    const wchar_t* line = ::GetCommandLineW();
    for (const std::u16string& argument : SplitWindowsCommandLine(std::u16string(line, line + std::wcslen(line))))
        arguments.emplace_back(argument.begin(), argument.end());
    if (const std::optional<int> status = RunFileTypeSwitch(arguments))
        return *status;
    if (!CheckSingleInstance(arguments)) {
        CloseInstanceMutex();
        return 0;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    int status = 1;
    {
        TForm58 form(std::move(arguments));
        if (form.Create(show))
            status = form.Run();
    }
    CloseInstanceMutex();
    return status;
}
