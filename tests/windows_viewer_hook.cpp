// Loaded into the viewer's process by the window test's probe, as a hook on the viewer's own
// thread: answers there what another process cannot ask of a window's menu (under wine a
// menu handle means nothing outside its process). The probe posts the registered message
// "TnxProbeMenuState" with a command's identifier; the hook puts the item's GetMenuState into
// the shared memory "TnxProbeMenuState" and marks it answered.

#include "windows_viewer_hook.h"

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeGetMessage(int code, WPARAM wParam, LPARAM lParam)
{
    static const UINT ask = ::RegisterWindowMessageW(L"TnxProbeMenuState");
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == ask) {
        if (HANDLE map = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, L"TnxProbeMenuState")) {
            if (auto* answer = static_cast<volatile LONG*>(::MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 2 * sizeof(LONG)))) {
                answer[0] = static_cast<LONG>(::GetMenuState(::GetMenu(message->hwnd), static_cast<UINT>(message->wParam), MF_BYCOMMAND));
                ::InterlockedExchange(const_cast<LONG*>(&answer[1]), 1);
                ::UnmapViewOfFile(const_cast<LONG*>(answer));
            }
            ::CloseHandle(map);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Questions sent to the viewer's window, answered in its thread (a sent message reaches it
// while it waits on a file it reads): the cursor it has set, and a change of DPI delivered as
// the system delivers one when the window moves to a screen of another DPI.
extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeCallWndProc(int code, WPARAM wParam, LPARAM lParam)
{
    static const UINT cursor = ::RegisterWindowMessageW(AskCursorMessage);
    static const UINT dpi = ::RegisterWindowMessageW(AskDpiMessage);
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && (message->message == cursor || message->message == dpi)) {
        if (HANDLE map = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, CallMemoryName)) {
            if (auto* call = static_cast<TProbeCall*>(::MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, sizeof(TProbeCall)))) {
                if (message->message == cursor) {
                    call->Value = ::GetCursor() == ::LoadCursorW(nullptr, IDC_WAIT);
                } else {
                    RECT suggested = call->Suggested;
                    call->Value = static_cast<LONG>(::SendMessageW(message->hwnd, WM_DPICHANGED, MAKEWPARAM(call->Dpi, call->Dpi),
                                                                   reinterpret_cast<LPARAM>(&suggested)));
                }
                ::InterlockedExchange(&call->Answered, 1);
                ::UnmapViewOfFile(call);
            }
            ::CloseHandle(map);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
