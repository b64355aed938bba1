#pragma once

// The list of recently opened tilesets: newest first, each path once, at most ten. Paths are
// the system's bytes (std::string), so that a name that is not UTF-8 comes back as it went
// in; each entry is stored as text in a group of the user's settings by the rule below.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace RecentList {

inline constexpr int Limit = 10;

// The settings group the entries live in, beside the window's placement.
inline constexpr char Group[] = "RecentFiles";

// list with path put first (moved there if it was already in it), cut to Limit.
std::vector<std::string> Pushed(std::vector<std::string> list, const std::string& path);

// list without path (every copy of it); the rest keeps its order.
std::vector<std::string> Removed(std::vector<std::string> list, const std::string& path);

// What a viewer did to its list. Two viewers of one user (on two displays) share the stored
// list: each store does again, to the list as stored now, what this viewer did since its last
// store, so that neither wipes what the other stored meanwhile.
struct TChange {
    enum class TKind { Pushed, Removed, Cleared };
    TKind Kind;
    std::string Path; // none for Cleared
};

// list with changes done to it in order (Pushed and Removed as above, Cleared empties it).
std::vector<std::string> Replayed(std::vector<std::string> list, const std::vector<TChange>& changes);

// The entries are named by their place: "1" for the newest, up to "10".
std::string EntryName(int place);

// How a path is written as the text of an entry, and read back. Every byte string comes back
// exactly, and a valid UTF-8 name stays readable in the settings file:
// - a path that is valid UTF-8, holds no control character (U+0000 to U+001F, U+007F) and
//   does not begin with '%' is stored as it is;
// - any other path is stored as '%' followed by the path in which '%', each control byte and
//   each byte that is not part of valid UTF-8 is written %XX (two upper-case hexadecimal
//   digits), the rest as it is: "/home/ana/caf\xE9.tnx" is stored "%/home/ana/caf%E9.tnx".
std::string EntryText(std::string_view path);
// The path an entry's text holds; none for a text beginning with '%' that is not of the
// escaped form, which can come only from a hand edit.
std::optional<std::string> PathOfEntry(std::string_view text);

// The list from the texts of the stored entries, texts[i] holding the entry at place i + 1
// (empty for a missing entry or one that is not text): entries beyond Limit, empty ones,
// ones that do not read back and repeats of an earlier path are skipped.
std::vector<std::string> FromEntries(const std::vector<std::string>& texts);
// The texts of the entries to store for list, place 1 first, at most Limit.
std::vector<std::string> ToEntries(const std::vector<std::string>& list);

// The File > Open Recent item for the entry at place (1 to Limit) whose path reads as name
// (UTF-8, as the window shows it): "&1  name" to "&9  name", then "1&0  name", the digit
// being the item's mnemonic. name is shown as ShownOnOneLine shows it (a control character,
// which a menu would take for its shortcut column or a line break, as its visible symbol; a
// bidirectional control as its code point), and every '&' in it is doubled, so that none
// becomes a mnemonic.
std::string MenuLabel(int place, std::string_view name);

} // namespace RecentList
