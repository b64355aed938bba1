#pragma once

// The window's pixels per inch and the system's sizes at them. A size designed at 96 pixels
// per inch is that many pixels there and grows in proportion elsewhere. The calls that take
// a DPI came with Windows 10 (1607); before it every window has the system's DPI, and these
// answer with the older calls.

#include <windows.h>

inline constexpr UINT DesignedDpi = 96;

// A designed length at dpi.
inline int Scaled(int designed, UINT dpi)
{
    return ::MulDiv(designed, static_cast<int>(dpi), static_cast<int>(DesignedDpi));
}

// The DPI of the window (of the system, for none).
UINT WindowDpi(HWND window);
// GetSystemMetrics at dpi.
int SystemMetricForDpi(int index, UINT dpi);
// The fonts and sizes of the windows' frames and bars at dpi.
bool NonClientMetricsForDpi(NONCLIENTMETRICSW& metrics, UINT dpi);
// The window's outer size around a client area of the given size, at dpi.
SIZE OuterSizeForDpi(SIZE client, DWORD style, bool menu, DWORD exStyle, UINT dpi);
