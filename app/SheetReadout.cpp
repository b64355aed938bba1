// TSheetViewer's readout: what the status bar says about the tile under the pointer or the
// one selected.

#include "SheetViewer.h"

#include "app/StatusLine.h"
#include "app/ViewerWindow.h"
#include "core/TileGrid.h"
#include "tileset/HackTileset.h"
#include "view/SheetImage.h"

#include <QCursor>

#include <algorithm>

QString TSheetViewer::ReadoutText() const
{
    const int tile = SelectedTile() >= 0 ? SelectedTile() : FHover;
    TReadoutDetail detail;
    // The level, while it is not actual size, where the sheet is looked at.
    if (FWindow.OnShow() && Level() != Zoom::TLevel{})
        detail.Zoom = Zoom::Text(Level());
    const int anchor = FImage.SelectionAnchor();
    detail.SheetColumns = FImage.Columns();
    if (SelectedTile() >= 0 && anchor >= 0) {
        const TileGrid::TCellRect rectangle = TileGrid::Rectangle(anchor, SelectedTile(), FImage.Columns());
        detail.Columns = rectangle.Columns();
        detail.Rows = rectangle.Rows();
    }
    // The pixel under the pointer, while the pointer is over the tile the readout names.
    const std::shared_ptr<const TTilesetOnShow> tileset = FWindow.OnShow();
    const QRect rect = FImage.TileRect(tile);
    if (tileset && FPointerOver && tile >= 0 && rect.contains(FPointer) && FImage.TileAt(FPointer) == tile) {
        using TilesetFormat::TileSide;
        detail.PixelX = std::clamp((FPointer.x() - rect.left()) * TileSide / rect.width(), 0, TileSide - 1);
        detail.PixelY = std::clamp((FPointer.y() - rect.top()) * TileSide / rect.height(), 0, TileSide - 1);
        uint8_t index = 0;
        const TPoint inSheet = TileGrid::Origin(tile); // where the decoded sheet keeps it
        tileset->Indices.ReadRow(inSheet.Y + detail.PixelY, inSheet.X + detail.PixelX, 1, &index);
        detail.Index = index;
        detail.Colour = HackTileset::SheetColour(tileset->Palette[index]);
    }
    return QString::fromStdString(::ReadoutText(FTiles, tile, FImage.ShownTiles(), detail));
}

void TSheetViewer::Hover(int tile)
{
    if (tile == FHover)
        return;
    FHover = tile;
    UpdateReadout();
}

void TSheetViewer::HoverAt(QPoint pos)
{
    const bool over = FImage.rect().contains(pos);
    FPointer = over ? pos : QPoint(-1, -1);
    const int tile = over ? FImage.TileAt(pos) : -1;
    if (tile != FHover)
        Hover(tile);
    else
        UpdateReadout(); // the pixel under the pointer changed
}

void TSheetViewer::UpdateReadout()
{
    FWindow.Status().SetReadout(ReadoutText());
}

void TSheetViewer::HoverAtPointer()
{
    if (!FPointerOver)
        return;
    HoverAt(FImage.mapFromGlobal(QCursor::pos()));
}
