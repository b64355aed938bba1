#pragma once

// StatusBar1: the designed status text first, with the room it needs; the readout of the tile
// under the pointer in what it leaves. Where the bar is too narrow the status text is cut as
// core/ cuts it, and a tooltip holds it whole.

#include <windows.h>

#include <string>

class TStatusLine {
public:
    bool Create(HWND parent);
    HWND Handle() const { return FBar; }

    // Texts in UTF-8.
    void SetStatus(const std::string& text);
    void SetReadout(const std::string& text);
    // What happened that the user is to know without a box (a reload that failed), at the
    // bar's right end; empty takes it away.
    void SetNotice(const std::string& text);
    // The status font and the margins at the window's new DPI.
    void SetDpi(UINT dpi);
    // Docks the bar at the bottom of its parent and lays its texts out anew.
    void Layout();

private:
    int TextWidth(const std::string& text) const;
    void UseStatusFont();

    HWND FBar = nullptr;
    HWND FTip = nullptr;
    HFONT FFont = nullptr;
    UINT FDpi = 96;
    std::string FStatus;
    std::string FReadout;
    std::string FNotice;
};
