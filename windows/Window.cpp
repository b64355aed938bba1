/*
 * Ties each system window to the C++ object behind it. Create passes the object's pointer through
 * CreateWindowExW, and Procedure stores it in the window's user data at WM_NCCREATE. Later
 * messages find the object there and go to its OnMessage, until WM_NCDESTROY cuts the tie.
 */
#include "Window.h"

bool TWindow::RegisterClass(const wchar_t* name, HICON icon)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = icon;
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = name;
    return ::RegisterClassExW(&windowClass) != 0;
}

HWND TWindow::Create(const wchar_t* windowClass, const wchar_t* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu)
{
    return ::CreateWindowExW(0, windowClass, title, style, x, y, width, height, parent, menu,
                             ::GetModuleHandleW(nullptr), this);
}

LRESULT TWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(FHandle, message, wParam, lParam);
}

LRESULT CALLBACK TWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<TWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Set before OnMessage runs, as CreateWindowExW has not yet returned and the default
        // handling needs the handle.
        self->FHandle = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    // Some messages, such as WM_GETMINMAXINFO, can arrive before WM_NCCREATE, when no object is
    // stored.
    if (!self)
        return ::DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = self->OnMessage(message, wParam, lParam);
    // Cleared only after OnMessage, which still needs FHandle for this last message.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->FHandle = nullptr;
    }
    return result;
}
