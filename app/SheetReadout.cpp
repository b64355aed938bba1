// TSheetViewer's readout: what the status bar says about the tile under the pointer or the
// one selected.

#include "SheetViewer.h"

#include "app/StatusLine.h"
#include "app/ViewerWindow.h"
#include "tileset/TilesetFormat.h"
#include "view/SheetImage.h"

#include <QCursor>

#include <algorithm>

QString TSheetViewer::ReadoutText() const
{
    TReadoutPlace place;
    place.Selected = SelectedTile();
    place.Anchor = FImage.SelectionAnchor();
    place.Hover = FHover;
    place.Columns = FImage.Columns();
    place.Level = Level();
    // The pixel under the pointer, in the tile it is over, by the tile's rectangle as shown.
    const int under = FPointerOver ? FImage.TileAt(FPointer) : -1;
    const QRect rect = FImage.TileRect(under);
    if (under >= 0 && rect.contains(FPointer)) {
        using TilesetFormat::TileSide;
        place.PointerTile = under;
        place.PixelInPointerTile = {(FPointer.x() - rect.left()) * TileSide / rect.width(),
                                    (FPointer.y() - rect.top()) * TileSide / rect.height()};
    }
    return QString::fromStdString(SheetReadoutText(FWindow.OnShow().get(), FTiles, FImage.ShownTiles(), place));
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
