#pragma once

// Whether a path names a regular file, asked so that nothing but a file is ever touched: a
// device's or a pipe's name is refused from its text (asking the system about a pipe already
// connects to it), and a question that waits on the network does not hold the window, which
// goes on painting and taking hand-offs meanwhile.

#include <windows.h>

#include <functional>
#include <string>

struct TFileCheck {
    bool Regular = false;
    std::wstring Reason; // why not, in the system's words where it has any
};

TFileCheck CheckRegularFile(const std::wstring& path);

// Runs work on a thread of its own and waits for it while the window paints and answers the
// messages other programs send (a hand-off only queues its file); input and the window's own
// commands wait. False when work has not ended within waitMs: its thread is then left to end
// by itself, so work holds what it touches.
bool RunWithoutHolding(std::function<void()> work, DWORD waitMs = INFINITE);

// The system's text for a Windows error, on one line.
std::wstring SystemReason(DWORD error);

// The detail a box about a file that did not open gives: its name as it may be shown, and,
// asked afresh, the system's reason when it does not open as a regular file now.
std::wstring OpenFailureDetail(const std::wstring& path);
