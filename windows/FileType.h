#pragma once

// The optional per-user file association of .tnx with this viewer, under
// HKEY_CURRENT_USER\Software\Classes (no administrator rights), made by --register-file-type
// and taken back by --unregister-file-type: a ProgId with the tileset type's icon and this
// program's own quoted path as its open command, listed among the extension's "Open with"
// programs. The extension's default is taken only when it is free or already ours, so that
// another program's association survives both switches.

#include <optional>
#include <string>
#include <vector>

inline constexpr wchar_t RegisterFileTypeOption[] = L"--register-file-type";
inline constexpr wchar_t UnregisterFileTypeOption[] = L"--unregister-file-type";

// When the arguments (the program's name first) ask for one of the switches: does it, tells
// what was done on standard output (or the console the viewer was started from), and
// returns the exit status. Otherwise nothing, and the viewer starts as ever.
std::optional<int> RunFileTypeSwitch(const std::vector<std::wstring>& arguments);
