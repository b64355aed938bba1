/*
 * Turns a tile number and the pointer's place into one line of status text. SheetReadoutText
 * gathers what the window and the decoded sheet know into a TReadoutDetail, and ReadoutText builds
 * the pieces from it and the tile table and joins them with Separator. FitReadoutText then works
 * on the finished text alone, finding the piece boundaries again by that same Separator.
 * TTileTable answers which tiles share an image from a sorted index that it builds on demand and
 * drops when new addresses are assigned.
 */
#include "Readout.h"

#include "core/TileGrid.h"
#include "tileset/TilesetFormat.h"
#include "tileset/TilesetOnShow.h"

#include <algorithm>

namespace {

// Tiles named in full before the rest are only counted.
constexpr size_t NamedSharers = 8;

// Both the joint and the mark FitReadoutText cuts at, so no piece may contain it.
constexpr char Separator[] = "  \xC2\xB7  "; // U+00B7 MIDDLE DOT in UTF-8

// With ten others the first eight are listed and the text ends in "and 2 more".
std::string SharingText(const std::vector<int>& others)
{
    if (others.empty())
        return "not shared";
    std::string text = "shared with ";
    for (size_t i = 0; i < std::min(others.size(), NamedSharers); ++i)
        text += (i > 0 ? ", " : "") + std::to_string(others[i]);
    if (others.size() > NamedSharers)
        text += " and " + std::to_string(others.size() - NamedSharers) + " more";
    return text;
}

} // namespace

std::string HexText(uint32_t value, int digits)
{
    constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    // The body runs once even for 0, which gives "0" rather than an empty text.
    do {
        text.insert(text.begin(), Digits[value % 16]);
        value /= 16;
    } while (value != 0);
    // Compared before subtracting, since the unsigned difference would wrap for a value longer
    // than digits. 0x1A2 with 6 digits becomes "0001A2".
    if (digits > static_cast<int>(text.size()))
        text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
    return text;
}

void TTileTable::Assign(std::vector<int32_t> addresses)
{
    FAddresses = std::move(addresses);
    // SharingWith rebuilds the index only when the sizes differ, so without this a new table of
    // the same length would be answered from the old addresses.
    FByAddress.clear();
}

std::vector<int> TTileTable::SharingWith(int tile) const
{
    if (FByAddress.size() != FAddresses.size()) {
        FByAddress.resize(FAddresses.size());
        for (size_t i = 0; i < FAddresses.size(); ++i)
            FByAddress[i] = {FAddresses[i], static_cast<int>(i)};
        std::sort(FByAddress.begin(), FByAddress.end());
    }
    const int32_t address = Address(tile);
    // Tile numbers start at 0, so {address, 0} sorts no later than any entry of that address, and
    // the walk meets its tiles in ascending order. Addresses 100, 200, 100 sort to (100,0),
    // (100,2), (200,1), and tile 2 shares with 0.
    auto first = std::lower_bound(FByAddress.begin(), FByAddress.end(), std::pair{address, 0});
    std::vector<int> others;
    for (; first != FByAddress.end() && first->first == address; ++first)
        if (first->second != tile)
            others.push_back(first->second);
    return others;
}

std::string ReadoutText(const TTileTable& table, int tile, int shownTiles, const TReadoutDetail& detail)
{
    using namespace TilesetFormat;
    std::vector<std::string> pieces;
    if (!detail.Zoom.empty())
        pieces.push_back("Zoom " + detail.Zoom);
    // The test against Count() keeps the precondition of Address and SharingWith; shownTiles alone
    // would not.
    if (tile >= 0 && tile < shownTiles && tile < table.Count()) {
        pieces.push_back("Tile " + std::to_string(tile));
        if (detail.Columns > 0 && detail.Rows > 0 && detail.Columns * detail.Rows > 1)
            pieces.push_back(std::to_string(detail.Columns) + " \xC3\x97 " + std::to_string(detail.Rows) + " tiles");
        if (detail.PixelX >= 0 && detail.PixelX < TileSide && detail.PixelY >= 0 && detail.PixelY < TileSide) {
            pieces.push_back("pixel " + std::to_string(detail.PixelX) + ", " + std::to_string(detail.PixelY));
            const uint32_t c = detail.Colour;
            // Swaps red and blue, as Colour holds red in its lowest byte: 0x00C0B0A0 reads
            // "#A0B0C0".
            pieces.push_back("index " + std::to_string(detail.Index) + " #" +
                             HexText((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF), 6));
        }
        const TileGrid::TCell cell = TileGrid::CellOf(tile, std::max(1, detail.SheetColumns));
        pieces.push_back("row " + std::to_string(cell.Row) + ", column " + std::to_string(cell.Column));
        // The cast shows a negative address as its 32-bit pattern, so -1 reads 0xFFFFFFFF.
        pieces.push_back("address 0x" + HexText(static_cast<uint32_t>(table.Address(tile)), 8));
        pieces.push_back(SharingText(table.SharingWith(tile)));
    }
    if (table.Count() > shownTiles)
        pieces.push_back(std::to_string(table.Count()) + " tiles in the file, " + std::to_string(shownTiles) + " shown");
    std::string text;
    for (size_t i = 0; i < pieces.size(); ++i)
        text += (i > 0 ? Separator : "") + pieces[i];
    return text;
}

std::string FitReadoutText(std::string_view text, int width, const TReadoutMeasure& measure)
{
    if (measure(text) <= width)
        return std::string(text);
    // The longest run of whole pieces from the start that fits.
    const std::string_view separator = Separator;
    // Tries the cuts from the last separator backwards, so the first prefix that fits is the
    // longest. Each cut falls before a separator, never inside a UTF-8 character.
    size_t end = text.rfind(separator);
    while (end != std::string_view::npos) {
        if (measure(text.substr(0, end)) <= width)
            return std::string(text.substr(0, end));
        // Searching from end - 1 makes each round move left; at 0 that would wrap to the largest
        // position and search the whole text again.
        end = end == 0 ? std::string_view::npos : text.rfind(separator, end - 1);
    }
    return {};
}

std::string SheetReadoutText(const TTilesetOnShow* tileset, const TTileTable& table, int shownTiles,
                             const TReadoutPlace& place)
{
    using TilesetFormat::TileSide;
    // A selection wins over the hovered tile; with neither, tile is -1 and ReadoutText leaves out
    // the tile's pieces.
    const int tile = place.Selected >= 0 ? place.Selected : place.Hover;
    TReadoutDetail detail;
    detail.SheetColumns = place.Columns;
    // The level, while it is not actual size, where the sheet is looked at.
    if (tileset && place.Level != Zoom::TLevel{})
        detail.Zoom = Zoom::Text(place.Level);
    if (place.Selected >= 0 && place.Anchor >= 0) {
        const TileGrid::TCellRect rectangle = TileGrid::Rectangle(place.Anchor, place.Selected, place.Columns);
        detail.Columns = rectangle.Columns();
        detail.Rows = rectangle.Rows();
    }
    // The pixel under the pointer, while the pointer is over the tile the readout names and the
    // decoded sheet holds that tile.
    const TPoint origin = TileGrid::Origin(tile); // where the decoded sheet keeps it
    // With tile 5 selected and the pointer over tile 7, no pixel is told. These tests also keep
    // the read below inside the sheet, and origin unused while tile is -1.
    if (tileset && tile >= 0 && place.PointerTile == tile && static_cast<size_t>(tile) < tileset->Indices.TileCount() &&
        origin.X + TileSide <= tileset->Indices.Width()) {
        // A pointer on the tile's edge may round one pixel out of it.
        detail.PixelX = std::clamp(place.PixelInPointerTile.X, 0, TileSide - 1);
        detail.PixelY = std::clamp(place.PixelInPointerTile.Y, 0, TileSide - 1);
        uint8_t index = 0;
        // Reads a single pixel, whose row and column in the sheet are the tile's origin plus the
        // clamped position.
        tileset->Indices.ReadRow(origin.Y + detail.PixelY, origin.X + detail.PixelX, 1, &index);
        detail.Index = index;
        detail.Colour = HackTileset::SheetColour(tileset->Palette[index]);
    }
    return ReadoutText(table, tile, shownTiles, detail);
}
