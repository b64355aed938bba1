#include "SingleInstance.h"

#include "ConsoleText.h"
#include "FileCheck.h"

#include "core/AppIdentity.h"
#include "core/HandOff.h"
#include "core/ShownText.h"
#include "platform/CopyData.h"
#include "platform/NativePath.h"
#include "platform/WidePath.h"

#include <windows.h>

#include <cstdlib>

namespace {

HANDLE InstanceMutex = nullptr;

void Say(const std::string& text)
{
    WriteStandard(STD_ERROR_HANDLE, "TileSetViewer: " + EscapedForTerminal(text) + "\n"); // it names files
}

int HandOffWaitMs()
{
    static const int wait = HandOffWaitMsFrom(std::getenv(HandOffWaitVariable));
    return wait;
}

// Whether this start now owns the mutex: the running viewer has ended.
bool TakeMutex(DWORD waitMs)
{
    const DWORD waited = ::WaitForSingleObject(InstanceMutex, waitMs);
    return waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

// The start ends with 0 only once its file is open (or its box closed) in the window, which
// it asks every 100 ms, waking at once when the viewer's process ends.
int WaitUntilOpened(HWND window, DWORD viewer, DWORD_PTR ticket, const std::string& shown)
{
    if (ticket < FirstHandOffTicket)
        return 0;
    const UINT done = ::RegisterWindowMessageW(HandOffDoneMessageName);
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, viewer);
    int status = FileNotOpenedStatus;
    for (;;) {
        DWORD_PTR opened = 0;
        if (::SendMessageTimeoutW(window, done, ticket, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, 1000, &opened) && opened) {
            status = 0;
            break;
        }
        if (!::IsWindow(window))
            break;
        if (process)
            ::WaitForSingleObject(process, 100);
        else
            ::Sleep(100);
    }
    if (process)
        ::CloseHandle(process);
    if (status != 0)
        Say(EndedBeforeOpenedText(shown));
    return status;
}

} // namespace

TInstance CheckSingleInstance(const std::vector<std::wstring>& arguments)
{
    InstanceMutex = ::CreateMutexW(nullptr, TRUE, WidePath(InstanceMutexName).c_str());
    if (::GetLastError() != ERROR_ALREADY_EXISTS)
        return {TInstanceRole::First};
    if (arguments.empty())
        return {TInstanceRole::Done, 0};
    const std::wstring& file = arguments.front();
    const std::string shown = Utf8FromWide(file);
    // Asked before anything is sent: the name itself first, so a pipe is never connected to.
    const TFileCheck check = CheckRegularFile(file);
    if (!check.Regular) {
        Say(NothingHandedText(shown, Utf8FromWide(check.Reason)));
        return {TInstanceRole::Done, FileNotOpenedStatus};
    }
    // Made absolute first: the running viewer has a folder of its own.
    const std::u16string absolute = AbsolutePath(std::u16string(file.begin(), file.end()));
    const TCopyDataStruct record = MakeCopyData(absolute);
    if (record.cbData > MaxCopyDataBytes) {
        Say(ShowingItselfText("the path is too long to hand to the running viewer", shown));
        return {TInstanceRole::ShowItself};
    }
    COPYDATASTRUCT data{static_cast<ULONG_PTR>(record.dwData), record.cbData,
                        const_cast<uint8_t*>(record.lpData.data())};
    const std::wstring windowClass = WidePath(WindowClassName), title = WidePath(ApplicationTitle);
    const int wait = HandOffWaitMs();
    ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(wait);
    for (;;) {
        if (HWND window = ::FindWindowW(windowClass.c_str(), title.c_str())) {
            // This start was what the user started: its right to the foreground goes to the
            // window that shows the file instead.
            DWORD viewer = 0;
            ::GetWindowThreadProcessId(window, &viewer);
            ::AllowSetForegroundWindow(viewer);
            DWORD_PTR answer = 0;
            if (::SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                      SMTO_NORMAL | SMTO_ABORTIFHUNG, static_cast<UINT>(wait), &answer))
                return {TInstanceRole::Done, WaitUntilOpened(window, viewer, answer, shown)};
            if (::IsWindow(window)) {
                Say(ShowingItselfText(NoAnswerText(wait), shown));
                return {TInstanceRole::ShowItself};
            }
            // The window went while the record was on its way: look again.
            deadline = ::GetTickCount64() + static_cast<ULONGLONG>(wait);
        }
        if (TakeMutex(50))
            return {TInstanceRole::First}; // the running viewer ended before it had a window
        if (::GetTickCount64() >= deadline) {
            Say(ShowingItselfText("found no running viewer's window within " + WaitText(wait), shown));
            return {TInstanceRole::ShowItself};
        }
    }
}

void CloseInstanceMutex()
{
    if (InstanceMutex)
        ::CloseHandle(InstanceMutex);
    InstanceMutex = nullptr;
}
