#pragma once

// What a command-line program needs of its system beyond the C++ library: its arguments in
// UTF-8, whether a standard stream is a terminal, and binary standard output.

#include <cstdio>
#include <string>
#include <vector>

// The arguments after the program's name, in UTF-8. On Windows they are read from the wide
// command line, so that names outside the ANSI code page arrive whole.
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
