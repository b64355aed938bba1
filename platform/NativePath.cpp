/*
 * Converts file names between the system's bytes and UTF-16 without losing undecodable bytes, and
 * answers questions about paths in the UTF-16 form. Decoding takes one sequence at a time and
 * escapes a single byte whenever none is valid; encoding undoes this by looking for surrogate
 * pairs first and escapes second. The path functions convert back to native form only for the
 * system call, while on Windows the units are copied across as they are. The stricter
 * absolute-path function builds on the plain one and rejects what that one could not complete.
 */
#include "NativePath.h"

#include <cstdint>

#ifdef _WIN32
#include <windows.h>
#else
#include <climits>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Only bytes from 0x80 up fail to decode, so escapes lie in U+DC80 to U+DCFF: byte 0xE9 becomes
// U+DCE9.
constexpr char16_t EscapeBase = 0xDC00;

// Writes the shortest form, U+00E9 as C3 A9. Surrogates are not checked for, so callers must pair
// or replace them first.
void PutUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

size_t DecodeOne(std::string_view bytes, char32_t& c)
{
    const auto b0 = static_cast<uint8_t>(bytes[0]);
    size_t length;
    char32_t min;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    } else if ((b0 & 0xE0) == 0xC0) {
        // min is the least code point that needs this length, which exposes overlong forms: C0 80
        // decodes to 0, below 0x80. For E2 82 AC, c goes from 0x2 to 0x82 to 0x20AC. When 0 is
        // returned, c may hold a partial value.
        length = 2, min = 0x80, c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, min = 0x800, c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, c = b0 & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        c = c << 6 | (b & 0x3F);
    }
    // Overlong forms and encoded surrogates are not UTF-8: they would not come back the same.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

std::u16string PathFromNative(std::string_view bytes)
{
    std::u16string path;
    path.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t c = 0;
        const size_t length = DecodeOne(bytes, c);
        if (length == 0) {
            // Only one byte is consumed, so a valid character right after it is still found: E2 41
            // gives U+DCE2, then 'A'.
            path += static_cast<char16_t>(EscapeBase + static_cast<uint8_t>(bytes[0]));
            bytes.remove_prefix(1);
            continue;
        }
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600; its upper bits 0x3D give D83D and its low ten bits
            // 0x200 give DE00.
            c -= 0x10000;
            path += static_cast<char16_t>(0xD800 + (c >> 10));
            path += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            path += static_cast<char16_t>(c);
        }
        bytes.remove_prefix(length);
    }
    return path;
}

std::string NativeFromPath(std::u16string_view path)
{
    std::string bytes;
    bytes.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i];
        // Must come before the escape test, because a low half can lie in the escape range: D83D
        // DC80 is U+1F480, not the byte 0x80. PathFromNative never gives a lone high surrogate, so
        // its escapes cannot be taken for half of a pair.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
            PutUtf8(bytes, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(path[i + 1]) - 0xDC00));
            ++i;
        } else if (unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF) {
            bytes += static_cast<char>(unit - EscapeBase);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            PutUtf8(bytes, 0xFFFD);
        } else {
            PutUtf8(bytes, unit);
        }
    }
    return bytes;
}

bool IsExistingFile(std::u16string_view path)
{
#ifdef _WIN32
    // Windows keeps names in UTF-16 already: the path goes to the wide call as it is.
    const std::wstring wide(path.begin(), path.end());
    const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
    struct stat st {};
    return !path.empty() && ::stat(NativeFromPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
#endif
}

std::u16string AbsolutePath(std::u16string_view path)
{
#ifdef _WIN32
    // The system's own rule: drive-relative names (D:castle.tnx) and \\?\ names included.
    if (path.empty())
        return std::u16string(path);
    const std::wstring wide(path.begin(), path.end());
    // Without a buffer the call returns the size including the terminating zero; the second call
    // returns the length without it. A length not below size therefore means the result no longer
    // fitted, and the path is returned unchanged.
    const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(size, L'\0');
    const DWORD length = size ? ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr) : 0;
    if (length == 0 || length >= size)
        return std::u16string(path);
    return std::u16string(full.begin(), full.begin() + length);
#else
    if (path.empty() || path.front() == u'/')
        return std::u16string(path);
    std::string folder(PATH_MAX, '\0');
    if (!::getcwd(folder.data(), folder.size()))
        return std::u16string(path);
    folder.resize(std::char_traits<char>::length(folder.c_str()));
    std::u16string joined = PathFromNative(folder);
    // The root folder already ends in a slash: "/" and "a" must give "/a", not "//a".
    if (joined.empty() || joined.back() != u'/')
        joined += u'/';
    return joined + std::u16string(path);
#endif
}

#ifndef _WIN32
std::u16string NameableAbsolutePath(std::u16string_view path)
{
    // AbsolutePath gives a relative name back as it came when the current folder is unknown.
    std::u16string absolute = AbsolutePath(path);
    // The limit counts bytes and includes the terminating zero, so the name is measured in native
    // form and must stay below PATH_MAX. One UTF-16 unit can take three bytes.
    if (absolute.empty() || absolute.front() != u'/' || NativeFromPath(absolute).size() >= PATH_MAX)
        return {};
    return absolute;
}
#endif
