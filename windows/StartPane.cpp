/*
 * Shows a black child window with a hint and one owner-drawn button for each recent file. Create
 * must come first, since it sets the font and the line height that SetRecent, Layout and Paint all
 * place things by. SetRecent replaces the buttons; Layout later fits the window to its parent and
 * the buttons to the new width. The buttons send their drawing and clicks back here, where
 * OnMessage paints them as links and turns a click's id into the place passed to OnOpen.
 */
#include "StartPane.h"

#include "core/ShownText.h"
#include "platform/WidePath.h"

#include <shlwapi.h>

namespace {

constexpr wchar_t Hint[] = L"No tileset is open.\n"
                           L"Open one with File \u203A Open\u2026 (Ctrl+O), or drop a tileset file on this window.";
// Light text on the pane's black, whatever the system's colours; the files as links.
constexpr COLORREF HintColour = RGB(220, 220, 220);
constexpr COLORREF FileColour = RGB(140, 190, 255);
// How many characters of a path a button shows before it is cut in its middle.
constexpr UINT ShownCharacters = 80;
constexpr int Margin = 16;

} // namespace

bool TStartPane::Create(HWND pane)
{
    // The class outlives a single pane, so finding it already registered counts as success; any
    // other failure ends Create.
    if (!TWindow::RegisterClass(ClassName, nullptr) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    if (!TWindow::Create(ClassName, L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, pane, nullptr))
        return false;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        FFont = ::CreateFontIndirectW(&metrics.lfMessageFont);
    HDC dc = ::GetDC(Handle());
    HGDIOBJ previous = ::SelectObject(dc, FFont ? static_cast<HGDIOBJ>(FFont) : ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW text{};
    ::GetTextMetricsW(dc, &text);
    ::SelectObject(dc, previous);
    ::ReleaseDC(Handle(), dc);
    // The 4 extra pixels keep stacked lines apart: a text height of 15 with leading 1 gives rows
    // of 20.
    FLine = text.tmHeight + text.tmExternalLeading + 4;
    return true;
}

void TStartPane::SetRecent(const std::vector<std::string>& recent)
{
    // The old windows go before the list is cleared, because FButtons holds the only handles to
    // them.
    for (HWND button : FButtons)
        ::DestroyWindow(button);
    FButtons.clear();
    RECT client{};
    ::GetClientRect(Handle(), &client);
    // Below the hint's two lines and the "Recent files:" line.
    int y = Margin + 3 * FLine + FLine / 2;
    for (size_t i = 0; i < recent.size(); ++i) {
        // The name on one line as it is; a long one cut in its middle by the system's rule.
        const std::wstring whole = WidePath(ShownOnOneLine(recent[i]));
        // The extra element holds the terminating null. The shortened path is never longer than
        // the whole one, so this is room enough.
        std::wstring shown(whole.size() + 1, L'\0');
        // The limit counts the terminating null, hence the + 1. If the call fails, the button
        // shows the uncut path.
        if (!::PathCompactPathExW(shown.data(), whole.c_str(), ShownCharacters + 1, 0))
            shown = whole;
        shown.resize(wcslen(shown.c_str()));
        // The id carries the file's place: with IdFirstFile 1230, the third file gets 1232. The
        // width here is provisional, as Layout sets it again whenever the pane changes size.
        HWND button = ::CreateWindowExW(0, L"BUTTON", shown.c_str(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, Margin, y,
                                        client.right - 2 * Margin, FLine, Handle(),
                                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IdFirstFile + i)),
                                        ::GetModuleHandleW(nullptr), nullptr);
        // Stopping, rather than skipping one, keeps a button's index in FButtons equal to its
        // place in the list, which the range check in WM_COMMAND relies on.
        if (!button)
            break;
        ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
        FButtons.push_back(button);
        y += FLine;
    }
    ::InvalidateRect(Handle(), nullptr, TRUE);
}

void TStartPane::Layout(bool shown)
{
    HWND pane = ::GetParent(Handle());
    RECT client{};
    ::GetClientRect(pane, &client);
    ::MoveWindow(Handle(), 0, 0, client.right, client.bottom, TRUE);
    for (HWND button : FButtons) {
        // The button's rectangle comes in screen coordinates and is mapped to this window's. Only
        // its top is used, so each row stays where SetRecent put it while the width follows the
        // pane, never below 0.
        RECT r{};
        ::GetWindowRect(button, &r);
        ::MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&r), 2);
        ::MoveWindow(button, Margin, r.top, std::max<int>(client.right - 2 * Margin, 0), FLine, TRUE);
    }
    ::ShowWindow(Handle(), shown ? SW_SHOW : SW_HIDE);
}

void TStartPane::Paint()
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(Handle(), &paint);
    RECT client{};
    ::GetClientRect(Handle(), &client);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    HGDIOBJ previous = ::SelectObject(dc, FFont ? static_cast<HGDIOBJ>(FFont) : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, HintColour);
    RECT text{Margin, Margin, client.right - Margin, client.bottom - Margin};
    ::DrawTextW(dc, Hint, -1, &text, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_WORDBREAK);
    if (!FButtons.empty()) {
        // One line above the first button: with FLine 20 the title starts at 16 + 40 + 10 = 66 and
        // the buttons at 86. A change here needs the same change in SetRecent.
        RECT title{Margin, Margin + 2 * FLine + FLine / 2, client.right - Margin, client.bottom};
        ::DrawTextW(dc, L"Recent files:", -1, &title, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_SINGLELINE);
    }
    ::SelectObject(dc, previous);
    ::EndPaint(Handle(), &paint);
}

void TStartPane::DrawButton(const DRAWITEMSTRUCT& item)
{
    wchar_t text[1024] = L"";
    ::GetWindowTextW(item.hwndItem, text, 1024);
    ::FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, FileColour);
    RECT r = item.rcItem;
    r.left += 4;
    ::DrawTextW(item.hDC, text, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (item.itemState & ODS_FOCUS)
        ::DrawFocusRect(item.hDC, &item.rcItem);
}

LRESULT TStartPane::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_DRAWITEM:
        DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_SETCURSOR:
        // A child passes this message to its parent first, with its own handle in wParam. A handle
        // other than the pane's is therefore a button, and TRUE stops the button from setting the
        // arrow again.
        if (reinterpret_cast<HWND>(wParam) != Handle()) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        }
        break;
    case WM_COMMAND:
        // The id is checked against the buttons that exist now, so OnOpen gets a place below their
        // number; with three buttons, 1230 to 1232 pass as 0 to 2.
        if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= IdFirstFile &&
            LOWORD(wParam) < IdFirstFile + FButtons.size() && OnOpen)
            OnOpen(LOWORD(wParam) - IdFirstFile);
        return 0;
    case WM_DESTROY:
        if (FFont)
            ::DeleteObject(FFont);
        FFont = nullptr;
        break;
    default:
        break;
    }
    return TWindow::OnMessage(message, wParam, lParam);
}
