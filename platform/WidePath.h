#pragma once

// Windows only: the UTF-16 name the wide file APIs take for a name the program carries in
// UTF-8 (its arguments, its derived names). The narrow APIs would read the bytes in the ANSI
// code page and garble every name outside it.

#ifdef _WIN32

#include "NativePath.h"

#include <string>
#include <string_view>

inline std::wstring WidePath(std::string_view utf8)
{
    const std::u16string path = PathFromNative(utf8);
    return std::wstring(path.begin(), path.end());
}

inline std::string Utf8FromWide(std::wstring_view wide)
{
    return NativeFromPath(std::u16string(wide.begin(), wide.end()));
}

#endif
