/*
 * Finds the tileset a number of steps away from the current one in its folder. NeighbourTileset
 * lists the folder, keeps the visible tileset names, makes sure the current name is among them,
 * sorts them with NaturalCompare and steps round the sorted list. The sort works on UTF-16 units
 * made once per name, while the path itself is kept beside them to recognise the current file and
 * to build the result.
 */
#include "FolderOrder.h"

#include "core/CaseFold.h"
#include "platform/NativePath.h"
#include "tileset/TilesetFormat.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The run of digits that starts at at.
std::u16string_view Digits(std::u16string_view text, size_t at)
{
    size_t end = at;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    return text.substr(at, end - at);
}

// Compares digit runs as text, never as integers, so a run of any length cannot overflow. Once
// leading zeros are gone the longer run is the larger: "007" against "10" becomes "7" against
// "10", one digit against two.
int CompareNumbers(std::u16string_view a, std::u16string_view b)
{
    const auto significant = [](std::u16string_view digits) {
        size_t zeros = 0;
        // Stops before the last digit, so that "000" becomes "0" and not an empty run.
        while (zeros + 1 < digits.size() && digits[zeros] == u'0')
            ++zeros;
        return digits.substr(zeros);
    };
    const std::u16string_view x = significant(a);
    const std::u16string_view y = significant(b);
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    const int order = x.compare(y);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// A name as NaturalCompare takes it, as UTF-16: the bytes of a POSIX name through
// PathFromNative, the units of a Windows name as they are.
[[maybe_unused]] std::u16string Units(const std::string& native)
{
    return PathFromNative(native);
}

[[maybe_unused]] std::u16string Units(const std::wstring& native)
{
    return std::u16string(native.begin(), native.end());
}

std::u16string NameUnits(const std::filesystem::path& name)
{
    return Units(name.native());
}

bool EndsWithSuffix(std::u16string_view name)
{
    const std::string_view suffix = TilesetFormat::Suffix;
    if (name.size() < suffix.size())
        return false;
    const std::u16string_view end = name.substr(name.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i)
        if (CaseFolded(end[i]) != CaseFolded(static_cast<char16_t>(suffix[i])))
            return false;
    return true;
}

struct TName {
    std::filesystem::path Name;
    std::u16string Units;
};

} // namespace

int NaturalCompare(std::u16string_view a, std::u16string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::u16string_view x = Digits(a, i);
            const std::u16string_view y = Digits(b, j);
            if (const int order = CompareNumbers(x, y); order != 0)
                return order;
            // The runs may be equal in value but not in length, as in "a007" and "a7", so each
            // name keeps a position of its own.
            i += x.size();
            j += y.size();
            continue;
        }
        const char16_t x = CaseFolded(a[i]);
        const char16_t y = CaseFolded(b[j]);
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One name is used up and the other is not: the shorter comes first.
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Reached by names such as "Set1" and "set01" that tie so far. Comparing the raw units leaves
    // 0 for identical names only, which keeps the sort's result independent of the listing order.
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int NaturalCompare(std::string_view a, std::string_view b)
{
    return NaturalCompare(std::u16string_view(PathFromNative(a)), std::u16string_view(PathFromNative(b)));
}

std::filesystem::path NeighbourTileset(const std::filesystem::path& current, int step)
{
    namespace fs = std::filesystem;
    const fs::path name = current.filename();
    const fs::path folder = current.parent_path();
    std::vector<TName> names;
    std::error_code error;
    fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error);
    // A folder that cannot be opened skips the loop, and an error midway ends it with the names
    // read so far.
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const fs::path entryName = entry->path().filename();
        std::u16string units = NameUnits(entryName);
        std::error_code typeError;
        // With typeError passed, an entry whose type cannot be read counts as no regular file
        // instead of throwing.
        if (units.empty() || units[0] == u'.' || !EndsWithSuffix(units) || !entry->is_regular_file(typeError))
            continue;
        names.push_back({entryName, std::move(units)});
    }
    // The current file may be deleted, hidden or named without the suffix. Adding it gives it a
    // place in the order to step from, and means the search below always finds it.
    if (std::none_of(names.begin(), names.end(), [&](const TName& n) { return n.Name == name; }))
        names.push_back({name, NameUnits(name)});
    if (names.size() < 2 || step == 0)
        return {};
    std::sort(names.begin(), names.end(),
              [](const TName& a, const TName& b) { return NaturalCompare(a.Units, b.Units) < 0; });
    const auto count = static_cast<int64_t>(names.size());
    const auto at = static_cast<int64_t>(std::find_if(names.begin(), names.end(), [&](const TName& n) { return n.Name == name; }) - names.begin());
    // The remainder of a negative number is negative in C++, hence the added count: with 5 names,
    // step -1 from place 0 gives -1, then 4, the last name. The 64-bit type keeps at + step from
    // overflowing.
    const int64_t next = ((at + step) % count + count) % count;
    return folder / names[static_cast<size_t>(next)].Name;
}
