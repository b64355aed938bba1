#include "SheetViewer.h"

#include "app/AppIdentity.h"
#include "app/MenuItems.h"
#include "app/PalettePanel.h"
#include "app/PlainText.h"
#include "app/SettingsStore.h"
#include "app/StatusLine.h"
#include "app/Unit32.h"
#include "app/ViewerWindow.h"
#include "platform/TRegistry.h"
#include "tileset/HackTileset.h"

#include <QDockWidget>
#include <QInputDialog>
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

#include <algorithm>
#include <cmath>

using namespace TilesetFormat;

namespace {

constexpr int WheelNotch = 120;

} // namespace

TSheetViewer::TSheetViewer(IViewerWindow& window)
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
    ZoomIn1 = add("ZoomIn1", QStringLiteral("Zoom In"),
                  {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ZoomOut1 = add("ZoomOut1", QStringLiteral("Zoom Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    ActualSize1 = add("ActualSize1", QStringLiteral("Actual Size"), {QKeySequence(Qt::CTRL | Qt::Key_0)});
    FitWidth1 = add("FitWidth1", QStringLiteral("Fit Width"));
    Grid1 = add("Grid1", QStringLiteral("Grid"));
    TileNumbers1 = add("TileNumbers1", QStringLiteral("Tile Numbers"));
    Grid1->setCheckable(true);
    TileNumbers1->setCheckable(true);
    Palette1 = PaletteDock->toggleViewAction();
    Palette1->setObjectName(QStringLiteral("Palette1"));
    Palette1->setText(QStringLiteral("Palette"));
    GoToTile1 = add("GoToTile1", QStringLiteral("Go to Tile\u2026"), {QKeySequence(Qt::CTRL | Qt::Key_G)});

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
    TFrame32& frame = FWindow.Pane();
    // The sheet position under the anchor, taken at the middle of its pixel.
    const QPoint at = FImage.mapFrom(frame.viewport(), anchor);
    const double x = (at.x() + 0.5) / old, y = (at.y() + 0.5) / old;
    FImage.SetScale(zoom);
    FImage.Changed();
    FWindow.CentreImage();
    frame.horizontalScrollBar()->setSingleStep(zoom == 1 ? FDefaultColumnStep : TileSide * zoom);
    frame.horizontalScrollBar()->setValue(FImage.x() + static_cast<int>(std::floor(x * zoom)) - anchor.x());
    frame.SetVertScrollPosition(FImage.y() + static_cast<int>(std::floor(y * zoom)) - anchor.y());
    UpdateActions();
}

void TSheetViewer::SetZoom(int zoom)
{
    QWidget* viewport = FWindow.Pane().viewport();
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
    const TFrame32& frame = FWindow.Pane();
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
    FWindow.Pane().ensureVisible(shown.center().x(), shown.center().y(), shown.width() / 2, shown.height() / 2);
}

void TSheetViewer::GoToTile()
{
    const int shown = FImage.ShownTiles();
    if (shown == 0)
        return;
    bool ok = false;
    const int tile = QInputDialog::getInt(FWindow.Widget(), QStringLiteral("Go to Tile"),
                                          QStringLiteral("Tile number (0 to %1):").arg(shown - 1),
                                          std::max(0, SelectedTile()), 0, shown - 1, 1, &ok);
    if (ok)
        SelectTile(tile);
    FWindow.Pane().setFocus();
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

void TSheetViewer::SheetShown()
{
    const std::shared_ptr<const TTilesetOnShow> shown = FWindow.OnShow();
    FTiles.Assign(shown ? shown->TileAddresses : std::vector<int32_t>());
    PalettePanel->SetPalette(shown ? shown->Palette : decltype(shown->Palette){});
    Reframe();
}

void TSheetViewer::Reframe()
{
    if (Zoom() > 1)
        FWindow.CentreImage(); // the zoomed sheet may now be wider or narrower than the last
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
        TFrame32& frame = FWindow.Pane();
        frame.resize(frame.parentWidget()->width(), frame.height());
        FWindow.CentreImage();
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

void TSheetViewer::UpdateReadout()
{
    FWindow.Status().SetReadout(ReadoutText());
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
    TFrame32& frame = FWindow.Pane();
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
        if (watched == FWindow.Pane().parentWidget())
            FitPane();
        else if (watched == frame.viewport() && Zoom() > 1)
            FWindow.CentreImage(); // a scroll bar came or went
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
