// Loaded into the viewer's process by the window test's probe, as a hook on the viewer's own
// thread: answers there what another process cannot ask of a window's menu (under wine a
// menu handle means nothing outside its process). The probe posts the registered message
// "TnxProbeMenuState" with a command's identifier; the hook puts the item's GetMenuState into
// the shared memory "TnxProbeMenuState" and marks it answered.

#include <windows.h>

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

// The cursor the viewer's thread has set, asked with a sent "TnxProbeCursor" (a sent message
// reaches the thread while it waits on a file it reads): 1 in the shared memory
// "TnxProbeCursor" for the busy cursor, 0 for any other, and the answer marked.
extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeCallWndProc(int code, WPARAM wParam, LPARAM lParam)
{
    static const UINT ask = ::RegisterWindowMessageW(L"TnxProbeCursor");
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == ask) {
        if (HANDLE map = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, L"TnxProbeCursor")) {
            if (auto* answer = static_cast<volatile LONG*>(::MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 2 * sizeof(LONG)))) {
                answer[0] = ::GetCursor() == ::LoadCursorW(nullptr, IDC_WAIT);
                ::InterlockedExchange(const_cast<LONG*>(&answer[1]), 1);
                ::UnmapViewOfFile(const_cast<LONG*>(answer));
            }
            ::CloseHandle(map);
        }
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}
