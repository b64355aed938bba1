#pragma once

// Text for the console the viewer was started from. The viewer is a windowed program, which
// the system gives no console of its own: a standard stream redirected to a file or a pipe is
// written as it is, otherwise the text goes to the console of the program that started it,
// if any.

#include <windows.h>

#include <string_view>

// Writes UTF-8 text to STD_OUTPUT_HANDLE or STD_ERROR_HANDLE: as UTF-16 through the console's
// own call when the stream is a console, whatever its code page; as its bytes to a file or a
// pipe; nowhere when there is neither.
void WriteStandard(DWORD stream, std::string_view utf8);
