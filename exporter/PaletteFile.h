#pragma once

// A tileset's palette as the palette files of paint programs: GIMP's .gpl, JASC's .pal
// (Paint Shop Pro and many editors) and Adobe's .act, 256 colours each, in index order.
// The viewer's Export Palette and tileset-export --palette write through here.

#include "IndexedSheet.h"
#include "PngSheet.h"

#include <optional>
#include <string>
#include <string_view>

namespace TilesetExport {

enum class TPaletteFormat { Gpl, JascPal, Act };

// The format a file name's suffix asks for (.gpl, .pal, .act, in any case); none for others.
std::optional<TPaletteFormat> PaletteFormatOf(std::string_view path);

// The file's bytes. name (UTF-8) goes into a .gpl's Name line with every control character
// left out, so a title can never add a line; the other formats carry no name.
std::string PaletteFileBytes(const TPalette& palette, TPaletteFormat format, std::string_view name = {});

// Writes the palette file at path, whole or not at all (as the PNGs are written).
TWriteResult WritePaletteFile(const TPalette& palette, TPaletteFormat format, const std::string& path,
                              std::string_view name = {});

} // namespace TilesetExport
