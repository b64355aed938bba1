#pragma once

// Text from a file, a path or the settings (a tileset's title, a file's name) as it may be
// shown: every character that would act instead of show is made visible, so that a name
// always reads as the bytes it is made of. Such characters are the control characters
// (U+0000 to U+001F, U+007F, U+0080 to U+009F), the line and paragraph separators (U+2028,
// U+2029), which break a line, and the bidirectional controls (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069), which reorder what follows them:
// "x\u202Egpj.tnx" would read as ending in ".jpg". Text that holds none of them, and no
// byte outside valid UTF-8, comes back unchanged.

#include <string>
#include <string_view>

// For one line of a window (UTF-8 in and out): a control character of U+0000 to U+001F
// shows as its symbol U+2400 to U+241F ("\n" as U+240A), U+007F as U+2421; every other such
// character as its code point between angle brackets, "<U+202E>"; a byte that is not part
// of valid UTF-8 as its value, "<E9>".
std::string ShownOnOneLine(std::string_view text);

// For a terminal (bytes in, UTF-8 out): the bytes of valid UTF-8 stay as they are, save
// those of the characters above, which are written escaped, "\x1B" for U+001B and "\u202E"
// for U+202E; so is a byte that is not part of valid UTF-8, "\xE9". An escape sequence in
// a title thus reaches the terminal as text, never as a command.
std::string EscapedForTerminal(std::string_view text);
