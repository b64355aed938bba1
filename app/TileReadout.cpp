/*
 * Builds the readout line for one tile: its number, place, address and the other tiles that use
 * the same address. The table keeps the addresses in tile order and, beside them, an index sorted
 * by address that is built at the first question about sharing. ReadoutText checks the tile number
 * before it asks the table anything.
 */
#include "TileReadout.h"

#include "tileset/TilesetFormat.h"

#include <QStringList>

#include <algorithm>

namespace {

// Tiles named in full before the rest are only counted.
constexpr size_t NamedSharers = 8;

const QString Separator = QStringLiteral("  \u00B7  ");

QString SharingText(const std::vector<int>& others)
{
    if (others.empty())
        return QStringLiteral("not shared");
    QStringList names;
    for (size_t i = 0; i < std::min(others.size(), NamedSharers); ++i)
        names << QString::number(others[i]);
    QString text = QStringLiteral("shared with ") + names.join(QStringLiteral(", "));
    // With eleven others, eight are named and "and 3 more" follows.
    if (others.size() > NamedSharers)
        text += QStringLiteral(" and %1 more").arg(others.size() - NamedSharers);
    return text;
}

} // namespace

// Pads with zeros but never cuts: 255 with 8 digits gives 000000FF, and a longer value keeps all
// its digits.
QString HexText(uint32_t value, int digits)
{
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

void TTileTable::Assign(std::vector<int32_t> addresses)
{
    FAddresses = std::move(addresses);
    // Emptying the index marks it as out of date; without this, a new table of the same size would
    // be answered from the old addresses.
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
    // Pairs sort by address and then by tile, and no tile is below 0, so this finds the first tile
    // at the address. The others follow in ascending order.
    auto first = std::lower_bound(FByAddress.begin(), FByAddress.end(), std::pair{address, 0});
    std::vector<int> others;
    for (; first != FByAddress.end() && first->first == address; ++first)
        if (first->second != tile)
            others.push_back(first->second);
    return others;
}

QString ReadoutText(const TTileTable& table, int tile, int shownTiles)
{
    using namespace TilesetFormat;
    QStringList parts;
    if (tile >= 0 && tile < shownTiles && tile < table.Count()) {
        parts << QStringLiteral("Tile %1").arg(tile)
              << QStringLiteral("row %1, column %2").arg(tile / TilesPerRow).arg(tile % TilesPerRow)
              << QStringLiteral("address 0x") + HexText(static_cast<uint32_t>(table.Address(tile)), 8)
              << SharingText(table.SharingWith(tile));
    }
    if (table.Count() > shownTiles)
        parts << QStringLiteral("%1 tiles in the file, %2 shown").arg(table.Count()).arg(shownTiles);
    return parts.join(Separator);
}
