#pragma once

// Writes a tile sheet (or one tile) as a PNG: to a file, all or nothing, to an open file, or
// to a stream.

#include "IndexedSheet.h"
#include "platform/TBitmap32.h"

#include <cstdio>
#include <iosfwd>
#include <string>

namespace TilesetExport {

enum class TWriteStatus {
    Ok,
    NothingToWrite, // the image has no pixels
    OutOfMemory,    // memory ran out while encoding, on either thread
    WriteFailed,    // the system refused the bytes: a missing folder, a full disk
};

// What a write did; Message says what failed and why, naming the output, when not Ok.
struct TWriteResult {
    TWriteStatus Status = TWriteStatus::Ok;
    std::string Message;

    bool Ok() const { return Status == TWriteStatus::Ok; }
};

// Writes sheet (at least one pixel) as an 8-bit RGB PNG at path. The file is written to a
// temporary file in the same folder and renamed over path only when complete and on the
// disk, so path never holds a partial PNG; on failure the temporary file is removed and path
// is left as it was. A file replaced keeps its permissions; a new one gets those the umask
// allows.
TWriteResult WriteSheetPng(const TBitmap32& sheet, const std::string& path);

// The same for an 8-bit palette PNG carrying image's 256 colours and its indices unchanged.
TWriteResult WriteIndexedPng(const TIndexedImage& image, const std::string& path);

// The same PNGs written to out, such as standard output.
TWriteResult WriteSheetPng(const TBitmap32& sheet, std::ostream& out);
TWriteResult WriteIndexedPng(const TIndexedImage& image, std::ostream& out);

// The same PNGs written to file, which the caller opened and closes (a file of a batch);
// name is what a failure names.
TWriteResult WriteSheetPng(const TBitmap32& sheet, std::FILE* file, const std::string& name);
TWriteResult WriteIndexedPng(const TIndexedImage& image, std::FILE* file, const std::string& name);

} // namespace TilesetExport
