#pragma once

// Whether a path names a regular file, asked so that nothing but a file is ever touched: a
// device's or a pipe's name is refused from its text (asking the system about a pipe already
// connects to it), and a question that waits on the network does not hold the window, which
// goes on painting and taking hand-offs meanwhile.

#include <windows.h>

#include <string>

struct TFileCheck {
    bool Regular = false;
    std::wstring Reason; // why not, in the system's words where it has any
};

TFileCheck CheckRegularFile(const std::wstring& path);

// The system's text for a Windows error, on one line.
std::wstring SystemReason(DWORD error);

// The detail a box about a file that did not open gives: its name as it may be shown, and,
// asked afresh, the system's reason when it does not open as a regular file now.
std::wstring OpenFailureDetail(const std::wstring& path);
