#pragma once

// The preview a file manager shows for a tileset: the sheet's first rows, reduced by
// averaging to fit a square of the size asked, written as a PNG whole or not at all.

#include "exporter/TilesetExport.h"
#include "platform/TBitmap32.h"

#include <string>
#include <vector>

namespace Thumbnail {

inline constexpr char ProgramName[] = "tileset-thumbnailer";

// Ten rows of ten tiles: a square of 320 × 320 pixels, as much of a set as reads at the
// sizes file managers ask for.
inline constexpr int PreviewRows = 10;
// What file managers ask for when they say nothing ("normal" thumbnails).
inline constexpr int DefaultSize = 128;

// Draws the preview of input into thumbnail: its first full rows of ten tiles (at most
// PreviewRows), or the tiles of a set of 1 to 9 in one row, reduced by area averaging so
// that neither side exceeds size, and never enlarged. The image section is inflated only as
// far as the tiles shown need, within the loader's limits, and only those tiles are decoded,
// so damage beyond them goes unnoticed. An image section that breaks off among them gives the
// tiles that inflated whole, the rest blank, as the viewer shows them. A tileset that cannot
// be read, is not a tileset, whose palette cannot be unpacked or whose image section breaks
// off before the first tile shown inflated whole gives the exporter's status and message, and
// no picture.
TilesetExport::TResult DrawThumbnail(const std::string& input, int size, TBitmap32& thumbnail);

// DrawThumbnail, then the picture made whole in memory as an RGB PNG and written into the
// output file itself (FileCommit::WriteInPlace): a file manager that holds output open reads
// the preview through its descriptor. A failure leaves no part of a preview there.
TilesetExport::TResult WriteThumbnail(const std::string& input, const std::string& output, int size);

// Area averaging: each pixel of the target is the mean of the source area it covers, parts
// of source pixels weighted by how much of them it covers. Targets no larger than the source
// (1 to its width and height); pixels are 0x00BBGGRR.
void ReduceByAveraging(const TBitmap32& source, TBitmap32& target);

struct TThumbnailOptions {
    bool Help = false;
    bool Version = false;
    int Size = DefaultSize;
    std::string Input;
    std::string Output;
    std::string Error; // a usage error; nothing else is set then
};

// [-s SIZE | --size SIZE | --size=SIZE] INPUT OUTPUT, -h / --help, --version, and "--"
// before names that start with "-".
TThumbnailOptions ParseThumbnailArguments(const std::vector<std::string>& arguments);

std::string ThumbnailHelpText();

} // namespace Thumbnail
