#pragma once

// What a Windows path names by its form alone, before any call of the system touches it:
// asking the system about a named pipe's name already connects to the pipe, and a device may
// wait forever. A viewer opens files only, so such names are refused from their text.

#include <string_view>

// Whether path names a device, a pipe or a mailslot rather than a file: the device namespace
// ("\\.\" and "\\?\" but for "\\?\X:\" and "\\?\UNC\"), the object namespace "\??\", the pipe
// and mailslot shares of any machine ("\\server\pipe\..."), or a reserved device name (CON,
// NUL, COM1, LPT1, CONIN$ ..., with any extension) as the last part of an ordinary path.
// Either slash separates.
bool NamesDeviceOrPipe(std::u16string_view path);

// Whether path lies on another machine ("\\server\share\..." or "\\?\UNC\..."), where asking
// about it may wait on the network.
bool NamesNetworkPath(std::u16string_view path);

// Whether a file dropped on the window is one it opens: an existing regular file (on Windows
// never a device's or a pipe's name, refused from its text) whose name ends in ".tnx" in any
// case, or whose first bytes are a tileset's. path as PathFromNative gives names.
bool IsDroppedTileset(std::u16string_view path);
