#pragma once

// What the window test's probe and its hook in the viewer's thread share: the questions sent
// to the viewer's window and the memory the hook answers in.

#include <windows.h>

// Sent to the viewer's window; the hook answers in its thread, before the window sees them.
inline constexpr wchar_t AskCursorMessage[] = L"TnxProbeCursor"; // Value: 1 for the busy cursor
inline constexpr wchar_t AskDpiMessage[] = L"TnxProbeDpi";       // WM_DPICHANGED with Dpi and Suggested
inline constexpr wchar_t CallMemoryName[] = L"TnxProbeCall";

struct TProbeCall {
    volatile LONG Answered;
    volatile LONG Value;
    LONG Dpi;
    RECT Suggested;
};
