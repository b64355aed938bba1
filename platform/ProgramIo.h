#pragma once

// What a command-line program needs of its system beyond the C++ library: its arguments in
// UTF-8, whether a standard stream is a terminal, and binary standard output.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The arguments after the program's name, in UTF-8. On Windows they are read from the wide
// command line, so that names outside the ANSI code page arrive whole, and an argument with
// a wildcard outside quotes stands for the names that match it in its folder, in order (the
// argument itself where none does), as the shell leaves that to Windows programs.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Whether stream is a terminal (on Windows a console: the NUL device is none).
bool IsTerminal(std::FILE* stream);

// Makes std::cout and std::cerr, where they are a Windows console, write their UTF-8 text as
// UTF-16 through the console's own call, so that it shows right whatever the console's code
// page. Nothing changes for a file or a pipe, nor elsewhere.
void UseConsoleText();

// Makes stream write its bytes as they are: Windows would turn each line feed of a PNG into
// a carriage return and a line feed. Nothing to do elsewhere.
void SetBinaryMode(std::FILE* stream);

// A command-line tool's argument as the C runtime of Windows cuts it, and whether it holds a
// wildcard (* or ?) outside double quotes, which the tool expands to the matching names as
// Windows programs do: the shell leaves that to them.
struct TToolArgument {
    std::u16string Text;
    bool Wildcard = false;

    bool operator==(const TToolArgument&) const = default;
};

// A Windows command line cut as CommandLineToArgvW cuts it, the program's name first: that
// name runs to the first blank, or between double quotes, with no escape; after it, 2n
// backslashes before a double quote are n and the quote begins or ends a quoted stretch,
// 2n+1 are n and a literal quote, other backslashes are themselves; a run of quotes counts
// as CommandLineToArgvW counts it (inside a quoted stretch "" is a literal quote that ends
// the stretch).
std::vector<TToolArgument> SplitToolCommandLine(std::u16string_view line);
