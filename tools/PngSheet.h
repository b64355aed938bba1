#pragma once

// Writes a tile sheet as a PNG file, all or nothing.

#include "platform/TBitmap32.h"

#include <string>

namespace TilesetExport {

// Writes sheet (at least one pixel) as an 8-bit RGB PNG at path. The file is written to a
// temporary file in the same folder and renamed over path only when complete, so path
// never holds a partial PNG; on failure the temporary file is removed, path is left as it
// was, and the result says why ("" on success).
std::string WriteSheetPng(const TBitmap32& sheet, const std::string& path);

} // namespace TilesetExport
