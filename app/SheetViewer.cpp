#include "SheetViewer.h"

#include "app/AppIdentity.h"
#include "core/TileGrid.h"
#include "app/MenuItems.h"
#include "app/PalettePanel.h"
#include "app/PlainText.h"
#include "app/SettingsStore.h"
#include "app/StatusLine.h"
#include "view/Unit32.h"
#include "app/ViewerWindow.h"
#include "platform/TRegistry.h"
#include "tileset/HackTileset.h"

#include <QActionGroup>
#include <QDockWidget>
#include <QInputDialog>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <QCursor>
#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace TilesetFormat;

namespace {

constexpr int WheelNotch = 120;
// The narrowest pane left beside a docked palette panel: two tiles.
constexpr int MinimumPaneBesideDock = 2 * TileSide;

} // namespace

TSheetViewer::TSheetViewer(TViewerWindow& window)
    : QObject(window.Widget()), FWindow(window), FImage(window.Sheet())
{
    setObjectName(QStringLiteral("SheetViewer"));
    TFrame32& frame = window.Pane();
    FImage.setMouseTracking(true);
    FImage.installEventFilter(this);
    frame.installEventFilter(this);
    frame.viewport()->installEventFilter(this);
    frame.parentWidget()->installEventFilter(this);
    FDefaultColumnStep = frame.horizontalScrollBar()->singleStep();
    // The keys scroll the sheet under a pointer that stays: the readout follows.
    connect(frame.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { HoverAtPointer(); });
    connect(frame.horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { HoverAtPointer(); });
    ReadoutPanel = window.Status().ReadoutPanel;

    BuildPalette();
    BuildActions();

    const TSettingsStore& settings = window.Settings();
    if (settings.Loaded())
        ApplySettings(TViewSettings::Read(settings.Values()));
    window.Settings().Register(QString::fromUtf8(TViewSettings::Group), [this] { return Settings().Values(); });
    UpdateActions();
}

void TSheetViewer::BuildPalette()
{
    PaletteDock = new QDockWidget(QStringLiteral("Palette"), FWindow.Widget());
    PaletteDock->setObjectName(QStringLiteral("PaletteDock1"));
    PaletteDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto* holder = new QWidget(PaletteDock);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    PalettePanel = new TPalettePanel(holder);
    layout->addWidget(PalettePanel);
    layout->addStretch();
    PaletteDock->setWidget(holder);
    if (auto* main = qobject_cast<QMainWindow*>(FWindow.Widget()))
        main->addDockWidget(Qt::RightDockWidgetArea, PaletteDock);
    PaletteDock->hide();
    connect(PalettePanel, &TPalettePanel::IndexClicked, this,
            [this](int index) { SetHighlight(index == FImage.Highlight() ? -1 : index); });
    // The pane is fitted once the window's layout has placed the panel (FitPane, from the
    // central widget's resize).
}

void TSheetViewer::BuildActions()
{
    const auto add = [this](const char* name, const QString& text, const QList<QKeySequence>& keys = {}) {
        return NewAction(this, QString::fromUtf8(name), text, keys);
    };
    ZoomIn1 = add("ZoomIn1", QStringLiteral("Zoom &In"),
                  {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOut1 = add("ZoomOut1", QStringLiteral("Zoom &Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    ZoomBelow1 = add("ZoomBelow1", QStringLiteral("Zoom Out &Below Actual Size"),
                     // One sequence only: where Shift+- types _, the key also reads as Ctrl+_, and an
                     // action matched by two of its sequences takes the key as ambiguous and does nothing.
                     {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus)});
    ActualSize1 = add("ActualSize1", QStringLiteral("&Actual Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
    FitWidth1 = add("FitWidth1", QStringLiteral("Fit &Width"), {QKeySequence(Qt::CTRL | Qt::Key_W)});
    FitWhole1 = add("FitWhole1", QStringLiteral("Fit Whole &Set"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)});
    ZoomLevel1 = add("ZoomLevel1", QString());
    ZoomLevel1->setEnabled(false);
    Grid1 = add("Grid1", QStringLiteral("&Grid"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)});
    TileNumbers1 = add("TileNumbers1", QStringLiteral("Tile &Numbers"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)});
    Grid1->setCheckable(true);
    TileNumbers1->setCheckable(true);
    Palette1 = PaletteDock->toggleViewAction();
    Palette1->setObjectName(QStringLiteral("Palette1"));
    Palette1->setText(QStringLiteral("&Palette Panel"));
    Palette1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    PartialRow1 = add("PartialRow1", QStringLiteral("Show &Last Partial Row"),
                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)});
    PartialRow1->setCheckable(true);
    GoToTile1 = add("GoToTile1", QStringLiteral("Go to &Tile\u2026"), {QKeySequence(Qt::CTRL | Qt::Key_G)});
    Columns1 = new QMenu(QStringLiteral("&Columns"), FWindow.Widget());
    Columns1->setObjectName(QStringLiteral("Columns1"));
    ColumnsTen1 = add("ColumnsTen1", QStringLiteral("&Ten"));
    ColumnsFit1 = add("ColumnsFit1", QStringLiteral("As Many as &Fit the Pane"));
    auto* columns = new QActionGroup(Columns1);
    for (QAction* action : {ColumnsTen1, ColumnsFit1}) {
        action->setCheckable(true);
        columns->addAction(action);
        Columns1->addAction(action);
    }
    ColumnsTen1->setChecked(true);

    connect(ZoomIn1, &QAction::triggered, this, [this] { SetLevel(Zoom::Stepped(Level(), 1)); });
    // Zoom Out stops at actual size, as designed; below it only on purpose, then onwards.
    connect(ZoomOut1, &QAction::triggered, this, [this] {
        if (Level().Divisor > 1)
            SetLevel(Zoom::Stepped(Level(), -1));
        else
            SetZoom(Zoom() - 1);
    });
    connect(ZoomBelow1, &QAction::triggered, this, [this] {
        SetLevel(Level().Divisor > 1 ? Zoom::Stepped(Level(), -1) : Zoom::TLevel{1, 2});
    });
    connect(ActualSize1, &QAction::triggered, this, [this] { SetZoom(1); });
    connect(FitWidth1, &QAction::triggered, this, [this] { FitWidth(); });
    connect(FitWhole1, &QAction::triggered, this, [this] { FitWhole(); });
    connect(Grid1, &QAction::toggled, &FImage, &TSheetImage::SetGrid);
    connect(TileNumbers1, &QAction::toggled, &FImage, &TSheetImage::SetNumbers);
    connect(Grid1, &QAction::triggered, this, [this] { UpdateNotice(); });
    connect(TileNumbers1, &QAction::triggered, this, [this] { UpdateNotice(); });
    connect(PartialRow1, &QAction::toggled, this, [this](bool on) { ShowPartialRow(on); });
    connect(GoToTile1, &QAction::triggered, this, [this] { GoToTile(); });
    connect(ColumnsFit1, &QAction::toggled, this, [this](bool on) { SetFitColumns(on); });
}

int TSheetViewer::Zoom() const
{
    return FImage.Scale();
}

Zoom::TLevel TSheetViewer::Level() const
{
    return {FImage.Scale(), FImage.Reduction()};
}

void TSheetViewer::SetZoom(int zoom, QPoint anchor)
{
    SetLevel({Zoom::Clamped(zoom), 1}, anchor);
}

void TSheetViewer::SetLevel(Zoom::TLevel level, QPoint anchor)
{
    level = Zoom::LevelAt(Zoom::StepOf(level));
    const Zoom::TLevel old = Level();
    if (level == old)
        return;
    TFrame32& frame = FWindow.Pane();
    QPoint at = FImage.mapFrom(frame.viewport(), anchor);
    const int oldColumns = FImage.Columns();
    FImage.SetScale(level.Factor);
    FImage.SetReduction(level.Divisor);
    FImage.Changed();
    Reflow(false);
    FWindow.Pane().CentreImage();
    if (FImage.Columns() != oldColumns) {
        // The tile under the anchor moved with the new columns: the same point of it stays.
        const TileGrid::TCell cell{Zoom::SheetAt(at.x(), old) / TileSide, Zoom::SheetAt(at.y(), old) / TileSide};
        const int tile = at.x() >= 0 && at.y() >= 0 ? TileGrid::TileOf(cell, oldColumns) : -1;
        if (tile >= 0) {
            const TPoint from = TileGrid::Origin(tile, oldColumns), to = TileGrid::Origin(tile, FImage.Columns());
            at += QPoint(Zoom::ShownAt(to.X - from.X, old), Zoom::ShownAt(to.Y - from.Y, old));
        }
    }
    frame.horizontalScrollBar()->setSingleStep(level == Zoom::TLevel{} ? FDefaultColumnStep
                                                                       : FImage.ShownLength(TileSide));
    const TPoint scroll =
        Zoom::ScrollAboutAnchor({anchor.x(), anchor.y()}, {at.x(), at.y()}, old, level, {FImage.x(), FImage.y()});
    frame.horizontalScrollBar()->setValue(scroll.X);
    frame.SetVertScrollPosition(scroll.Y);
    UpdateActions();
    UpdateNotice();
}

void TSheetViewer::SetZoom(int zoom)
{
    SetLevel({Zoom::Clamped(zoom), 1});
}

void TSheetViewer::SetLevel(Zoom::TLevel level)
{
    QWidget* viewport = FWindow.Pane().viewport();
    QPoint anchor = viewport->rect().center();
    const QRect tile = FImage.TileRect(SelectedTile());
    if (!tile.isEmpty()) {
        const QPoint centre = FImage.mapTo(viewport, tile.center());
        if (viewport->rect().contains(centre))
            anchor = centre;
    }
    SetLevel(level, anchor);
    ScrollIntoView(SelectedTile());
}

void TSheetViewer::FitWidth()
{
    const TFrame32& frame = FWindow.Pane();
    SetZoom(Zoom::FitWidth(frame.width(), frame.height(), SheetWidth, FImage.PaintedHeight(),
                           frame.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &frame)));
}

void TSheetViewer::FitWhole()
{
    if (FFitColumns) {
        // The level whose columns show every tile, as many as fit at it: the columns follow.
        const TFrame32& frame = FWindow.Pane();
        const QSize room = frame.maximumViewportSize();
        SetLevel(TileGrid::FitWhole(room.width(), room.height(), FImage.ShownTiles(),
                                    frame.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &frame))
                     .Level);
        return;
    }
    const QSize room = FWindow.Pane().maximumViewportSize();
    SetLevel(Zoom::FitWhole(room.width(), room.height(), SheetWidth, FImage.PaintedHeight()));
}

void TSheetViewer::SetFitColumns(bool on)
{
    if (ColumnsFit1->isChecked() != on)
        (on ? ColumnsFit1 : ColumnsTen1)->setChecked(true); // comes back here through toggled
    if (FFitColumns == on)
        return;
    FFitColumns = on;
    Reflow();
    ScrollIntoView(SelectedTile());
}

void TSheetViewer::Reflow(bool keepPlace)
{
    TFrame32& frame = FWindow.Pane();
    frame.CentreInViewport = FFitColumns;
    int columns = TileGrid::DesignedColumns;
    if (FFitColumns) {
        const QSize room = frame.maximumViewportSize();
        columns = TileGrid::ColumnsToFit(room.width(), room.height(), FImage.ShownLength(TileSide), FImage.ShownTiles(),
                                         frame.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &frame));
    }
    const int old = FImage.Columns();
    if (columns == old) {
        frame.CentreImage();
        return;
    }
    const int side = FImage.ShownLength(TileSide);
    const int topTile = TileGrid::TileOf({0, std::max(0, frame.VertScrollPosition() - FImage.y()) / side}, old);
    FImage.SetColumns(columns);
    frame.CentreImage();
    const int anchor = FImage.SelectionAnchor();
    if (anchor >= 0 && anchor != SelectedTile())
        FImage.SetSelectedTile(TileGrid::WholeRectangleCorner(anchor, SelectedTile(), FImage.ShownTiles(), columns), anchor);
    if (keepPlace && SelectedTile() >= 0)
        ScrollIntoView(SelectedTile());
    else if (keepPlace)
        frame.SetVertScrollPosition(FImage.y() + FImage.ShownLength(TileGrid::Origin(topTile, columns).Y));
    HoverAtPointer();
    UpdateReadout();
}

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
                                                QStringLiteral("Tile number (0 to %1):").arg(shown - 1), QLineEdit::Normal,
                                                QString::number(std::max(0, SelectedTile())), &ok)
                              .trimmed();
    if (ok) {
        const bool digits = !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        bool fits = false;
        const int tile = digits ? typed.toInt(&fits) : -1;
        const std::shared_ptr<const TTilesetOnShow> tileset = FWindow.OnShow();
        const int inPartialRow = tileset && !FImage.PartialRow() ? tileset->PartialTiles() : 0;
        if (fits && tile < shown)
            SelectTile(tile);
        else if (fits && tile < shown + inPartialRow)
            ShowBox(QMessageBox::Warning,
                    QStringLiteral("Tile %1 is in the last partial row, which is hidden: turn on View > Show Last "
                                   "Partial Row to go to it. The sheet shows tiles 0 to %2.")
                        .arg(tile)
                        .arg(shown - 1),
                    FWindow.Widget());
        else if (digits)
            ShowBox(QMessageBox::Warning,
                    QStringLiteral("There is no tile %1 on the sheet: its tiles are 0 to %2.").arg(typed).arg(shown - 1),
                    FWindow.Widget());
        else
            ShowBox(QMessageBox::Warning,
                    QStringLiteral("\u201C%1\u201D is no tile number: give a whole number from 0 to %2.")
                        .arg(typed)
                        .arg(shown - 1),
                    FWindow.Widget());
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

void TSheetViewer::SetHighlight(int index)
{
    FImage.SetHighlight(index);
    PalettePanel->SetHighlight(index);
}

const std::array<HackTileset::TPaletteEntry, 256>& TSheetViewer::Palette() const
{
    return PalettePanel->Palette();
}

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

TViewSettings TSheetViewer::Settings() const
{
    TViewSettings settings{Zoom(), Grid1->isChecked(), TileNumbers1->isChecked(), !PaletteDock->isHidden()};
    settings.Reduce = Level().Divisor;
    settings.PartialRow = PartialRow1->isChecked();
    settings.Columns = FFitColumns ? 0 : TileGrid::DesignedColumns;
    return settings;
}

void TSheetViewer::ApplySettings(const TViewSettings& settings)
{
    SetLevel(settings.Level());
    Grid1->setChecked(settings.Grid);
    TileNumbers1->setChecked(settings.TileNumbers);
    PaletteDock->setVisible(settings.Palette);
    ShowPartialRow(settings.PartialRow);
    SetFitColumns(settings.Columns == 0);
}

void TSheetViewer::SheetShown()
{
    const std::shared_ptr<const TTilesetOnShow> shown = FWindow.OnShow();
    FTiles.Assign(shown ? shown->TileAddresses : std::vector<int32_t>());
    PalettePanel->SetPalette(shown ? shown->Palette : decltype(shown->Palette){});
    FCounted = shown != nullptr;
    FColourUse = shown ? CountColourUse(*shown) : TColourUse{};
    ShowColourUse();
    Reframe();
}

void TSheetViewer::ShowColourUse()
{
    if (FCounted)
        PalettePanel->SetPixelCounts(FColourUse.Pixels(FImage.PartialRow()));
    else
        PalettePanel->ClearPixelCounts();
}

void TSheetViewer::Reframe()
{
    Reflow();
    if (Level() != Zoom::TLevel{})
        FWindow.Pane().CentreImage(); // the zoomed sheet may now be wider or narrower than the last
    FHover = -1;
    SelectTile(-1);
    UpdateActions();
}

bool TSheetViewer::MouseWheel(Qt::KeyboardModifiers shift, int delta, QPoint global)
{
    TFrame32& frame = FWindow.Pane();
    if (shift & Qt::ControlModifier) {
        FWheelRest += delta;
        const int notches = FWheelRest / WheelNotch;
        FWheelRest -= notches * WheelNotch;
        if (notches != 0) {
            QPoint anchor = frame.viewport()->mapFromGlobal(global);
            if (!frame.viewport()->rect().contains(anchor))
                anchor = frame.viewport()->rect().center();
            SetLevel(Zoom::Stepped(Level(), notches), anchor);
        }
        return true;
    }
    QScrollBar* sideways = frame.horizontalScrollBar();
    if ((shift & Qt::ShiftModifier) && sideways->maximum() > 0) {
        sideways->setValue(sideways->value() - delta);
        return true;
    }
    return false;
}

void TSheetViewer::FitPane()
{
    // A window too small for the panel beside the sheet gets it floating, rather than the
    // sheet's pane squeezed to nothing.
    if (!PaletteDock->isHidden() && !PaletteDock->isFloating() &&
        FWindow.Pane().parentWidget()->width() < MinimumPaneBesideDock)
        PaletteDock->setFloating(true);
    const bool beside = !PaletteDock->isHidden() && !PaletteDock->isFloating();
    if (beside || FPaneBesideDock) {
        FPaneBesideDock = beside;
        TFrame32& frame = FWindow.Pane();
        frame.resize(frame.parentWidget()->width(), frame.height());
        FWindow.Pane().CentreImage();
    }
    FWindow.Status().Layout();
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

void TSheetViewer::UpdateActions()
{
    const int step = Zoom::StepOf(Level());
    ZoomIn1->setEnabled(step < Zoom::StepCount - 1);
    ZoomOut1->setEnabled(step > 0 && Level() != Zoom::TLevel{});
    ZoomBelow1->setEnabled(step > 0);
    ZoomLevel1->setText(QStringLiteral("Zoom: ") + QString::fromStdString(Zoom::Text(Level())));
    // The menu says where grid and numbers show too: the notice may find no room beside the
    // designed status text in a narrow window.
    Grid1->setText(Zoom::GridShows(Level()) ? QStringLiteral("&Grid")
                                            : QStringLiteral("&Grid (shows from zoom %1)")
                                                  .arg(QString::fromStdString(Zoom::Text({Zoom::GridFrom, 1}))));
    TileNumbers1->setText(Zoom::NumbersShow(Level())
                              ? QStringLiteral("Tile &Numbers")
                              : QStringLiteral("Tile &Numbers (show from zoom %1)")
                                    .arg(QString::fromStdString(Zoom::Text({Zoom::NumbersFrom, 1}))));
    GoToTile1->setEnabled(FImage.ShownTiles() > 0);
    UpdateReadout(); // it tells the level
}

void TSheetViewer::UpdateNotice()
{
    std::string why;
    if (Grid1->isChecked())
        why = Zoom::HiddenNotice(Level(), false);
    if (why.empty() && TileNumbers1->isChecked())
        why = Zoom::HiddenNotice(Level(), true);
    TStatusLine& status = FWindow.Status();
    if (!why.empty()) {
        FNotice = QString::fromStdString(why);
        status.SetNotice(FNotice);
    } else if (!FNotice.isEmpty()) {
        if (status.Notice() == FNotice)
            status.SetNotice(QString());
        FNotice.clear();
    }
}

void TSheetViewer::HoverAtPointer()
{
    if (!FPointerOver)
        return;
    HoverAt(FImage.mapFromGlobal(QCursor::pos()));
}

void TSheetViewer::SetPanning(bool on)
{
    TFrame32& frame = FWindow.Pane();
    if (on) {
        const QCursor hand(FDragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        FImage.setCursor(hand);
        frame.viewport()->setCursor(hand);
    } else {
        FImage.unsetCursor();
        frame.viewport()->unsetCursor();
    }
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

bool TSheetViewer::eventFilter(QObject* watched, QEvent* event)
{
    TFrame32& frame = FWindow.Pane();
    const bool onSheet = watched == &FImage || watched == frame.viewport();
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == &frame) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
                if (!key->isAutoRepeat()) {
                    FSpaceDown = true;
                    SetPanning(true);
                }
                return true;
            }
            if (KeyPressed(key->key(), key->modifiers()))
                return true;
        }
        break;
    case QEvent::KeyRelease:
        if (watched == &frame && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space &&
            !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            FSpaceDown = false;
            if (!FDragging)
                SetPanning(false);
            return true;
        }
        break;
    case QEvent::FocusOut:
        if (watched == &frame && FSpaceDown && !FDragging) {
            FSpaceDown = false; // the release goes elsewhere
            SetPanning(false);
        }
        break;
    case QEvent::MouseButtonPress:
        if (onSheet) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The middle button, or the left with Space held, takes hold of the sheet.
            if (mouse->button() == Qt::MiddleButton || (mouse->button() == Qt::LeftButton && FSpaceDown)) {
                FDragging = true;
                FPressed = mouse->globalPosition().toPoint();
                FScrollAtPress = {frame.horizontalScrollBar()->value(), frame.verticalScrollBar()->value()};
                SetPanning(true);
                frame.setFocus();
                return true;
            }
        }
        if (watched == &FImage && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const int tile = FImage.TileAt(mouse->position().toPoint());
            if (mouse->modifiers() & Qt::ShiftModifier)
                ExtendSelection(tile);
            else
                SelectTile(tile);
            frame.setFocus();
        }
        break;
    case QEvent::MouseMove:
        if (FDragging && onSheet) {
            const QPoint now = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            const TPoint scroll = Zoom::PanTo({FScrollAtPress.x(), FScrollAtPress.y()}, {FPressed.x(), FPressed.y()},
                                              {now.x(), now.y()},
                                              {frame.horizontalScrollBar()->maximum(), frame.verticalScrollBar()->maximum()});
            frame.horizontalScrollBar()->setValue(scroll.X);
            frame.SetVertScrollPosition(scroll.Y);
            return true;
        }
        if (watched == &FImage) {
            FPointerOver = true;
            HoverAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        }
        break;
    case QEvent::MouseButtonRelease:
        if (FDragging && onSheet) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::MiddleButton || mouse->button() == Qt::LeftButton) {
                FDragging = false;
                SetPanning(FSpaceDown);
                return true;
            }
        }
        break;
    case QEvent::Leave:
        if (watched == &FImage) {
            FPointerOver = false;
            FPointer = QPoint(-1, -1);
            Hover(-1);
            UpdateReadout();
        }
        break;
    case QEvent::Resize:
        if (watched == FWindow.Pane().parentWidget())
            FitPane();
        else if (watched == frame.viewport() && Level() != Zoom::TLevel{})
            FWindow.Pane().CentreImage(); // a scroll bar came or went
        if (FFitColumns && (watched == &frame || watched == frame.viewport()))
            Reflow(); // as many columns as the pane's new width holds
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
