#pragma once

// A small modal box with one line of text to type: Go to Tile's. The text field takes any
// text, so that a number is read whole as typed.

#include <windows.h>

#include <optional>
#include <string>

// What was typed, or nothing when the box was cancelled.
std::optional<std::wstring> AskText(HWND owner, const std::wstring& title, const std::wstring& prompt,
                                    const std::wstring& initial);
