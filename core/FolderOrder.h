#pragma once

// Stepping through the tilesets of a folder: names in natural order, so that set2 comes
// before set10, wrapping at either end. Names are compared as UTF-16, the form the window
// shows them in; a name that is not valid UTF-8 is compared with each of its stray bytes as
// the unit U+DC80 + byte (as PathFromNative gives it), so that it is visited too.

#include <filesystem>
#include <string_view>

// < 0, 0 or > 0 as a sorts before, with or after b: runs of the digits 0 to 9 compare by
// their value (leading zeros aside), the rest unit by unit by their simple case folding;
// names that still tie compare by their units.
int NaturalCompare(std::u16string_view a, std::u16string_view b);
// The same order over names as the system's bytes.
int NaturalCompare(std::string_view a, std::string_view b);

// The tileset (a regular file, or a link to one, whose name ends in ".tnx" of any case;
// hidden files, whose names begin with '.', left out) step places after (step > 0) or before
// (step < 0) current in current's folder, wrapping around; current itself need not exist any
// more. Empty when step is 0 or the folder holds no other tileset, or cannot be listed. The
// folder is listed and nothing is opened.
std::filesystem::path NeighbourTileset(const std::filesystem::path& current, int step);
