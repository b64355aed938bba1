#include "StatusText.h"

#include "platform/AnsiText.h"
#include "tileset/TilesetFormat.h"

namespace {

constexpr std::string_view Separator = "   //   ";

// Where a path's folders end: on Windows after a '\\', a '/' or a drive's ':'; elsewhere only
// '/' separates, and '\\' and ':' are ordinary characters of a file's name.
#ifdef _WIN32
constexpr const char* PathSeparators = "\\:/";
#else
constexpr const char* PathSeparators = "/";
#endif

} // namespace

std::string FileNamePart(std::string_view path)
{
    const size_t cut = path.find_last_of(PathSeparators);
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string TitleText(std::string_view titleField)
{
    return AnsiToUtf8(titleField.substr(0, titleField.find('\0')));
}

std::string BuildStatusText(std::string_view path, std::string_view titleField, int32_t maxTiles,
                            int sheetHeight)
{
    std::string text = "File: " + FileNamePart(path);
    text += Separator;
    text += "Name: " + TitleText(titleField);
    text += Separator;
    text += "Version: ";
    text += TilesetFormat::VersionLabel(maxTiles);
    text += Separator;
    text += "Tilecount: " + std::to_string(sheetHeight / TilesetFormat::TileSide * TilesetFormat::TilesPerRow);
    return text;
}
