#pragma once

#include "tileset/TilesetFormat.h"

// What the main window takes from a drag and drop: one local tileset file, nothing else.

#include <QString>

class QMimeData;

// The file name suffix of a tileset, as the open dialog's filter and the MIME glob have it
// (either case).
inline constexpr const char* TilesetSuffix = TilesetFormat::Suffix;

// The path of the one tileset file that data carries: exactly one URL, a local file (not a
// folder) that exists and whose name ends in TilesetSuffix. Empty for anything else: no
// data, text, several URLs, a remote URL, a folder, a missing file, another kind of file.
QString DroppedTilesetPath(const QMimeData* data);
