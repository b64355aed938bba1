#include "OpenableName.h"

#include "platform/NativePath.h"
#include "tileset/TilesetFormat.h"
#include "tileset/TilesetOnShow.h"

#include <array>
#include <string>

namespace {

bool IsSlash(char16_t c)
{
    return c == u'\\' || c == u'/';
}

char16_t Upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

// The part of path from offset to the next slash.
std::u16string_view PartAt(std::u16string_view path, size_t offset)
{
    if (offset >= path.size())
        return {};
    size_t end = offset;
    while (end < path.size() && !IsSlash(path[end]))
        ++end;
    return path.substr(offset, end - offset);
}

bool IsDriveRoot(std::u16string_view part)
{
    return part.size() == 2 && part[1] == u':' && Upper(part[0]) >= u'A' && Upper(part[0]) <= u'Z';
}

// A name the system takes for a device in any folder: its stem before the first dot, trailing
// spaces and dots dropped, is CON, PRN, AUX, NUL, COM0-9, LPT0-9 (the superscript digits
// too), CONIN$ or CONOUT$.
bool IsReservedName(std::u16string_view name)
{
    std::u16string_view stem = name.substr(0, name.find(u'.'));
    while (!stem.empty() && (stem.back() == u' ' || stem.back() == u'.'))
        stem.remove_suffix(1);
    for (std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
        if (SameIgnoringCase(stem, device))
            return true;
    if (stem.size() == 4 && (SameIgnoringCase(stem.substr(0, 3), u"COM") || SameIgnoringCase(stem.substr(0, 3), u"LPT"))) {
        const char16_t digit = stem[3];
        return (digit >= u'0' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
    }
    return false;
}

bool IsPipeShare(std::u16string_view share)
{
    return SameIgnoringCase(share, u"PIPE") || SameIgnoringCase(share, u"MAILSLOT");
}

// The offset of the server's name in a network path, or npos.
size_t ServerOffset(std::u16string_view path)
{
    if (path.size() < 3 || !IsSlash(path[0]) || !IsSlash(path[1]))
        return std::u16string_view::npos;
    if ((path[2] == u'?' || path[2] == u'.') && path.size() >= 4 && IsSlash(path[3])) {
        // "\\?\UNC\server\..." only: the rest of that namespace is local.
        return path[2] == u'?' && SameIgnoringCase(PartAt(path, 4), u"UNC") ? 8 : std::u16string_view::npos;
    }
    return 2;
}

} // namespace

bool NamesDeviceOrPipe(std::u16string_view path)
{
    if (path.size() >= 4 && IsSlash(path[0]) && path[1] == u'?' && path[2] == u'?' && IsSlash(path[3]))
        return true; // "\??\": the object namespace
    if (path.size() >= 4 && IsSlash(path[0]) && IsSlash(path[1]) && (path[2] == u'.' || path[2] == u'?') &&
        IsSlash(path[3])) {
        // Only "\\?\X:\..." and "\\?\UNC\server\share\..." name files there; their names are
        // taken as written, reserved names included.
        const std::u16string_view first = PartAt(path, 4);
        if (path[2] == u'?' && IsDriveRoot(first))
            return false;
        if (path[2] == u'?' && SameIgnoringCase(first, u"UNC")) {
            const std::u16string_view server = PartAt(path, 8);
            return IsPipeShare(PartAt(path, 8 + server.size() + 1));
        }
        return true;
    }
    const size_t server = ServerOffset(path);
    if (server != std::u16string_view::npos) {
        const std::u16string_view name = PartAt(path, server);
        if (IsPipeShare(PartAt(path, server + name.size() + 1)))
            return true;
    }
    size_t last = path.size();
    while (last > 0 && !IsSlash(path[last - 1]) && !(last == 2 && path[1] == u':'))
        --last;
    return IsReservedName(path.substr(last));
}

bool NamesNetworkPath(std::u16string_view path)
{
    return ServerOffset(path) != std::u16string_view::npos;
}

bool IsDroppedTileset(std::u16string_view path)
{
#ifdef _WIN32
    if (NamesDeviceOrPipe(path))
        return false;
#endif
    if (!IsExistingFile(path))
        return false;
    const std::string_view ascii = TilesetFormat::Suffix;
    const std::u16string suffix(ascii.begin(), ascii.end());
    const bool named = path.size() >= suffix.size() && SameIgnoringCase(path.substr(path.size() - suffix.size()), suffix);
    return named || StartsAsTileset(NativeFromPath(path));
}
