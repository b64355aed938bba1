/*
 * Keeps three texts and shows them in a status bar of three parts: status, readout and notice. The
 * setters store a text and call Layout, which measures all three in the bar's font, has the core
 * code share out the width, and then sends the part edges and texts to the bar. A status text that
 * had to be cut goes whole into a tooltip over its part. Create makes the bar; before that Layout
 * and SetDpi do nothing.
 */
#include "StatusLine.h"

#include "Dpi.h"

#include "core/StatusLayout.h"
#include "platform/WidePath.h"

#include <commctrl.h>

#include <algorithm>

namespace {

// What a part takes besides its text: its borders and the gap before the text, at 96 pixels
// per inch.
constexpr int PartMargin = 12;
// A readout cut narrower than this is hidden instead.
constexpr int LeastReadout = 40;

std::wstring Wide(const std::string& utf8)
{
    return WidePath(utf8);
}

} // namespace

bool TStatusLine::Create(HWND parent)
{
    FBar = ::CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, parent,
                             nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!FBar)
        return false;
    FDpi = WindowDpi(parent);
    UseStatusFont();
    FTip = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0,
                             0, parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // The bar works without its tooltip, so a failure here does not fail Create. The tool starts
    // with an empty rectangle and text, which Layout fills in.
    if (FTip) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = FBar;
        tool.uId = 0;
        tool.lpszText = const_cast<wchar_t*>(L"");
        ::SendMessageW(FTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return true;
}

// The system's status font at the window's DPI, set here so that the texts are measured in the
// font they are drawn in; the bar's height follows it.
void TStatusLine::UseStatusFont()
{
    NONCLIENTMETRICSW metrics{};
    // Without the metrics the font in use stays.
    if (!NonClientMetricsForDpi(metrics, FDpi))
        return;
    HFONT previous = FFont;
    FFont = ::CreateFontIndirectW(&metrics.lfStatusFont);
    ::SendMessageW(FBar, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
    // The old font is deleted only after the bar has been given the new one, so the bar never
    // holds a deleted font.
    if (previous)
        ::DeleteObject(previous);
}

void TStatusLine::SetDpi(UINT dpi)
{
    if (!FBar || dpi == FDpi)
        return;
    FDpi = dpi;
    UseStatusFont();
    Layout();
}

int TStatusLine::TextWidth(const std::string& text) const
{
    if (text.empty())
        return 0;
    const std::wstring wide = Wide(text);
    HDC dc = ::GetDC(FBar);
    // The same font as the bar's has to be selected here, or the widths would not match what is
    // drawn. The previous object goes back before the DC is released.
    HGDIOBJ previous = ::SelectObject(dc, FFont ? static_cast<HGDIOBJ>(FFont) : ::GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    ::SelectObject(dc, previous);
    ::ReleaseDC(FBar, dc);
    return size.cx;
}

void TStatusLine::SetStatus(const std::string& text)
{
    FStatus = text;
    Layout();
}

void TStatusLine::SetReadout(const std::string& text)
{
    // An unchanged readout is dropped here, which spares a full layout and a redraw of the bar.
    if (text == FReadout)
        return;
    FReadout = text;
    Layout();
}

void TStatusLine::SetNotice(const std::string& text)
{
    if (text == FNotice)
        return;
    FNotice = text;
    Layout();
}

void TStatusLine::Layout()
{
    if (!FBar)
        return;
    ::SendMessageW(FBar, WM_SIZE, 0, 0); // docked at the bottom
    RECT bar{};
    ::GetClientRect(FBar, &bar);
    const int margin = Scaled(PartMargin, FDpi);
    // Room is kept for the size grip, taken as wide as a vertical scroll bar: a bar of 500 with a
    // scroll bar of 17 leaves 483.
    const int room = std::max<int>(bar.right - SystemMetricForDpi(SM_CXVSCROLL, FDpi), 0);
    // An empty readout or notice asks for no width at all, while the status part asks for its
    // margin even when its text is empty.
    const TStatusPlaces places = LayOutStatusBar(
        room, {TextWidth(FStatus) + margin, FReadout.empty() ? 0 : TextWidth(FReadout) + margin,
               FNotice.empty() ? 0 : TextWidth(FNotice) + margin, Scaled(LeastReadout, FDpi)});
    // The margin comes off again, since only the text itself is fitted. The callback measures
    // candidate cuts in the bar's own font.
    const std::string shown = FitStatusText(FStatus, std::max(places.Status.Width - margin, 0),
                                            [this](std::string_view text) { return TextWidth(std::string(text)); });
    const int statusEnd = places.Status.X + places.Status.Width;
    // These are right edges, not widths, and -1 runs the last part to the bar's end. The maximum
    // keeps the edges in order: a status ending at 300 and a readout placed at 0 with width 0 give
    // 300 twice, an empty middle part.
    const int parts[] = {statusEnd, std::max(statusEnd, places.Readout.X + places.Readout.Width), -1};
    ::SendMessageW(FBar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    const std::wstring status = Wide(shown);
    // A part without width gets an empty text, so that a readout or notice left out earlier does
    // not linger.
    const std::wstring readout = places.Readout.Width > 0 ? Wide(FReadout) : std::wstring();
    ::SendMessageW(FBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(status.c_str()));
    ::SendMessageW(FBar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(readout.c_str()));
    const std::wstring notice = places.Notice.Width > 0 ? Wide(FNotice) : std::wstring();
    ::SendMessageW(FBar, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(notice.c_str()));
    if (FTip) {
        // The whole text, where the bar shows it cut.
        const std::wstring whole = shown == FStatus ? std::wstring() : Wide(FStatus);
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = FBar;
        // The window and id must match those given in Create, as the tooltip finds its tool by
        // this pair. The rectangle covers the status part alone, and an empty text shows no tip
        // when nothing was cut.
        tool.uId = 0;
        tool.rect = RECT{0, 0, parts[0], bar.bottom};
        tool.lpszText = const_cast<wchar_t*>(whole.c_str());
        ::SendMessageW(FTip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
        ::SendMessageW(FTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}
