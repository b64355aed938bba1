#pragma once

// Reads a PNG as pixel editors write it (palette, grey, RGB, with or without alpha, 1 to 16
// bits, interlaced or not) through libpng, a row at a time into a sink, so that memory stays a
// row's worth whatever the file claims. Colours must be exact: 16-bit samples whose two bytes
// differ, and pixels that are not fully opaque, are refused naming the pixel.

#include "tileset/HackTileset.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TilesetExport {

// Takes what ReadPng finds. A non-empty text returned refuses the image: reading stops and
// the text is the error.
class TPngSink {
public:
    // First, before any pixel is decoded: the image's size.
    virtual std::string Size(int width, int height) = 0;
    // The palette of a palette image, before its pixels.
    virtual void Palette(const std::vector<HackTileset::TPaletteEntry>&) {}
    // count pixels of row y, from column x on, step columns apart (an interlaced image comes
    // in seven passes): palette indices of a palette image, else colours 0x00BBGGRR.
    virtual std::string Indices(int y, int x, int step, int count, const uint8_t* indices) = 0;
    virtual std::string Colours(int y, int x, int step, int count, const uint32_t* colours) = 0;
    // How a pixel is named in an error.
    virtual std::string PixelName(int x, int y) { return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

protected:
    ~TPngSink() = default;
};

enum class TPngStatus {
    Read,
    CannotOpen, // missing, unreadable, not a regular file
    Damaged,    // not a PNG, cut short, corrupt, or colours that are not exact
    Refused,    // the sink refused it
    OutOfMemory,
};

struct TPngResult {
    TPngStatus Status = TPngStatus::Read;
    std::string Message;
    bool Ok() const { return Status == TPngStatus::Read; }
};

TPngResult ReadPng(const std::string& path, TPngSink& sink);

} // namespace TilesetExport
