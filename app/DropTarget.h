#pragma once

#include "tileset/TilesetFormat.h"

// What the main window takes from a drag and drop: local tileset files, nothing else.

#include <QString>
#include <QStringList>

class QMimeData;

// The file name suffix of a tileset, as the open dialog's filter and the MIME glob have it
// (either case).
inline constexpr const char* TilesetSuffix = TilesetFormat::Suffix;

// The tileset files that data carries, in its order: each a local file (not a folder) that
// exists and either begins as a tileset, whatever its name, or is named as one (then a damaged
// file is told as any open tells it). Other URLs among them are passed over. Empty when none
// is taken: no data, text, remote URLs, folders, missing files, other kinds of file.
QStringList DroppedTilesetPaths(const QMimeData* data);
