#pragma once

// What the pane shows while no tileset is open: how to open one, and the recent files, each
// a click away. It lies over the pane and goes once a tileset is on show.

#include "Window.h"

#include <functional>
#include <string>
#include <vector>

class TStartPane : public TWindow {
public:
    static constexpr const wchar_t* ClassName = L"TStartPane";
    // The recent files' buttons, the newest first.
    static constexpr UINT IdFirstFile = 1230;

    bool Create(HWND pane);
    // The recent files (UTF-8), newest first.
    void SetRecent(const std::vector<std::string>& recent);
    // Fills the pane, shown or hidden.
    void Layout(bool shown);
    // A click on the recent file at place (0 the newest).
    std::function<void(size_t place)> OnOpen;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint();
    void DrawButton(const DRAWITEMSTRUCT& item);

    std::vector<HWND> FButtons;
    HFONT FFont = nullptr;
    int FLine = 16; // a line's height in the font
};
