/*
 * Edits the list of paths and turns it into stored text and back, holding no state: each edit
 * takes the list by value and returns the changed one. Pushed is built on Removed, and Replayed
 * runs recorded changes through both in order. ToEntries passes each path through EntryText on the
 * way to the settings; FromEntries passes each text through PathOfEntry on the way back and drops
 * what it can't use. The two text functions must stay exact inverses.
 */
#include "RecentList.h"

#include "core/ShownText.h"
#include "platform/NativePath.h"

#include <algorithm>
#include <cstdint>

namespace RecentList {

namespace {

constexpr char Escape = '%';

// The length of the valid UTF-8 sequence at the start of bytes, or 0.
size_t Utf8Length(std::string_view bytes)
{
    char32_t ignored;
    return DecodeOne(bytes, ignored);
}

bool IsControl(char c)
{
    const auto b = static_cast<uint8_t>(c);
    return b < 0x20 || b == 0x7F;
}

// Whether path can stand in the settings as it is.
bool IsPlain(std::string_view path)
{
    // A plain path can't begin with the escape character, because PathOfEntry takes a leading one
    // as the sign of the escaped form.
    if (!path.empty() && path[0] == Escape)
        return false;
    for (size_t i = 0; i < path.size();) {
        const size_t length = Utf8Length(path.substr(i));
        // Testing the first byte is enough: in valid UTF-8 a control byte is a whole sequence, and
        // longer sequences hold only bytes from 0x80 up.
        if (length == 0 || IsControl(path[i]))
            return false;
        i += length;
    }
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void PutEscaped(std::string& out, char c)
{
    constexpr char Digits[] = "0123456789ABCDEF";
    // Unsigned, so that a byte such as 0xE9 gives the indexes 14 and 9 and not a negative one.
    const auto b = static_cast<uint8_t>(c);
    out += Escape;
    out += Digits[b >> 4];
    out += Digits[b & 0x0F];
}

} // namespace

std::vector<std::string> Pushed(std::vector<std::string> list, const std::string& path)
{
    // Removing first keeps the path unique, and re-opening a path already in a full list pushes no
    // other one out.
    list = Removed(std::move(list), path);
    list.insert(list.begin(), path);
    if (list.size() > static_cast<size_t>(Limit))
        list.resize(Limit);
    return list;
}

std::vector<std::string> Removed(std::vector<std::string> list, const std::string& path)
{
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    return list;
}

std::vector<std::string> Replayed(std::vector<std::string> list, const std::vector<TChange>& changes)
{
    for (const TChange& change : changes) {
        switch (change.Kind) {
        case TChange::TKind::Pushed:
            list = Pushed(std::move(list), change.Path);
            break;
        case TChange::TKind::Removed:
            list = Removed(std::move(list), change.Path);
            break;
        case TChange::TKind::Cleared:
            list.clear();
            break;
        }
    }
    return list;
}

std::string EntryName(int place)
{
    return std::to_string(place);
}

std::string EntryText(std::string_view path)
{
    if (IsPlain(path))
        return std::string(path);
    std::string text(1, Escape);
    for (size_t i = 0; i < path.size();) {
        const size_t length = Utf8Length(path.substr(i));
        // The escape character is itself escaped, or a literal "%41" in the path would read back
        // as "A". The path "%a" becomes "%%25a".
        if (length == 0 || IsControl(path[i]) || path[i] == Escape) {
            PutEscaped(text, path[i]);
            ++i;
        } else {
            text.append(path.substr(i, length));
            i += length;
        }
    }
    return text;
}

std::optional<std::string> PathOfEntry(std::string_view text)
{
    if (text.empty() || text[0] != Escape)
        return std::string(text);
    if (text.size() == 1)
        return std::nullopt; // the escaped form of a path always holds a character
    std::string bytes;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != Escape) {
            bytes += text[i];
            continue;
        }
        // Both digits must lie inside the text; a failed high digit also keeps the next line from
        // reading past the end.
        const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        bytes += static_cast<char>(high << 4 | low);
        // The loop's own increment takes the third character of the group.
        i += 2;
    }
    return bytes;
}

std::vector<std::string> FromEntries(const std::vector<std::string>& texts)
{
    std::vector<std::string> list;
    // Limit counts places read, not paths kept, so a skipped entry isn't made up for by one beyond
    // the limit.
    for (size_t place = 0; place < texts.size() && place < static_cast<size_t>(Limit); ++place) {
        std::optional<std::string> path = PathOfEntry(texts[place]);
        if (path && !path->empty() && std::find(list.begin(), list.end(), *path) == list.end())
            list.push_back(std::move(*path));
    }
    return list;
}

std::vector<std::string> ToEntries(const std::vector<std::string>& list)
{
    std::vector<std::string> texts;
    for (size_t place = 0; place < list.size() && place < static_cast<size_t>(Limit); ++place)
        texts.push_back(EntryText(list[place]));
    return texts;
}

std::string MenuLabel(int place, std::string_view name)
{
    // Place 10 puts the mnemonic on its 0, since 1 already belongs to the first item.
    std::string label = place < 10 ? "&" + std::to_string(place) : "1&0";
    label += "  ";
    for (const char c : ShownOnOneLine(name)) {
        if (c == '&')
            label += '&';
        label += c;
    }
    return label;
}

} // namespace RecentList
