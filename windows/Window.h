#pragma once

// A window or control as a small object over its handle: its messages reach OnMessage of the
// object it was created for, which keeps its own state. What an object does not handle goes
// to the system's default handling.

#include <windows.h>

class TWindow {
public:
    TWindow() = default;
    virtual ~TWindow() = default;
    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    HWND Handle() const { return FHandle; }

    // Registers a window class whose windows are TWindow objects.
    static bool RegisterClass(const wchar_t* name, HICON icon);

protected:
    // Creates the window of a class registered by RegisterClass for this object.
    HWND Create(const wchar_t* windowClass, const wchar_t* title, DWORD style, int x, int y, int width, int height,
                HWND parent, HMENU menu);
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND FHandle = nullptr;
};
