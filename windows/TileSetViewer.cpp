// The Windows edition's viewer: a native Win32 window over the toolkit-free decoding and the
// rules in core/. The design's own platform calls are used as they are: the named mutex, the
// window found by class and title, WM_COPYDATA, the registry, GetWindowPlacement.

#include "ConsoleText.h"
#include "FileType.h"
#include "SingleInstance.h"
#include "TileSetVieverU.h"

#include "core/AppIdentity.h"
#include "core/CommandLine.h"
#include "core/ShownText.h"
#include "platform/NativePath.h"
#include "platform/WidePath.h"

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include <cwchar>
#include <optional>
#include <string>
#include <vector>

namespace {

// The command line's files as the system gave them, whatever the UTF-8 the options are read
// in would make of a name: each file is the next argument that reads as it.
std::vector<std::wstring> FilesOf(const std::vector<std::wstring>& arguments, const TCommandLine& parsed)
{
    std::vector<std::wstring> files;
    size_t next = 1;
    for (const std::string& file : parsed.Arguments) {
        while (next < arguments.size() && Utf8FromWide(arguments[next]) != file)
            ++next;
        files.push_back(next < arguments.size() ? arguments[next++] : WidePath(file));
    }
    return files;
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
    std::vector<std::string> utf8;
    for (const std::wstring& argument : arguments)
        utf8.push_back(Utf8FromWide(argument));
    const TCommandLine commandLine = ParseCommandLine(utf8);
    if (commandLine.Error.empty() && !commandLine.ScreenshotPath.empty()) {
        WriteStandard(STD_ERROR_HANDLE, "TileSetViewer: " + std::string(ScreenshotOption) +
                                            " is not available in the Windows edition\n");
        return 2;
    }
    if (!commandLine.Error.empty()) {
        WriteStandard(STD_ERROR_HANDLE, "TileSetViewer: " + EscapedForTerminal(commandLine.Error) +
                                            "\nTry 'TileSetViewer --help'.\n");
        return 2;
    }
    if (commandLine.Help || commandLine.Version) {
        WriteStandard(STD_OUTPUT_HANDLE, commandLine.Help ? HelpText(TEdition::Windows) : VersionText());
        return 0;
    }
    std::vector<std::wstring> files = FilesOf(arguments, commandLine);
    const TInstance instance = CheckSingleInstance(files);
    if (instance.Role == TInstanceRole::Done) {
        CloseInstanceMutex();
        return instance.ExitStatus;
    }
    if (instance.Role == TInstanceRole::ShowItself)
        CloseInstanceMutex();
    // The window opens the first file; the program's name stands before it as it always did.
    files.insert(files.begin(), arguments.empty() ? std::wstring() : arguments.front());
    arguments = std::move(files);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    ::InitCommonControlsEx(&controls);
    // OLE for the drop target; the window works without it, drops aside.
    const bool ole = SUCCEEDED(::OleInitialize(nullptr));
    int status = 1;
    {
        TForm58 form(std::move(arguments));
        if (form.Create(show))
            status = form.Run();
    }
    if (ole)
        ::OleUninitialize();
    CloseInstanceMutex();
    return status;
}
