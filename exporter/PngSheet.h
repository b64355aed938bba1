#pragma once

// Writes a tile sheet (or one tile) as a PNG: to a file, all or nothing, or to a stream.

#include "IndexedSheet.h"
#include "platform/TBitmap32.h"

#include <iosfwd>
#include <string>

namespace TilesetExport {

// Writes sheet (at least one pixel) as an 8-bit RGB PNG at path. The file is written to a
// temporary file in the same folder and renamed over path only when complete, so path
// never holds a partial PNG; on failure the temporary file is removed, path is left as it
// was, and the result says why ("" on success). A file replaced keeps its permissions; a
// new one gets those the umask allows.
std::string WriteSheetPng(const TBitmap32& sheet, const std::string& path);

// The same for an 8-bit palette PNG carrying image's 256 colours and its indices unchanged.
std::string WriteIndexedPng(const TIndexedImage& image, const std::string& path);

// The same PNGs written to out, such as standard output; "" on success.
std::string WriteSheetPng(const TBitmap32& sheet, std::ostream& out);
std::string WriteIndexedPng(const TIndexedImage& image, std::ostream& out);

} // namespace TilesetExport
