/*
 * Sets up how the sheet is viewed: it builds the palette dock and the actions, ties them to the
 * sheet image, and carries the view settings to and from the store. The actions' signals lead to
 * the level, grid, partial row and column methods, and UpdateActions brings the menu texts and
 * enabled states into line with the level. When a new sheet is on show, SheetShown refills the
 * tile table, the palette and the colour counts, then clears the selection through Reframe.
 * FitPane shares the window's width between the sheet's pane and a docked palette.
 */
#include "SheetViewer.h"

#include "app/AppIdentity.h"
#include "core/TileGrid.h"
#include "app/MenuItems.h"
#include "app/PalettePanel.h"
#include "app/SettingsStore.h"
#include "app/StatusLine.h"
#include "view/Unit32.h"
#include "app/ViewerWindow.h"
#include "platform/TRegistry.h"
#include "tileset/HackTileset.h"

#include <QActionGroup>
#include <QDockWidget>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace TilesetFormat;

namespace {

// The narrowest pane left beside a docked palette panel: two tiles.
constexpr int MinimumPaneBesideDock = 2 * TileSide;

} // namespace

// The order matters: BuildActions takes the palette's action from the dock that BuildPalette made,
// and ApplySettings checks actions and shows the dock, so both must exist by then.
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

    // With nothing loaded the defaults stay: ten columns, with grid, numbers and palette off.
    const TSettingsStore& settings = window.Settings();
    if (settings.Loaded())
        ApplySettings(TViewSettings::Read(settings.Values()));
    // A function is registered, not values, so a store gets the view as it stands at that moment.
    // It captures this, so the viewer has to be alive at any store that asks for its group.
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
    // Clicking the index already highlighted ends the highlight: with 5 lit, a click on 5 gives -1
    // and a click on 7 gives 7.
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
    // The dock's own toggle action, which Qt keeps in step with the dock however it is closed, so
    // it needs no connection below.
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
    // An action group is exclusive by default, so checking one item unchecks the other, and the
    // toggled signal of ColumnsFit1 alone reports both choices.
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
        // A reduced level goes on down, 1/2 to 1/4; a whole factor drops by one, 3 to 2.
        // UpdateActions disables the item at actual size, so it does not ask for factor 0.
        if (Level().Divisor > 1)
            SetLevel(Zoom::Stepped(Level(), -1));
        else
            SetZoom(Zoom() - 1);
    });
    connect(ZoomBelow1, &QAction::triggered, this, [this] {
        // From any whole factor this goes straight to 1/2, so from zoom 4 it skips 3, 2 and 1.
        SetLevel(Level().Divisor > 1 ? Zoom::Stepped(Level(), -1) : Zoom::TLevel{1, 2});
    });
    connect(ActualSize1, &QAction::triggered, this, [this] { SetZoom(1); });
    connect(FitWidth1, &QAction::triggered, this, [this] { FitWidth(); });
    connect(FitWhole1, &QAction::triggered, this, [this] { FitWhole(); });
    // toggled also fires on setChecked, so stored settings reach the image through it. The notice
    // hangs on triggered, which setChecked does not fire.
    connect(Grid1, &QAction::toggled, &FImage, &TSheetImage::SetGrid);
    connect(TileNumbers1, &QAction::toggled, &FImage, &TSheetImage::SetNumbers);
    connect(Grid1, &QAction::triggered, this, [this] { UpdateNotice(); });
    connect(TileNumbers1, &QAction::triggered, this, [this] { UpdateNotice(); });
    // A direct call of ShowPartialRow(true) checks the action, which calls it again through here.
    // The inner call does the work, and the outer one then finds the image already changed and
    // returns.
    connect(PartialRow1, &QAction::toggled, this, [this](bool on) { ShowPartialRow(on); });
    connect(GoToTile1, &QAction::triggered, this, [this] { GoToTile(); });
    connect(ColumnsFit1, &QAction::toggled, this, [this](bool on) { SetFitColumns(on); });
}

// Image and panel must change together, as a click on the panel is compared with the image's
// index.
void TSheetViewer::SetHighlight(int index)
{
    FImage.SetHighlight(index);
    PalettePanel->SetHighlight(index);
}

const std::array<HackTileset::TPaletteEntry, 256>& TSheetViewer::Palette() const
{
    return PalettePanel->Palette();
}

TViewSettings TSheetViewer::Settings() const
{
    // isHidden rather than isVisible, which is also false while the window itself is not shown and
    // would then store an open panel as closed.
    TViewSettings settings{Zoom(), Grid1->isChecked(), TileNumbers1->isChecked(), !PaletteDock->isHidden()};
    // Zoom() is 1 while reduced, so level 1/4 is kept as factor 1 with Reduce 4.
    settings.Reduce = Level().Divisor;
    settings.PartialRow = PartialRow1->isChecked();
    // 0 stands for as many columns as fit; ApplySettings tests for it.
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
    // decltype only names the type, so with nothing on show a default palette is passed without
    // reading through the null pointer.
    PalettePanel->SetPalette(shown ? shown->Palette : decltype(shown->Palette){});
    FCounted = shown != nullptr;
    // Counted once for each sheet shown. ShowColourUse takes the totals with or without the
    // partial row from it, so switching that row needs no recount.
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
    // Set directly, not through Hover, since SelectTile updates the readout anyway.
    FHover = -1;
    SelectTile(-1);
    UpdateActions();
}

void TSheetViewer::FitPane()
{
    // A window too small for the panel beside the sheet gets it floating, rather than the
    // sheet's pane squeezed to nothing.
    if (!PaletteDock->isHidden() && !PaletteDock->isFloating() &&
        FWindow.Pane().parentWidget()->width() < MinimumPaneBesideDock)
        PaletteDock->setFloating(true);
    const bool beside = !PaletteDock->isHidden() && !PaletteDock->isFloating();
    // The second test gives one more pass after the panel is hidden or floated: the pane gets the
    // full width back, the flag turns false, and later calls leave the pane's size alone.
    if (beside || FPaneBesideDock) {
        FPaneBesideDock = beside;
        TFrame32& frame = FWindow.Pane();
        frame.resize(frame.parentWidget()->width(), frame.height());
        FWindow.Pane().CentreImage();
    }
    FWindow.Status().Layout();
}

void TSheetViewer::UpdateActions()
{
    const int step = Zoom::StepOf(Level());
    ZoomIn1->setEnabled(step < Zoom::StepCount - 1);
    // Step 0 is the smallest level. Zoom Out is off there and at actual size, while ZoomBelow1
    // stays on until step 0, so at actual size it is the step down that remains.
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
    // The grid's reason comes first; the numbers are asked about only when the grid gives none, so
    // one notice is put up at a time.
    if (why.empty() && TileNumbers1->isChecked())
        why = Zoom::HiddenNotice(Level(), true);
    TStatusLine& status = FWindow.Status();
    if (!why.empty()) {
        FNotice = QString::fromStdString(why);
        status.SetNotice(FNotice);
    } else if (!FNotice.isEmpty()) {
        // Another notice may have replaced this one, and it must stay. FNotice is forgotten either
        // way.
        if (status.Notice() == FNotice)
            status.SetNotice(QString());
        FNotice.clear();
    }
}
