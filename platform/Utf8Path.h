#pragma once

// std::filesystem paths to and from the UTF-8 text the program carries its names in. On
// Linux a path is its bytes; on Windows a path built from or turned into a narrow string goes
// through the C library's code page, so names outside it (Château.tnx) would come out
// garbled: there the conversion is made from and to UTF-8 explicitly.

#include <filesystem>
#include <string>
#include <string_view>

inline std::filesystem::path Utf8Path(std::string_view utf8)
{
#ifdef _WIN32
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
#else
    return std::filesystem::path(std::string(utf8));
#endif
}

inline std::string PathUtf8(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    return path.string();
#endif
}
