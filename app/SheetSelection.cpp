// TSheetViewer's tile cursor: selecting a tile or a rectangle, its keys, Go to Tile and the
// last partial row that selections may reach.

#include "SheetViewer.h"

#include "app/PalettePanel.h"
#include "app/PlainText.h"
#include "app/ViewerWindow.h"
#include "core/GoToTile.h"
#include "core/TileGrid.h"
#include "view/Unit32.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>

int TSheetViewer::SelectedTile() const
{
    return FImage.SelectedTile();
}

void TSheetViewer::SelectTile(int tile)
{
    if (tile < 0 || tile >= FImage.ShownTiles())
        tile = -1;
    FImage.SetSelectedTile(tile);
    PalettePanel->SetMarked(FImage.IndicesOfTile(tile));
    ScrollIntoView(tile);
    UpdateReadout();
}

void TSheetViewer::ExtendSelection(int tile)
{
    const int anchor = FImage.SelectionAnchor();
    if (anchor < 0 || tile < 0 || tile >= FImage.ShownTiles()) {
        SelectTile(tile);
        return;
    }
    tile = TileGrid::WholeRectangleCorner(anchor, tile, FImage.ShownTiles(), FImage.Columns());
    FImage.SetSelectedTile(tile, anchor);
    PalettePanel->SetMarked(FImage.IndicesOfTile(tile));
    ScrollIntoView(tile);
    UpdateReadout();
}

void TSheetViewer::ScrollIntoView(int tile)
{
    const QRect rect = FImage.TileRect(tile);
    if (rect.isEmpty())
        return;
    const int frame = TSheetImage::FrameOutside;
    const QRect shown = rect.adjusted(-frame, -frame, frame, frame).translated(FImage.pos());
    FWindow.Pane().ensureVisible(shown.center().x(), shown.center().y(), shown.width() / 2, shown.height() / 2);
}

void TSheetViewer::GoToTile()
{
    const int shown = FImage.ShownTiles();
    if (shown == 0)
        return;
    // A text field, so that any number is taken whole as typed and one that no tile can have
    // is refused as it was typed, never cut to the digits a number field holds.
    bool ok = false;
    const QString typed = QInputDialog::getText(FWindow.Widget(), QStringLiteral("Go to Tile"),
                                                QString::fromStdString(GoToTile::Prompt(shown)), QLineEdit::Normal,
                                                QString::number(std::max(0, SelectedTile())), &ok);
    if (ok) {
        const std::shared_ptr<const TTilesetOnShow> tileset = FWindow.OnShow();
        const int inPartialRow = tileset && !FImage.PartialRow() ? tileset->PartialTiles() : 0;
        const GoToTile::TAnswer answer = GoToTile::Answer(typed.toStdString(), shown, inPartialRow);
        if (answer.Tile >= 0)
            SelectTile(answer.Tile);
        else
            ShowBox(QMessageBox::Warning, QString::fromStdString(answer.Refusal), FWindow.Widget());
    }
    FWindow.Pane().setFocus();
}

void TSheetViewer::ShowPartialRow(bool on)
{
    if (PartialRow1->isChecked() != on)
        PartialRow1->setChecked(on); // comes back here through toggled
    if (FImage.PartialRow() == on)
        return;
    FImage.SetPartialRow(on);
    Reflow();
    ShowColourUse();
    // A selection in the row that went away is cleared; a rectangle into it keeps its
    // selected tile alone.
    const int shown = FImage.ShownTiles();
    if (SelectedTile() >= shown)
        SelectTile(-1);
    else if (FImage.SelectionAnchor() >= shown)
        SelectTile(SelectedTile());
    if (FHover >= shown)
        FHover = -1;
    HoverAtPointer();
    UpdateReadout();
    UpdateActions();
}

bool TSheetViewer::KeyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    const int tile = SelectedTile();
    const Qt::KeyboardModifiers plain = modifiers & ~Qt::KeypadModifier;
    if (tile < 0 || (plain != Qt::NoModifier && plain != Qt::ShiftModifier))
        return false;
    const int shown = FImage.ShownTiles();
    const int columns = FImage.Columns();
    int next = tile;
    switch (key) {
    case Qt::Key_Escape:
        next = -1;
        break;
    case Qt::Key_Left:
        next = TileGrid::Stepped(tile, -1, 0, shown, columns);
        break;
    case Qt::Key_Right:
        next = TileGrid::Stepped(tile, 1, 0, shown, columns);
        break;
    case Qt::Key_Up:
        next = TileGrid::Stepped(tile, 0, -1, shown, columns);
        break;
    case Qt::Key_Down:
        next = TileGrid::Stepped(tile, 0, 1, shown, columns);
        break;
    default:
        return false;
    }
    if (plain == Qt::ShiftModifier && key != Qt::Key_Escape)
        ExtendSelection(next);
    else
        SelectTile(next);
    return true;
}
