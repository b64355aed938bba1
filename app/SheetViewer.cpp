#include "SheetViewer.h"

#include "app/AppIdentity.h"
#include "app/MenuItems.h"
#include "app/PalettePanel.h"
#include "app/PlainText.h"
#include "app/TileSetVieverU.h"
#include "platform/TRegistry.h"
#include "tileset/HackTileset.h"

#include <QDockWidget>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace TilesetFormat;

namespace {

constexpr int WheelNotch = 120;
constexpr int MinReadoutWidth = 160;

} // namespace

TSheetViewer::TSheetViewer(TForm58& form)
    : QObject(&form), FForm(form), FImage(*form.Frame321->Image1)
{
    setObjectName(QStringLiteral("SheetViewer"));
    FImage.setMouseTracking(true);
    FImage.installEventFilter(this);
    form.Frame321->installEventFilter(this);
    form.Frame321->viewport()->installEventFilter(this);
    form.centralWidget()->installEventFilter(this);
    FDefaultColumnStep = form.Frame321->horizontalScrollBar()->singleStep();

    ReadoutPanel = PlainLabel(new QLabel(form.StatusBar1));
    ReadoutPanel->setObjectName(QStringLiteral("ReadoutPanel"));
    ReadoutPanel->setFrameShape(QFrame::NoFrame);
    ReadoutPanel->setStyleSheet(QStringLiteral("QLabel { border: none; border-left: 1px solid palette(dark); padding-left: 4px; margin-left: 4px; }"));
    ReadoutPanel->hide();

    BuildPalette();
    BuildMenu();

    TRegistry registry;
    if (registry.OpenKey(QString::fromUtf8(SettingsKey), false))
        ApplySettings(TViewSettings::Read(registry));
    UpdateActions();
}

void TSheetViewer::BuildPalette()
{
    PaletteDock = new QDockWidget(QStringLiteral("Palette"), &FForm);
    PaletteDock->setObjectName(QStringLiteral("PaletteDock1"));
    PaletteDock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto* holder = new QWidget(PaletteDock);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    PalettePanel = new TPalettePanel(holder);
    layout->addWidget(PalettePanel);
    layout->addStretch();
    PaletteDock->setWidget(holder);
    FForm.addDockWidget(Qt::RightDockWidgetArea, PaletteDock);
    PaletteDock->hide();
    connect(PalettePanel, &TPalettePanel::IndexClicked, this,
            [this](int index) { SetHighlight(index == FImage.Highlight() ? -1 : index); });
    // The pane is fitted once the window's layout has placed the panel (FitPane, from the
    // central widget's resize).
}

void TSheetViewer::BuildMenu()
{
    // The View menu others may have begun (Reload): these items go first in it.
    View1 = MenuOf(*FForm.MainMenu1, QStringLiteral("View1"), QStringLiteral("&View"));
    QAction* const others = View1->actions().value(0);
    const auto add = [this, others](const char* name, const QString& text, const QList<QKeySequence>& keys = {}) {
        QAction* action = NewAction(View1, QString::fromUtf8(name), text, keys);
        View1->insertAction(others, action);
        return action;
    };
    ZoomIn1 = add("ZoomIn1", QStringLiteral("Zoom In"),
                  {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOut1 = add("ZoomOut1", QStringLiteral("Zoom Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    ActualSize1 = add("ActualSize1", QStringLiteral("Actual Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
    FitWidth1 = add("FitWidth1", QStringLiteral("Fit Width"));
    View1->insertSeparator(others);
    Grid1 = add("Grid1", QStringLiteral("Grid"));
    TileNumbers1 = add("TileNumbers1", QStringLiteral("Tile Numbers"));
    Grid1->setCheckable(true);
    TileNumbers1->setCheckable(true);
    Palette1 = PaletteDock->toggleViewAction();
    Palette1->setObjectName(QStringLiteral("Palette1"));
    Palette1->setText(QStringLiteral("Palette"));
    View1->insertAction(others, Palette1);
    View1->insertSeparator(others);
    GoToTile1 = add("GoToTile1", QStringLiteral("Go to Tile\u2026"), {QKeySequence(Qt::CTRL | Qt::Key_G)});
    if (others)
        View1->insertSeparator(others);

    connect(ZoomIn1, &QAction::triggered, this, [this] { SetZoom(Zoom() + 1); });
    connect(ZoomOut1, &QAction::triggered, this, [this] { SetZoom(Zoom() - 1); });
    connect(ActualSize1, &QAction::triggered, this, [this] { SetZoom(1); });
    connect(FitWidth1, &QAction::triggered, this, [this] { FitWidth(); });
    connect(Grid1, &QAction::toggled, &FImage, &TSheetImage::SetGrid);
    connect(TileNumbers1, &QAction::toggled, &FImage, &TSheetImage::SetNumbers);
    connect(GoToTile1, &QAction::triggered, this, [this] { GoToTile(); });
}

int TSheetViewer::Zoom() const
{
    return FImage.Scale();
}

void TSheetViewer::SetZoom(int zoom, QPoint anchor)
{
    zoom = Zoom::Clamped(zoom);
    const int old = Zoom();
    if (zoom == old)
        return;
    TFrame32& frame = *FForm.Frame321;
    // The sheet position under the anchor, taken at the middle of its pixel.
    const QPoint at = FImage.mapFrom(frame.viewport(), anchor);
    const double x = (at.x() + 0.5) / old, y = (at.y() + 0.5) / old;
    FImage.SetScale(zoom);
    FImage.Changed();
    FForm.CentreImage();
    frame.horizontalScrollBar()->setSingleStep(zoom == 1 ? FDefaultColumnStep : TileSide * zoom);
    frame.horizontalScrollBar()->setValue(FImage.x() + static_cast<int>(std::floor(x * zoom)) - anchor.x());
    frame.SetVertScrollPosition(FImage.y() + static_cast<int>(std::floor(y * zoom)) - anchor.y());
    UpdateActions();
}

void TSheetViewer::SetZoom(int zoom)
{
    QWidget* viewport = FForm.Frame321->viewport();
    QPoint anchor = viewport->rect().center();
    const QRect tile = FImage.TileRect(SelectedTile());
    if (!tile.isEmpty()) {
        const QPoint centre = FImage.mapTo(viewport, tile.center());
        if (viewport->rect().contains(centre))
            anchor = centre;
    }
    SetZoom(zoom, anchor);
    ScrollIntoView(SelectedTile());
}

void TSheetViewer::FitWidth()
{
    const TFrame32& frame = *FForm.Frame321;
    SetZoom(Zoom::FitWidth(frame.width(), frame.height(), SheetWidth, FImage.Bitmap().Height(),
                           frame.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &frame)));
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

void TSheetViewer::ScrollIntoView(int tile)
{
    const QRect rect = FImage.TileRect(tile);
    if (rect.isEmpty())
        return;
    const int frame = TSheetImage::FrameOutside;
    const QRect shown = rect.adjusted(-frame, -frame, frame, frame).translated(FImage.pos());
    FForm.Frame321->ensureVisible(shown.center().x(), shown.center().y(), shown.width() / 2, shown.height() / 2);
}

void TSheetViewer::GoToTile()
{
    const int shown = FImage.ShownTiles();
    if (shown == 0)
        return;
    bool ok = false;
    const int tile = QInputDialog::getInt(&FForm, QStringLiteral("Go to Tile"),
                                          QStringLiteral("Tile number (0 to %1):").arg(shown - 1),
                                          std::max(0, SelectedTile()), 0, shown - 1, 1, &ok);
    if (ok)
        SelectTile(tile);
    FForm.Frame321->setFocus();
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
    return ::ReadoutText(FTiles, SelectedTile() >= 0 ? SelectedTile() : FHover, FImage.ShownTiles());
}

TViewSettings TSheetViewer::Settings() const
{
    return {Zoom(), Grid1->isChecked(), TileNumbers1->isChecked(), !PaletteDock->isHidden()};
}

void TSheetViewer::ApplySettings(const TViewSettings& settings)
{
    SetZoom(settings.Zoom);
    Grid1->setChecked(settings.Grid);
    TileNumbers1->setChecked(settings.TileNumbers);
    PaletteDock->setVisible(settings.Palette);
}

void TSheetViewer::StoreSettings(TRegistry& registry) const
{
    Settings().Write(registry);
}

void TSheetViewer::SheetShown()
{
    FTiles.Assign(HackTileset::TileAddresses);
    PalettePanel->SetPalette(HackTileset::Palette);
    Reframe();
}

TSheetViewer::TShownSheet TSheetViewer::TakeShown()
{
    TShownSheet shown;
    std::swap(shown.Bitmap, FImage.Bitmap());
    std::swap(shown.Indices, FImage.Indices());
    shown.Tiles = FTiles;
    shown.Palette = PalettePanel->Palette();
    shown.Status = FForm.StatusPanel->text();
    return shown;
}

void TSheetViewer::PutBack(TShownSheet& shown)
{
    std::swap(shown.Bitmap, FImage.Bitmap());
    std::swap(shown.Indices, FImage.Indices());
    FImage.Changed();
    FTiles = shown.Tiles;
    PalettePanel->SetPalette(shown.Palette);
    FForm.StatusPanel->setText(shown.Status);
    Reframe();
}

void TSheetViewer::Reframe()
{
    if (Zoom() > 1)
        FForm.CentreImage(); // the zoomed sheet may now be wider or narrower than the last
    FHover = -1;
    SelectTile(-1);
    UpdateActions();
}

bool TSheetViewer::MouseWheel(Qt::KeyboardModifiers shift, int delta, QPoint global)
{
    TFrame32& frame = *FForm.Frame321;
    if (shift & Qt::ControlModifier) {
        FWheelRest += delta;
        const int notches = FWheelRest / WheelNotch;
        FWheelRest -= notches * WheelNotch;
        if (notches != 0) {
            QPoint anchor = frame.viewport()->mapFromGlobal(global);
            if (!frame.viewport()->rect().contains(anchor))
                anchor = frame.viewport()->rect().center();
            SetZoom(Zoom() + notches, anchor);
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
    const bool beside = !PaletteDock->isHidden() && !PaletteDock->isFloating();
    if (beside || FPaneBesideDock) {
        FPaneBesideDock = beside;
        FForm.Frame321->resize(FForm.centralWidget()->width(), FForm.Frame321->height());
        FForm.CentreImage();
    }
    LayoutStatusBar();
}

void TSheetViewer::LayoutStatusBar()
{
    QStatusBar& bar = *FForm.StatusBar1;
    if (ReadoutPanel->isHidden()) {
        FForm.StatusPanel->setGeometry(0, 0, bar.width(), bar.height());
        return;
    }
    // Right of the status panel, clear of the size grip. The status text keeps its width as
    // far as it can; the readout takes what is left, at least MinReadoutWidth, and is cut.
    const QSizeGrip* grip = bar.findChild<QSizeGrip*>();
    const int room = bar.width() - (grip && grip->isVisible() ? grip->width() : 0);
    const int left = std::max({0, room - ReadoutPanel->sizeHint().width(),
                               std::min(FForm.StatusPanel->sizeHint().width(), room - MinReadoutWidth)});
    ReadoutPanel->setGeometry(left, 0, std::max(0, room - left), bar.height());
    FForm.StatusPanel->setGeometry(0, 0, left, bar.height());
}

void TSheetViewer::Hover(int tile)
{
    if (tile == FHover)
        return;
    FHover = tile;
    UpdateReadout();
}

void TSheetViewer::UpdateReadout()
{
    const QString text = ReadoutText();
    if (text == ReadoutPanel->text() && ReadoutPanel->isHidden() == text.isEmpty())
        return;
    ReadoutPanel->setText(text);
    ReadoutPanel->setToolTip(PlainToolTip(text)); // the whole text, where the panel cuts it
    ReadoutPanel->setVisible(!text.isEmpty());
    LayoutStatusBar();
}

void TSheetViewer::UpdateActions()
{
    ZoomIn1->setEnabled(Zoom() < Zoom::Max);
    ZoomOut1->setEnabled(Zoom() > Zoom::Min);
    GoToTile1->setEnabled(FImage.ShownTiles() > 0);
}

bool TSheetViewer::KeyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    const int tile = SelectedTile();
    if (tile < 0 || (modifiers & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int shown = FImage.ShownTiles();
    const int column = tile % TilesPerRow;
    int next = tile;
    switch (key) {
    case Qt::Key_Escape:
        next = -1;
        break;
    case Qt::Key_Left:
        next = column > 0 ? tile - 1 : tile;
        break;
    case Qt::Key_Right:
        next = column < TilesPerRow - 1 && tile + 1 < shown ? tile + 1 : tile;
        break;
    case Qt::Key_Up:
        next = tile >= TilesPerRow ? tile - TilesPerRow : tile;
        break;
    case Qt::Key_Down:
        next = tile + TilesPerRow < shown ? tile + TilesPerRow : tile;
        break;
    default:
        return false;
    }
    SelectTile(next);
    return true;
}

bool TSheetViewer::eventFilter(QObject* watched, QEvent* event)
{
    TFrame32& frame = *FForm.Frame321;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == &frame) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (KeyPressed(key->key(), key->modifiers()))
                return true;
        }
        break;
    case QEvent::MouseButtonPress:
        if (watched == &FImage && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            SelectTile(FImage.TileAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
            frame.setFocus();
        }
        break;
    case QEvent::MouseMove:
        if (watched == &FImage)
            Hover(FImage.TileAt(static_cast<QMouseEvent*>(event)->position().toPoint()));
        break;
    case QEvent::Leave:
        if (watched == &FImage)
            Hover(-1);
        break;
    case QEvent::Resize:
        if (watched == FForm.centralWidget())
            FitPane();
        else if (watched == frame.viewport() && Zoom() > 1)
            FForm.CentreImage(); // a scroll bar came or went
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
