#pragma once

// File names as the system keeps them (bytes, mostly UTF-8) and as the viewer carries them
// (UTF-16, in its strings and in the hand-off record). A byte that is not part of valid UTF-8
// travels as the lone surrogate U+DC80 + byte and turns back into the same byte, so that every
// name the system can hold comes through unchanged.

#include <string>
#include <string_view>

std::u16string PathFromNative(std::string_view bytes);

// The length of the valid UTF-8 sequence at the start of bytes (not empty) and its code
// point, or 0: overlong forms, encoded surrogates and code points past U+10FFFF are not valid.
size_t DecodeOne(std::string_view bytes, char32_t& c);

// The bytes of a name PathFromNative gave, exactly; any other lone surrogate becomes U+FFFD.
std::string NativeFromPath(std::u16string_view path);

// Whether path (as PathFromNative gives names) names an existing regular file, links followed.
bool IsExistingFile(std::u16string_view path);

// path made absolute by joining it to the current folder, and only that: "." and ".." stay,
// for only the file system can tell what they name (a ".." after a link leaves the link's
// target). An absolute path comes back as it is.
std::u16string AbsolutePath(std::u16string_view path);

#ifndef _WIN32
// path made absolute as AbsolutePath makes it, when the result names the same file to any
// process: empty when the current folder cannot be read (it lies deeper than the system's
// path limit, or is gone) or when the result is too long to be opened by its name.
std::u16string NameableAbsolutePath(std::u16string_view path);
#endif
