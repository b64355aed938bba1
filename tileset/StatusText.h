#pragma once

// The status line that describes the tileset on show, as the window and the exporter print it:
// "File: castle.tnx   //   Name: Castle   //   Version: 1.24   //   Tilecount: 1000"

#include <cstdint>
#include <string>
#include <string_view>

// The text after the last separator of path ('/'; on Windows also '\' and ':'); the whole
// path when it has none.
std::string FileNamePart(std::string_view path);

// The title field (32 bytes as stored) up to its first zero byte, decoded from
// Windows-1252 to UTF-8. A field without a zero byte shows all its bytes.
std::string TitleText(std::string_view titleField);

// path and the result are UTF-8. The tile count shown is that of the full rows of a sheet
// sheetHeight pixels high, not the count stored in the file.
std::string BuildStatusText(std::string_view path, std::string_view titleField, int32_t maxTiles,
                            int sheetHeight);
