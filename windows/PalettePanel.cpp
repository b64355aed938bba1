/*
 * Shows the 256 palette colours as a grid of swatches in a tool window of its own, with one line
 * of text that describes a colour. Create only registers the class and works out sizes; the window
 * is made when SetVisible first shows it, so the setters store their data at any time and repaint
 * only if there is a window. SizeFor fixes the measures for a pixel density and Layout fits the
 * swatches to the present client area; Paint, SwatchRect and IndexAt all use the resulting FMargin
 * and FSide, which keeps drawing and hit testing in step. Clicks and closing go back to the owner
 * through OnClick and OnHidden.
 */
#include "PalettePanel.h"

#include "Dpi.h"

#include "core/PaletteView.h"
#include "core/Placement.h"
#include "platform/WidePath.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>

namespace {

// At 96 pixels per inch; in proportion at others.
constexpr int DesignedMargin = 4;
constexpr int DesignedTextHeight = 20;
constexpr DWORD Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD ExtendedStyle = WS_EX_TOOLWINDOW;

} // namespace

// Runs before the window exists, once it is made and at each change of density, so the handles it
// uses may still be null.
void TPalettePanel::SizeFor(UINT dpi)
{
    FDesignedSide = FSide = Scaled(Swatch, dpi);
    FMargin = Scaled(DesignedMargin, dpi);
    FGrid = 2 * FMargin + Columns * FSide + 1;
    FTextHeight = Scaled(DesignedTextHeight, dpi);
    // Taken while FGrid still holds the designed size: Layout, at the end, replaces FGrid with the
    // size that fits the window.
    FDesignedOuter = OuterSizeForDpi({FGrid, FGrid + FTextHeight}, Style, false, ExtendedStyle, dpi);
    if (FFont)
        ::DeleteObject(FFont);
    FFont = nullptr;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (NonClientMetricsForDpi(metrics, dpi))
        FFont = ::CreateFontIndirectW(&metrics.lfStatusFont);
    // A null font, left when the metrics could not be read, makes the control use the system's
    // default font.
    if (FText)
        ::SendMessageW(FText, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), TRUE);
    Layout();
}

void TPalettePanel::Layout()
{
    // Without a window the designed sizes stand, and MakeWindow places the panel by them.
    if (!Handle())
        return;
    // The swatches grow with the panel, square, the text line below them.
    RECT client{};
    ::GetClientRect(Handle(), &client);
    FSide = PaletteView::TSwatchGrid::For(client.right, client.bottom - FTextHeight, FMargin, FDesignedSide).Side;
    FGrid = 2 * FMargin + Columns * FSide + 1;
    // The window can be sized before its text control is made. A client area narrower than both
    // margins gives a width of 0, not a negative one.
    if (FText)
        ::MoveWindow(FText, FMargin, FGrid, std::max<int>(client.right - 2 * FMargin, 0), FTextHeight - 2, TRUE);
    ::InvalidateRect(Handle(), nullptr, TRUE);
}

bool TPalettePanel::Create(HWND owner)
{
    FOwner = owner;
    if (!TWindow::RegisterClass(ClassName, nullptr))
        return false;
    // MakeWindow needs FDesignedOuter before there is a window whose density could be asked.
    SizeFor(WindowDpi(owner));
    return true;
}

bool TPalettePanel::MakeWindow()
{
    // Made when first shown, where it is to stand: beside the viewer's window as it is then, on
    // its screen and never off it (a maximised window leaves no room at its right). A window
    // made elsewhere and moved before it is first shown may be shown where it was made.
    RECT frame{};
    ::GetWindowRect(FOwner, &frame);
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    const SIZE outer = FDesignedOuter;
    // If the screen cannot be asked, a space of exactly the panel's size at the owner's right
    // stands in: an owner with right edge 800 and top 100 and a panel of 300 by 340 give 800, 100
    // to 1100, 440.
    const RECT work = ::GetMonitorInfoW(::MonitorFromWindow(FOwner, MONITOR_DEFAULTTONEAREST), &screen)
                          ? screen.rcWork
                          : RECT{frame.right, frame.top, frame.right + outer.cx, frame.top + outer.cy};
    const TPoint at = Placement::BesideWindow({frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top},
                                              {outer.cx, outer.cy},
                                              {work.left, work.top, work.right - work.left, work.bottom - work.top});
    // The parameter travels as an untyped pointer, so it is made a TWindow pointer first; a plain
    // this would carry the derived type's address.
    HWND made = ::CreateWindowExW(ExtendedStyle, ClassName, L"Palette", Style, at.X, at.Y, outer.cx, outer.cy, FOwner,
                                  nullptr, ::GetModuleHandleW(nullptr), static_cast<TWindow*>(this));
    if (!made)
        return false;
    FText = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, 0, 0, 0,
                              0, made, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // The panel may stand on a screen with another density than its owner's. This call also gives
    // the new text control its font and place.
    SizeFor(WindowDpi(made));
    Describe(-1);
    return true;
}

void TPalettePanel::SetVisible(bool visible)
{
    // Hiding a panel that was never shown must not create it. Showing it does not activate it, so
    // the keyboard stays with the viewer.
    if (!Handle() && (!visible || !MakeWindow()))
        return;
    ::ShowWindow(Handle(), visible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

bool TPalettePanel::Visible() const
{
    return Handle() && ::IsWindowVisible(Handle());
}

void TPalettePanel::SetPalette(const HackTileset::TPalette& palette)
{
    FPalette = palette;
    Describe(FHover);
    if (Handle())
        ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TPalettePanel::SetColourUse(const TColourUse* use)
{
    // Tells "not counted" from "counted, and none found": without it the zeros stored for a null
    // use would put a cross on every swatch.
    FCounted = use != nullptr;
    FPixels = use ? use->Pixels(false) : std::array<uint64_t, 256>{};
    Describe(FHover);
    if (Handle())
        ::InvalidateRect(Handle(), nullptr, FALSE);
}

// A negative index means no highlight; any other must be below 256, as Describe and Paint index
// the palette with it unchecked.
void TPalettePanel::SetHighlight(int index)
{
    FHighlight = index;
    Describe(FHover);
    if (Handle())
        ::InvalidateRect(Handle(), nullptr, FALSE);
}

bool TPalettePanel::TakesKey(const MSG& message) const
{
    // True only for Ctrl+C sent to the panel itself; a negative key state means that Ctrl is down.
    return Handle() && message.hwnd == Handle() && message.message == WM_KEYDOWN && message.wParam == 'C' &&
           ::GetKeyState(VK_CONTROL) < 0;
}

void TPalettePanel::CopyValue(int index)
{
    if (index < 0 || index >= 256 || !::OpenClipboard(Handle()))
        return;
    ::EmptyClipboard();
    const HackTileset::TPaletteEntry& e = FPalette[static_cast<size_t>(index)];
    const std::wstring text = WidePath(PaletteView::ColourValue(e.Red, e.Green, e.Blue));
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
        std::memcpy(::GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        ::GlobalUnlock(memory);
        // Once SetClipboardData succeeds the system owns the memory, so it is freed here only on
        // failure.
        if (!::SetClipboardData(CF_UNICODETEXT, memory))
            ::GlobalFree(memory);
    }
    ::CloseClipboard();
}

void TPalettePanel::Key(WPARAM key)
{
    // The arrows stop at the grid's edges and do not wrap: from 255, Down would give 255 +
    // Columns, which is not below 256, so the index stays. Space, Enter and C act on the current
    // colour and return without moving it.
    int next = FCurrent;
    switch (key) {
    case VK_LEFT: next = FCurrent % Columns > 0 ? FCurrent - 1 : FCurrent; break;
    case VK_RIGHT: next = FCurrent % Columns < Columns - 1 ? FCurrent + 1 : FCurrent; break;
    case VK_UP: next = FCurrent >= Columns ? FCurrent - Columns : FCurrent; break;
    case VK_DOWN: next = FCurrent + Columns < 256 ? FCurrent + Columns : FCurrent; break;
    case VK_SPACE:
    case VK_RETURN:
        if (OnClick)
            OnClick(FCurrent);
        return;
    case 'C':
        if (::GetKeyState(VK_CONTROL) < 0)
            CopyValue(FCurrent);
        return;
    default: return;
    }
    FCurrent = next;
    // FHover is left alone, so the line describes the keyed colour until the pointer reaches
    // another swatch or something else refreshes the text.
    Describe(FCurrent);
    if (Handle())
        ::InvalidateRect(Handle(), nullptr, FALSE);
}

void TPalettePanel::SetMarked(const std::array<bool, 256>& marked)
{
    FMarked = marked;
    if (Handle())
        ::InvalidateRect(Handle(), nullptr, FALSE);
}

RECT TPalettePanel::SwatchRect(int index) const
{
    const TRect swatch = PaletteView::TSwatchGrid{FMargin, FSide}.Swatch(index);
    // A RECT holds edges rather than sizes, its right and bottom just outside the swatch.
    return {swatch.Left, swatch.Top, swatch.Left + swatch.Width, swatch.Top + swatch.Height};
}

int TPalettePanel::IndexAt(POINT point) const
{
    return PaletteView::TSwatchGrid{FMargin, FSide}.IndexAt({point.x, point.y});
}

// The colour under the pointer, else the highlighted one, else nothing.
void TPalettePanel::Describe(int index)
{
    if (!FText)
        return;
    // Callers pass FHover to refresh the line after a change of data; -1 there falls back to the
    // highlight, and without one the line is emptied.
    if (index < 0)
        index = FHighlight;
    std::string text;
    if (index >= 0) {
        const HackTileset::TPaletteEntry& e = FPalette[static_cast<size_t>(index)];
        text = PaletteView::SwatchText(index, e.Red, e.Green, e.Blue, FCounted, FPixels[static_cast<size_t>(index)]);
    }
    ::SetWindowTextW(FText, WidePath(text).c_str());
}

void TPalettePanel::Paint(HDC dc)
{
    RECT client{};
    ::GetClientRect(Handle(), &client);
    // The fill stops where the text line begins.
    client.bottom = FGrid;
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    const int extent = PaletteView::TSwatchGrid{FMargin, FSide}.Extent();
    const RECT grid{FMargin, FMargin, FMargin + extent, FMargin + extent};
    ::FillRect(dc, &grid, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    HPEN white = ::CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
    HPEN black = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    for (int index = 0; index < 256; ++index) {
        const RECT swatch = SwatchRect(index);
        const HackTileset::TPaletteEntry& e = FPalette[static_cast<size_t>(index)];
        HBRUSH brush = ::CreateSolidBrush(RGB(e.Red, e.Green, e.Blue));
        ::FillRect(dc, &swatch, brush);
        ::DeleteObject(brush);
        if (FCounted && FPixels[static_cast<size_t>(index)] == 0) {
            // A small cross, white round black: seen on any colour, the colour still seen round it.
            const int cx = (swatch.left + swatch.right) / 2, cy = (swatch.top + swatch.bottom) / 2, arm = FSide / 5;
            for (HPEN pen : {white, black}) {
                // The earlier pen is put back each time, so that neither pen is still selected
                // when both are deleted at the end.
                HGDIOBJ previous = ::SelectObject(dc, pen);
                ::MoveToEx(dc, cx - arm, cy - arm, nullptr);
                ::LineTo(dc, cx + arm, cy + arm);
                ::MoveToEx(dc, cx - arm, cy + arm, nullptr);
                ::LineTo(dc, cx + arm, cy - arm);
                ::SelectObject(dc, previous);
            }
        }
        if (FMarked[static_cast<size_t>(index)]) {
            // A small square in the middle, black round white: seen on any colour.
            const int cx = (swatch.left + swatch.right) / 2, cy = (swatch.top + swatch.bottom) / 2;
            // The right and bottom edges are not painted, so this is 5 by 5 pixels with 3 by 3 of
            // white inside.
            const RECT mark{cx - 2, cy - 2, cx + 3, cy + 3};
            const RECT inner{cx - 1, cy - 1, cx + 2, cy + 2};
            ::FillRect(dc, &mark, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
            ::FillRect(dc, &inner, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        }
    }
    if (::GetFocus() == Handle()) {
        // Where the keys act: a dotted frame round the colour.
        RECT swatch = SwatchRect(FCurrent);
        ::InflateRect(&swatch, 2, 2);
        ::DrawFocusRect(dc, &swatch);
    }
    // Drawn after all the swatches, since the black outer frame reaches one pixel beyond its own
    // and a later neighbour would paint over it. The two white frames together make a line two
    // pixels thick.
    if (FHighlight >= 0) {
        RECT swatch = SwatchRect(FHighlight);
        HBRUSH whiteBrush = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
        ::FrameRect(dc, &swatch, whiteBrush);
        RECT inner{swatch.left + 1, swatch.top + 1, swatch.right - 1, swatch.bottom - 1};
        ::FrameRect(dc, &inner, whiteBrush);
        RECT outer{swatch.left - 1, swatch.top - 1, swatch.right + 1, swatch.bottom + 1};
        ::FrameRect(dc, &outer, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    }
    ::DeleteObject(white);
    ::DeleteObject(black);
}

LRESULT TPalettePanel::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(Handle(), &paint);
        Paint(dc);
        ::EndPaint(Handle(), &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        // Reported as done, so that the background is not cleared before Paint fills it, which
        // would flicker.
        return 1;
    case WM_CTLCOLORSTATIC:
        ::SetBkColor(reinterpret_cast<HDC>(wParam), ::GetSysColor(COLOR_BTNFACE));
        // A system brush, which nobody has to delete.
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    case WM_LBUTTONDOWN: {
        const int index = IndexAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (index >= 0) {
            FCurrent = index;
            if (OnClick)
                OnClick(index);
        }
        return 0;
    }
    case WM_CONTEXTMENU: {
        // This message brings screen coordinates: the menu opens at them, while the hit test needs
        // them relative to the client area.
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        POINT inside = at;
        ::ScreenToClient(Handle(), &inside);
        const int index = IndexAt(inside);
        if (index < 0)
            return 0;
        const HackTileset::TPaletteEntry& e = FPalette[static_cast<size_t>(index)];
        const std::wstring text =
            L"&Copy Colour Value (" + WidePath(PaletteView::ColourValue(e.Red, e.Green, e.Blue)) + L")";
        HMENU menu = ::CreatePopupMenu();
        ::AppendMenuW(menu, MF_STRING, 1, text.c_str());
        // With TPM_RETURNCMD the call returns the chosen item's number, here 1, or 0 when the menu
        // is dismissed, and sends no command message.
        if (::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, Handle(), nullptr) == 1)
            CopyValue(index);
        ::DestroyMenu(menu);
        return 0;
    }
    case WM_KEYDOWN:
        Key(wParam);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ::InvalidateRect(Handle(), nullptr, FALSE);
        return 0;
    case WM_MOUSEMOVE: {
        // A request for WM_MOUSELEAVE is good for one leaving only, so it is made again on the
        // first move after each.
        if (!FTracking) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
            FTracking = ::TrackMouseEvent(&track) != FALSE;
        }
        const int index = IndexAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        if (index != FHover) {
            FHover = index;
            Describe(index);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        FTracking = false;
        FHover = -1;
        Describe(-1);
        return 0;
    case WM_SIZE:
        Layout();
        return 0;
    case WM_GETMINMAXINFO:
        // Never smaller than the designed swatches and their line.
        reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {FDesignedOuter.cx, FDesignedOuter.cy};
        return 0;
    case WM_DPICHANGED: {
        // Comes before the move, so that the smallest size allowed is already the new density's
        // when the window is resized; the resize then lays the panel out again through WM_SIZE.
        SizeFor(HIWORD(wParam));
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        ::SetWindowPos(Handle(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        ::InvalidateRect(Handle(), nullptr, TRUE);
        return 0;
    }
    case WM_CLOSE:
        // Closing only hides the panel, so its window, size and place are kept for the next
        // showing; the default handling would destroy it.
        SetVisible(false);
        if (OnHidden)
            OnHidden();
        return 0;
    case WM_DESTROY:
        if (FFont)
            ::DeleteObject(FFont);
        FFont = nullptr;
        // The child control is destroyed along with the panel; the null makes Describe and SizeFor
        // pass over it.
        FText = nullptr;
        return 0;
    default:
        return TWindow::OnMessage(message, wParam, lParam);
    }
}
