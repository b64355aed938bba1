/*
 * Judges a typed tile number against the sheet. Answer trims the text, checks that it is all
 * digits, converts it, and returns either the tile or the refusal that fits the step it failed at.
 */
#include "GoToTile.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace GoToTile {

std::string Prompt(int shown)
{
    return "Tile number (0 to " + std::to_string(shown - 1) + "):";
}

TAnswer Answer(std::string_view typed, int shown, int hiddenPartial)
{
    constexpr std::string_view Space = " \t\r\n\v\f";
    const size_t first = typed.find_first_not_of(Space);
    typed = first == std::string_view::npos ? std::string_view() : typed.substr(first, typed.find_last_not_of(Space) - first + 1);
    const std::string last = std::to_string(shown - 1);
    const bool digits = !typed.empty() && std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; });
    int tile = -1;
    // A number too large for int fails here while digits stays true, so it is refused below as a
    // missing tile, quoted as typed.
    const bool fits =
        digits && std::from_chars(typed.data(), typed.data() + typed.size(), tile).ec == std::errc();
    if (fits && tile < shown)
        return {tile, {}};
    // With 30 tiles shown and 4 hidden, 30 to 33 get this hint and 34 does not.
    if (fits && tile < shown + hiddenPartial)
        return {-1, "Tile " + std::to_string(tile) +
                        " is in the last partial row, which is hidden: turn on View > Show Last Partial Row to go to "
                        "it. The sheet shows tiles 0 to " + last + "."};
    if (digits)
        return {-1, "There is no tile " + std::string(typed) + " on the sheet: its tiles are 0 to " + last + "."};
    return {-1, "\xE2\x80\x9C" + std::string(typed) + "\xE2\x80\x9D is no tile number: give a whole number from 0 to " +
                    last + "."};
}

} // namespace GoToTile
