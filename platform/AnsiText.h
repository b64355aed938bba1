#pragma once

#include <string>
#include <string_view>

// Decodes 8-bit text in the Windows-1252 code page to UTF-8. Every byte maps to a
// character: the five bytes that code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) pass through as the control characters of the same value, never as U+FFFD.
std::string AnsiToUtf8(std::string_view text);
