/*
 * Answers questions about DPI and window sizes with the newer user32 functions where they exist
 * and the older ones elsewhere. Each newer function is looked up by name once and its pointer kept
 * in a static, so the program still starts on a system without it.
 */
#include "Dpi.h"

namespace {

template <typename TFunction>
TFunction* User32Call(const char* name)
{
    return reinterpret_cast<TFunction*>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

UINT SystemDpi()
{
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 0;
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : DesignedDpi;
}

} // namespace

UINT WindowDpi(HWND window)
{
    static auto* forWindow = User32Call<UINT WINAPI(HWND)>("GetDpiForWindow");
    const UINT dpi = window && forWindow ? forWindow(window) : 0;
    return dpi ? dpi : SystemDpi();
}

int SystemMetricForDpi(int index, UINT dpi)
{
    static auto* forDpi = User32Call<int WINAPI(int, UINT)>("GetSystemMetricsForDpi");
    return forDpi ? forDpi(index, dpi) : ::GetSystemMetrics(index);
}

bool NonClientMetricsForDpi(NONCLIENTMETRICSW& metrics, UINT dpi)
{
    static auto* forDpi = User32Call<BOOL WINAPI(UINT, UINT, void*, UINT, UINT)>("SystemParametersInfoForDpi");
    // The system reads cbSize to learn which layout of the structure the caller has, so it is set
    // before either call.
    metrics.cbSize = sizeof metrics;
    return forDpi ? forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi) != 0
                  : ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) != 0;
}

SIZE OuterSizeForDpi(SIZE client, DWORD style, bool menu, DWORD exStyle, UINT dpi)
{
    static auto* forDpi = User32Call<BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
    RECT outer{0, 0, client.cx, client.cy};
    if (!forDpi || !forDpi(&outer, style, menu, exStyle, dpi))
        ::AdjustWindowRectEx(&outer, style, menu, exStyle);
    // The adjustment moves left and top below zero, so the size is a difference: edges at -8 and
    // 808 give 816.
    return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}
