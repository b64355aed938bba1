// Looking at tiles beyond the designed view: zoom, sideways scrolling, the tile cursor, the
// readout, grid and tile numbers, the palette panel and its highlight, and the view settings.

#include "GuiSupport.h"
#include "TestSupport.h"

#include "app/PalettePanel.h"
#include "app/SheetViewer.h"
#include "app/StatusLine.h"
#include "core/Readout.h"
#include "app/TileSetVieverU.h"
#include "app/ViewerActions.h"
#include "app/StartPane.h"
#include "platform/TRegistry.h"
#include "tileset/HackTileset.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QDir>
#include <QDockWidget>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTest>

#include <fstream>
#include <functional>
#include <map>
#include <memory>

namespace {

using namespace TilesetFormat;

void Press(TForm58& form, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(form.windowHandle(), static_cast<Qt::Key>(key), modifiers);
}

// A dialog handler that types text into the input dialog's field, as a user does, and accepts.
std::function<void(QDialog*)> Typed(const QString& text)
{
    return [text](QDialog* dialog) {
        auto* field = dialog->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClicks(field, text);
        static_cast<QInputDialog*>(dialog)->accept();
    };
}

class View : public ::testing::Test {
protected:
    void SetUp() override { InitialFormWidth = 0; }

    std::unique_ptr<TForm58> Show(int clientWidth = 495, int clientHeight = 495)
    {
        auto form = std::make_unique<TForm58>(QStringList{});
        form->SetClientSize(clientWidth, clientHeight);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        QCoreApplication::processEvents();
        return form;
    }
    QString Write(const std::string& name, const TilesetWriter::TTilesetFile& file)
    {
        return QString::fromStdString(FDir.Write(name, file.Serialize()));
    }
    QString Write(const std::string& name, int tiles) { return Write(name, TilesetWriter::MakeTileset(CastleContent(tiles))); }

    static TSheetViewer& Viewer(TForm58& form) { return *form.Viewer(); }
    static TSheetImage& Image(TForm58& form) { return *form.Frame321->Image1; }
    // The sheet pixel under a point of the frame's viewport, at the zoom on show.
    static QPoint SheetPixelAt(TForm58& form, QPoint inViewport)
    {
        const QPoint at = Image(form).mapFrom(form.Frame321->viewport(), inViewport);
        const int zoom = Image(form).Scale();
        return {at.x() / zoom, at.y() / zoom};
    }
    // What Image1 shows at pos (its own coordinates), as a bitmap colour.
    static uint32_t ShownAt(TForm58& form, QPoint pos)
    {
        const QRgb c = Image(form).grab(QRect(pos, QSize(1, 1))).toImage().pixel(0, 0);
        return HackTileset::MakeColor(qRed(c), qGreen(c), qBlue(c));
    }

    TTempDir FDir;
};

// --- Zoom -------------------------------------------------------------------------------

TEST_F(View, AZoomedPaintIsTheSheetScaledNearestNeighbour)
{
    const auto form = Show(800, 600);
    form->OpenLevel(Write("set.tnx", 300));
    const TBitmap32& sheet = Image(*form).Bitmap();
    for (int zoom = 1; zoom <= 8; ++zoom) {
        Viewer(*form).SetZoom(zoom);
        ASSERT_EQ(Image(*form).size(), QSize(320 * zoom, 960 * zoom));
        for (const QPoint sheetPixel : {QPoint(0, 0), QPoint(37, 5), QPoint(100, 70), QPoint(319, 959)})
            for (const QPoint inPixel : {QPoint(0, 0), QPoint(zoom - 1, zoom - 1), QPoint(zoom / 2, 0)}) {
                const QPoint at = sheetPixel * zoom + inPixel;
                EXPECT_EQ(ShownAt(*form, at), sheet.Pixel(sheetPixel.x(), sheetPixel.y()))
                    << "zoom " << zoom << " at " << at.x() << "," << at.y();
            }
    }
}

TEST_F(View, CtrlWheelZoomsAboutThePointer)
{
    struct Case {
        int zoom;
        QPoint pointer; // in the viewport
        int scroll;     // vertical position before
        int delta;
        int expected;
    };
    // Pointers where the scroll ranges leave room to keep the pixel (at the edges of the
    // ranges, and sideways for a sheet narrower than the pane, the view stops short).
    const Case cases[] = {
        {1, {200, 200}, 1000, 120, 2}, {2, {240, 100}, 3000, 120, 3}, {3, {300, 400}, 5000, -120, 2},
        {8, {33, 77}, 20000, -120, 7}, {4, {250, 20}, 9000, 240, 6},  {7, {100, 300}, 9000, -360, 4},
    };
    const auto form = Show();
    form->OpenLevel(Write("tall.tnx", 1000));
    TFrame32& frame = *form->Frame321;
    for (const Case& c : cases) {
        Viewer(*form).SetZoom(c.zoom);
        frame.SetVertScrollPosition(c.scroll);
        frame.horizontalScrollBar()->setValue(frame.horizontalScrollBar()->maximum() / 2);
        const QPoint before = SheetPixelAt(*form, c.pointer);
        WheelAt(*form, frame.viewport()->mapTo(form.get(), c.pointer), c.delta, Qt::ControlModifier);
        EXPECT_EQ(Viewer(*form).Zoom(), c.expected) << c.zoom << " by " << c.delta;
        EXPECT_EQ(SheetPixelAt(*form, c.pointer), before) << c.zoom << " by " << c.delta;
    }
    // Part of a notch (a smooth wheel) zooms once the parts make a notch.
    Viewer(*form).SetZoom(2);
    const QPoint middle = frame.viewport()->mapTo(form.get(), QPoint(200, 200));
    WheelAt(*form, middle, 60, Qt::ControlModifier);
    EXPECT_EQ(Viewer(*form).Zoom(), 2);
    WheelAt(*form, middle, 60, Qt::ControlModifier);
    EXPECT_EQ(Viewer(*form).Zoom(), 3);
}

TEST_F(View, MenuAndKeysZoomWithinOneToEight)
{
    const auto form = Show();
    form->OpenLevel(Write("set.tnx", 1000));
    EXPECT_TRUE(form->MainMenu1->actions().contains(Viewer(*form).View1->menuAction()));
    EXPECT_EQ(Viewer(*form).View1->title(), "&View");
    EXPECT_EQ(Viewer(*form).View1->actions().value(0), Viewer(*form).ZoomIn1); // its own items first
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    };
    const Case cases[] = {
        {Qt::Key_Equal, Qt::ControlModifier, 2},
        {Qt::Key_Plus, Qt::ControlModifier, 3},
        {Qt::Key_Minus, Qt::ControlModifier, 2},
        {Qt::Key_0, Qt::ControlModifier, 1},
        {Qt::Key_Minus, Qt::ControlModifier, 1},
    };
    for (const Case& c : cases) {
        Press(*form, c.key, c.modifiers);
        EXPECT_EQ(Viewer(*form).Zoom(), c.expected) << QKeySequence(c.key | c.modifiers).toString().toStdString();
    }
    for (int i = 0; i < 10; ++i)
        Viewer(*form).ZoomIn1->trigger();
    EXPECT_EQ(Viewer(*form).Zoom(), 8);
    EXPECT_FALSE(Viewer(*form).ZoomIn1->isEnabled());
}

// Reduced, each shown pixel is its block's average, channel by channel (rounded), and a tile
// still lies where the tile arithmetic says.
TEST_F(View, AReducedPaintAveragesEachBlock)
{
    const auto form = Show(800, 600);
    form->OpenLevel(Write("set.tnx", 300));
    const TBitmap32& sheet = Image(*form).Bitmap();
    for (const int d : {2, 4, 8}) {
        Viewer(*form).SetLevel({1, d});
        ASSERT_EQ(Image(*form).size(), QSize(320 / d, 960 / d));
        for (const QPoint at : {QPoint(0, 0), QPoint(7, 3), QPoint(320 / d - 1, 960 / d - 1)}) {
            uint32_t sum[3] = {0, 0, 0};
            for (int y = at.y() * d; y < at.y() * d + d; ++y)
                for (int x = at.x() * d; x < at.x() * d + d; ++x)
                    for (int channel = 0; channel < 3; ++channel)
                        sum[channel] += sheet.Pixel(x, y) >> (8 * channel) & 0xFFu;
            const uint32_t n = static_cast<uint32_t>(d * d);
            const uint32_t expected = HackTileset::MakeColor(static_cast<uint8_t>((sum[0] + n / 2) / n),
                                                             static_cast<uint8_t>((sum[1] + n / 2) / n),
                                                             static_cast<uint8_t>((sum[2] + n / 2) / n));
            EXPECT_EQ(ShownAt(*form, at), expected) << "1/" << d << " at " << at.x() << "," << at.y();
        }
        EXPECT_EQ(Image(*form).TileAt(QPoint(32 / d * 3 + 1, 32 / d * 2 + 1)), 23) << d;
        EXPECT_EQ(Image(*form).TileRect(23), QRect(32 / d * 3, 32 / d * 2, 32 / d, 32 / d)) << d;
    }
}

// Zoom Out stops at actual size as designed; below it on purpose, then Zoom Out and In step
// through the reductions. The level shows in the View menu.
TEST_F(View, ReductionsAndFitWholeSet)
{
    const auto form = Show();
    form->OpenLevel(Write("set.tnx", 1000));
    TSheetViewer& viewer = Viewer(*form);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        Zoom::TLevel expected;
    };
    const Case cases[] = {
        {Qt::Key_Minus, Qt::ControlModifier, {1, 1}},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::ShiftModifier, {1, 2}},
        {Qt::Key_Minus, Qt::ControlModifier, {1, 4}},
        {Qt::Key_Minus, Qt::ControlModifier, {1, 8}},
        {Qt::Key_Minus, Qt::ControlModifier, {1, 8}},
        {Qt::Key_Plus, Qt::ControlModifier, {1, 4}},
        {Qt::Key_0, Qt::ControlModifier, {1, 1}},
    };
    for (const Case& c : cases) {
        Press(*form, c.key, c.modifiers);
        EXPECT_EQ(viewer.Level(), c.expected) << QKeySequence(c.key | c.modifiers).toString().toStdString();
        EXPECT_EQ(viewer.ZoomLevel1->text(), QStringLiteral("Zoom: ") + QString::fromStdString(Zoom::Text(c.expected)));
    }
    // The whole 3,200-pixel sheet in the designed window: at 1/8, with nothing to scroll.
    Press(*form, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(viewer.Level(), (Zoom::TLevel{1, 8}));
    EXPECT_EQ(form->Frame321->VertScrollRange(), 0);
    EXPECT_TRUE(form->Frame321->viewport()->rect().contains(
        QRect(form->Image1->mapTo(form->Frame321->viewport(), QPoint(0, 0)), form->Image1->size())));
    // A set of one row grows to the largest factor that shows it whole.
    form->OpenLevel(Write("row.tnx", 10));
    viewer.FitWhole1->trigger();
    EXPECT_EQ(viewer.Level(), (Zoom::TLevel{1, 1}));
    const auto wide = Show(1400, 900);
    wide->OpenLevel(Write("row.tnx", 10));
    Viewer(*wide).FitWhole1->trigger();
    EXPECT_EQ(Viewer(*wide).Level(), (Zoom::TLevel{4, 1}));
    // Every view toggle has a mnemonic and a shortcut.
    for (QAction* action : {viewer.Grid1, viewer.TileNumbers1, viewer.Palette1, viewer.FitWidth1, viewer.FitWhole1}) {
        EXPECT_TRUE(action->text().contains('&')) << action->text().toStdString();
        EXPECT_FALSE(action->shortcut().isEmpty()) << action->text().toStdString();
    }
}

TEST_F(View, GridAndNumbersWhereTheyCannotShowSayWhy)
{
    const auto form = Show();
    form->OpenLevel(Write("set.tnx", 100));
    TSheetViewer& viewer = Viewer(*form);
    TStatusLine& status = form->Parts().Status();
    viewer.Grid1->trigger();
    EXPECT_EQ(status.Notice(), QStringLiteral("The grid shows from zoom 2\u00D7 on (now 1\u00D7)"));
    EXPECT_EQ(viewer.Grid1->text(), QStringLiteral("&Grid (shows from zoom 2\u00D7)"));
    viewer.SetZoom(2);
    EXPECT_EQ(status.Notice(), QString());
    EXPECT_EQ(viewer.Grid1->text(), "&Grid");
    viewer.TileNumbers1->trigger();
    EXPECT_EQ(status.Notice(), QStringLiteral("Tile numbers show from zoom 4\u00D7 on (now 2\u00D7)"));
    viewer.SetZoom(4);
    EXPECT_EQ(status.Notice(), QString());
    viewer.SetLevel({1, 2});
    EXPECT_EQ(status.Notice(), QStringLiteral("The grid shows from zoom 2\u00D7 on (now 1/2)"));
    viewer.Grid1->trigger();
    viewer.TileNumbers1->trigger();
    EXPECT_EQ(status.Notice(), QString());
}

// The middle button, or the left with Space held, drags the sheet both ways; the cursor is a
// hand meanwhile, and the left button selects nothing.
TEST_F(View, DraggingMovesTheSheetUnderThePointer)
{
    const auto form = Show();
    form->OpenLevel(Write("tall.tnx", 1000));
    Viewer(*form).SetZoom(3);
    TFrame32& frame = *form->Frame321;
    QWidget& viewport = *frame.viewport();
    frame.horizontalScrollBar()->setValue(200);
    frame.SetVertScrollPosition(3000);
    const QPoint from(200, 200);
    QTest::mousePress(&viewport, Qt::MiddleButton, Qt::NoModifier, from);
    EXPECT_EQ(viewport.cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(&viewport, from + QPoint(-30, 45));
    EXPECT_EQ(frame.horizontalScrollBar()->value(), 230);
    EXPECT_EQ(frame.VertScrollPosition(), 2955);
    QTest::mouseMove(&viewport, from + QPoint(5000, -9000)); // held at the ends
    EXPECT_EQ(frame.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(frame.VertScrollPosition(), frame.VertScrollRange());
    QTest::mouseRelease(&viewport, Qt::MiddleButton, Qt::NoModifier, from + QPoint(5000, -9000));
    EXPECT_EQ(viewport.cursor().shape(), Qt::ArrowCursor);

    frame.SetVertScrollPosition(3000);
    frame.setFocus();
    QTest::keyPress(&frame, Qt::Key_Space);
    EXPECT_EQ(viewport.cursor().shape(), Qt::OpenHandCursor);
    QTest::mousePress(&viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&viewport, from + QPoint(0, -100));
    QTest::mouseRelease(&viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, -100));
    QTest::keyRelease(&frame, Qt::Key_Space);
    EXPECT_EQ(frame.VertScrollPosition(), 3100);
    EXPECT_EQ(form->Parts().SelectedTile(), -1);
    EXPECT_EQ(viewport.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(View, FitWidthTakesTheLargestFactorThatFits)
{
    // The factor's rule has its own table; here the window's measure of its frame and bar:
    // the designed window, and one just wide enough for 2 beside the bar.
    const std::pair<int, int> cases[] = {{495, 1}, {680, 2}};
    for (const auto& [width, expected] : cases) {
        const auto form = Show(width, 500);
        form->OpenLevel(Write("set.tnx", 1000));
        Viewer(*form).FitWidth1->trigger();
        EXPECT_EQ(Viewer(*form).Zoom(), expected) << width;
        if (expected > 1) {
            EXPECT_EQ(form->Frame321->horizontalScrollBar()->maximum(), 0) << width;
        }
    }
}

// Back at factor 1 everything is as designed: Image1's place, the status text, the wheel,
// the keys; Shift+wheel with nothing to scroll sideways scrolls as the plain wheel does.
TEST_F(View, FactorOneKeepsTheDesignedView)
{
    const auto form = Show();
    form->OpenLevel(Write("tall.tnx", 1000));
    const QRect designed = form->Image1->geometry();
    ASSERT_EQ(designed, QRect(87, 0, 320, 3200));
    Viewer(*form).SetZoom(5);
    Viewer(*form).ActualSize1->trigger();
    EXPECT_EQ(form->Image1->geometry(), designed);
    EXPECT_EQ(form->StatusPanel->text(), CastleStatus("tall.tnx", 1000));
    EXPECT_EQ(form->StatusPanel->width(), form->StatusBar1->width());
    TFrame32& frame = *form->Frame321;
    const QPoint overImage = form->Image1->mapTo(form.get(), QPoint(50, 50));
    frame.SetVertScrollPosition(500);
    WheelAt(*form, overImage, -120);
    EXPECT_EQ(frame.VertScrollPosition(), 620);
    WheelAt(*form, overImage, 120, Qt::ShiftModifier);
    EXPECT_EQ(frame.VertScrollPosition(), 500);
    Press(*form, Qt::Key_Down);
    EXPECT_EQ(frame.VertScrollPosition(), 532);
    EXPECT_EQ(ShownAt(*form, {5, 600}), Image(*form).Bitmap().Pixel(5, 600));
}

TEST_F(View, AZoomedSheetWiderThanThePaneScrollsSideways)
{
    const auto form = Show();
    form->OpenLevel(Write("tall.tnx", 1000));
    Viewer(*form).SetZoom(3);
    EXPECT_EQ(form->Image1->geometry(), QRect(0, 0, 960, 9600));
    QScrollBar& sideways = *form->Frame321->horizontalScrollBar();
    ASSERT_GT(sideways.maximum(), 400);
    sideways.setValue(0);
    const QPoint overImage = form->Image1->mapTo(form.get(), QPoint(50, 50));
    WheelAt(*form, overImage, -120, Qt::ShiftModifier);
    EXPECT_EQ(sideways.value(), 120);
    Press(*form, Qt::Key_Right);
    EXPECT_EQ(sideways.value(), 216); // a tile column at factor 3
    Press(*form, Qt::Key_Left);
    EXPECT_EQ(sideways.value(), 120);
    form->Frame321->SetVertScrollPosition(1000);
    Press(*form, Qt::Key_Down); // a tile row at factor 3
    EXPECT_EQ(form->Frame321->VertScrollPosition(), 1096);

    // A zoomed sheet narrower than the pane is centred.
    form->SetClientSize(1200, 495);
    Viewer(*form).SetZoom(2);
    EXPECT_EQ(form->Image1->x(), 600 - 320);
    EXPECT_EQ(sideways.maximum(), 0);
}

// --- The tile cursor --------------------------------------------------------------------

TEST_F(View, AClickSelectsAndTheArrowsMoveTheSelection)
{
    const auto form = Show();
    form->OpenLevel(Write("set.tnx", 305)); // thirty full rows: tiles 0 to 299 shown
    EXPECT_EQ(form->Parts().SelectedTile(), -1);
    QTest::mouseClick(form->Image1, Qt::LeftButton, Qt::NoModifier, QPoint(3 * 32 + 5, 32 + 9));
    EXPECT_EQ(form->Parts().SelectedTile(), 13);
    // The frame: black, white, white, black from two pixels outside the tile inward.
    const QRect tile = Image(*form).TileRect(13);
    EXPECT_EQ(ShownAt(*form, tile.topLeft() + QPoint(-2, 10)), 0u);
    EXPECT_EQ(ShownAt(*form, tile.topLeft() + QPoint(-1, 10)), 0xFFFFFFu);
    EXPECT_EQ(ShownAt(*form, tile.topLeft() + QPoint(0, 10)), 0xFFFFFFu);
    EXPECT_EQ(ShownAt(*form, tile.topLeft() + QPoint(1, 10)), 0u);

    struct Case {
        int start;
        int key;
        int expected;
    };
    const Case cases[] = {
        {13, Qt::Key_Right, 14}, {13, Qt::Key_Left, 12}, {13, Qt::Key_Up, 3},    {13, Qt::Key_Down, 23},
        {19, Qt::Key_Right, 19}, {20, Qt::Key_Left, 20}, {5, Qt::Key_Up, 5},     {295, Qt::Key_Down, 295},
        {299, Qt::Key_Right, 299}, {0, Qt::Key_Escape, -1},
    };
    for (const Case& c : cases) {
        Viewer(*form).SelectTile(c.start);
        Press(*form, c.key);
        EXPECT_EQ(form->Parts().SelectedTile(), c.expected) << c.start << " " << c.key;
    }
    // With none selected the keys scroll again.
    form->Frame321->SetVertScrollPosition(0);
    Press(*form, Qt::Key_Down);
    EXPECT_EQ(form->Frame321->VertScrollPosition(), 32);
}

TEST_F(View, TheMovedSelectionStaysInView)
{
    const auto form = Show();
    form->OpenLevel(Write("tall.tnx", 1000));
    Viewer(*form).SetZoom(4);
    Viewer(*form).SelectTile(0);
    const QRect viewport = form->Frame321->viewport()->rect();
    for (int step = 0; step < 30; ++step) {
        Press(*form, step < 20 ? Qt::Key_Down : Qt::Key_Right);
        const QRect tile = Image(*form).TileRect(form->Parts().SelectedTile());
        const QRect shown(form->Image1->mapTo(form->Frame321->viewport(), tile.topLeft()), tile.size());
        EXPECT_TRUE(viewport.contains(shown)) << "tile " << form->Parts().SelectedTile();
    }
    EXPECT_EQ(form->Parts().SelectedTile(), 209);
}

TEST_F(View, GoToTileSelectsTheTileAndScrollsToIt)
{
    const auto form = Show();
    form->OpenLevel(Write("tall.tnx", 1000));
    const auto answer = [](int tile) {
        return [tile](QDialog* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            ASSERT_NE(input, nullptr);
            input->setTextValue(QString::number(tile));
            input->accept();
        };
    };
    RunWatchingDialogs([&] { Press(*form, Qt::Key_G, Qt::ControlModifier); }, {}, answer(987));
    EXPECT_EQ(form->Parts().SelectedTile(), 987);
    const QRect tile = Image(*form).TileRect(987);
    const QRect shown(form->Image1->mapTo(form->Frame321->viewport(), tile.topLeft()), tile.size());
    EXPECT_TRUE(form->Frame321->viewport()->rect().contains(shown));
    // A number beyond the shown tiles is refused with a message, never cut to the last tile
    // or to the digits the range allows; a cancel changes nothing.
    using THandler = std::function<void(QDialog*)>;
    for (const auto& [handler, number] : {std::pair<THandler, int>{answer(5000), 5000}, std::pair<THandler, int>{Typed("1000"), 1000}}) {
        const std::vector<TSeenBox> boxes = RunWatchingDialogs([&] { Viewer(*form).GoToTile1->trigger(); }, {}, handler);
        ASSERT_EQ(boxes.size(), 1u) << number;
        EXPECT_EQ(boxes[0].Text, QStringLiteral("There is no tile %1 on the sheet: its tiles are 0 to 999.").arg(number));
        EXPECT_EQ(form->Parts().SelectedTile(), 987);
    }
    RunWatchingDialogs([&] { Viewer(*form).GoToTile1->trigger(); }, {}, Typed("999"));
    EXPECT_EQ(form->Parts().SelectedTile(), 999);
    RunWatchingDialogs([&] { Viewer(*form).GoToTile1->trigger(); });
    EXPECT_EQ(form->Parts().SelectedTile(), 999);
    // A new open starts without a selection.
    form->OpenLevel(Write("other.tnx", 30));
    EXPECT_EQ(form->Parts().SelectedTile(), -1);
}

// A box about a file keeps the designed text and caption, and names the file and the
// system's reason in its detail.
TEST_F(View, ABoxNamesTheFileAndTheSystemsReason)
{
    const auto form = Show();
    const QString missing = QString::fromStdString(FDir.File("missing.tnx"));
    const QString folder = QString::fromStdString(FDir.File("folder.tnx"));
    QDir().mkpath(folder);
    const QString junk = QString::fromStdString(FDir.Write("junk.tnx", TilesetWriter::Bytes(400, 0x41)));
    const std::tuple<QString, QString, QString> cases[] = {
        {missing, "Error with reading the File", "File: " + missing + "\nReason: No such file or directory"},
        {folder, "Error with reading the File", "File: " + folder + "\nReason: Is a directory"},
        {junk, "Not detected a TileSet", "File: " + junk},
    };
    for (const auto& [path, text, detail] : cases) {
        const auto boxes = RunWatchingDialogs([&] { form->OpenLevel(path); });
        ASSERT_EQ(boxes.size(), 1u) << path.toStdString();
        EXPECT_EQ(boxes[0].Text, text);
        EXPECT_EQ(boxes[0].Title, form->windowTitle());
        EXPECT_EQ(boxes[0].Detail, detail);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); // the busy cursor went with the open
}

// The palette panel from the keyboard: Tab reaches it, the arrows move, Space highlights,
// Ctrl+C copies the colour's value; and in a window too small for it beside the sheet it
// floats rather than squeeze the pane to nothing.
TEST_F(View, ThePalettePanelWorksFromTheKeyboardAndNeverSqueezesThePane)
{
    const auto form = Show();
    form->OpenLevel(Write("set.tnx", 100));
    TSheetViewer& viewer = Viewer(*form);
    viewer.Palette1->trigger();
    TPalettePanel& panel = *viewer.PalettePanel;
    panel.setFocus();
    ASSERT_TRUE(panel.hasFocus());
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left})
        QTest::keyClick(&panel, key);
    EXPECT_EQ(panel.Current(), 17);
    QTest::keyClick(&panel, Qt::Key_Space);
    EXPECT_EQ(panel.Highlight(), 17);
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&panel, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), panel.ColourValue(17));
    EXPECT_TRUE(panel.ColourValue(17).startsWith('#'));
    EXPECT_EQ(panel.ColourValue(17).size(), 7);

    // As small as the window goes: the panel floats, or the pane keeps two tiles' width.
    form->SetClientSize(100, 300);
    QCoreApplication::processEvents();
    EXPECT_GE(form->Frame321->width(), 2 * 32) << viewer.PaletteDock->isFloating();
}

// --- The readout --------------------------------------------------------------------------

// Tiles 0 to 11 at addresses of their own, but 3, 7 and 11 at tile 2's image.
TilesetWriter::TTilesetFile SharedAddresses()
{
    TilesetWriter::TTilesetFile file = TilesetWriter::MakeTileset(CastleContent(12));
    TilesetWriter::TInfoSection info;
    info.Palette = TilesetWriter::DistinctPalette();
    for (int32_t i = 0; i < 12; ++i)
        info.Addresses.push_back(i == 3 || i == 7 || i == 11 ? 2048 : i * 1024);
    info.TileCount = 12;
    file.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build());
    return file;
}

TEST_F(View, TheReadoutFollowsThePointerUnlessATileIsSelected)
{
    const auto form = Show(900, 495);
    QLabel& readout = *Viewer(*form).ReadoutPanel;
    // Nothing to say: no panel, and the status panel spans the bar as designed.
    form->OpenLevel(Write("plain.tnx", 20));
    EXPECT_TRUE(readout.isHidden());
    EXPECT_EQ(form->StatusPanel->width(), form->StatusBar1->width());
    form->OpenLevel(Write("shared.tnx", SharedAddresses()));

    QTest::mouseMove(form->Image1, QPoint(7 * 32 + 3, 3));
    const QString full = Viewer(*form).ReadoutText();
    EXPECT_TRUE(full.startsWith("Tile 7  \u00B7  pixel 3, 3  \u00B7  index ")) << full.toStdString();
    EXPECT_TRUE(full.contains("  \u00B7  row 0, column 7  \u00B7  address 0x00000800  \u00B7  shared with 2, 3")) << full.toStdString();
    EXPECT_TRUE(full.startsWith(readout.text()) && readout.text().startsWith("Tile 7  \u00B7  ")) << readout.text().toStdString();
    EXPECT_TRUE(readout.isVisible());
    EXPECT_EQ(form->StatusPanel->geometry().right() + 1, readout.x());
    EXPECT_EQ(form->StatusPanel->text(), CastleStatus("shared.tnx", 10)); // the design's text, untouched

    Viewer(*form).SelectTile(4);
    QTest::mouseMove(form->Image1, QPoint(2 * 32 + 3, 3));
    EXPECT_TRUE(readout.text().startsWith("Tile 4  \u00B7  ")) << readout.text().toStdString();
    Press(*form, Qt::Key_Escape);
    QTest::mouseMove(form->Image1, QPoint(2 * 32 + 4, 4));
    EXPECT_TRUE(readout.text().startsWith("Tile 2  \u00B7  ")) << readout.text().toStdString();
    // Tiles 10 and 11 fill no row: the readout tells, also with the pointer off the sheet.
    EXPECT_TRUE(Viewer(*form).ReadoutText().endsWith("12 tiles in the file, 10 shown"))
        << Viewer(*form).ReadoutText().toStdString();
    QTest::mouseMove(form->Frame321->viewport(), QPoint(2, 2));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(form->Image1, &leave);
    EXPECT_EQ(readout.text(), "12 tiles in the file, 10 shown");
}

// The pixel under the pointer: its place in the tile, palette index and colour, at actual
// size and zoomed; a rectangle's size in tiles; and in any width the panel shows whole
// pieces of the readout, never a number cut.
TEST_F(View, TheReadoutNamesThePixelUnderThePointerAndIsNeverCut)
{
    const TilesetWriter::TTilesetContent content = CastleContent(30);
    const auto form = Show(1400, 495);
    form->OpenLevel(Write("pixels.tnx", TilesetWriter::MakeTileset(content)));
    TSheetViewer& viewer = Viewer(*form);
    const auto pixelText = [&](int tile, int x, int y) {
        const uint8_t index = content.Tiles[size_t(tile)][size_t(y * 32 + x)];
        const auto& c = content.Palette[index];
        return QStringLiteral("Tile %1  \u00B7  pixel %2, %3  \u00B7  index %4 #%5")
            .arg(tile)
            .arg(x)
            .arg(y)
            .arg(index)
            .arg(QString::asprintf("%02X%02X%02X", c.Red, c.Green, c.Blue));
    };
    for (const int zoom : {1, 3}) {
        viewer.SetZoom(zoom);
        const QPoint corner = Image(*form).TileRect(12).topLeft();
        QTest::mouseMove(form->Image1, corner + QPoint(5 * zoom + zoom / 2, 17 * zoom));
        // Away from actual size the readout tells the level first.
        const QString level = zoom == 1 ? QString() : QStringLiteral("Zoom %1  \u00B7  ").arg(QString::fromStdString(Zoom::Text({zoom, 1})));
        EXPECT_EQ(viewer.ReadoutText(), level + pixelText(12, 5, 17) + "  \u00B7  row 1, column 2  \u00B7  address 0x00003000  "
                                                                       "\u00B7  not shared")
            << zoom;
    }
    viewer.SetZoom(1);
    // Reduced, with no tile to name, the readout still tells the level; at actual size the
    // bar is the designed one.
    QTest::mouseMove(form->Frame321->viewport(), QPoint(2, 2));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(form->Image1, &leave);
    viewer.SetLevel({1, 4});
    EXPECT_EQ(viewer.ReadoutText(), "Zoom 1/4");
    EXPECT_TRUE(viewer.ReadoutPanel->isVisible());
    viewer.SetZoom(1);
    EXPECT_EQ(viewer.ReadoutText(), "");
    // A rectangle: its size; the pointer over another tile than the one named gives no pixel.
    viewer.SelectTile(12);
    viewer.ExtendSelection(25);
    QTest::mouseMove(form->Image1, Image(*form).TileRect(3).center());
    EXPECT_TRUE(viewer.ReadoutText().startsWith("Tile 25  \u00B7  4 \u00D7 2 tiles  \u00B7  row 2, column 5"))
        << viewer.ReadoutText().toStdString();
    QTest::mouseMove(form->Image1, Image(*form).TileRect(25).topLeft() + QPoint(31, 0));
    EXPECT_TRUE(viewer.ReadoutText().startsWith("Tile 25  \u00B7  4 \u00D7 2 tiles  \u00B7  pixel 31, 0  \u00B7  index "))
        << viewer.ReadoutText().toStdString();

    QLabel& readout = *viewer.ReadoutPanel;
    const QString full = viewer.ReadoutText();
    int wholeShown = 0, partShown = 0; // whole (or none), and the leading pieces alone
    for (int width = 1400; width >= 400; width -= 23) {
        form->resize(width, form->height());
        QCoreApplication::processEvents();
        const QString shown = readout.isVisible() ? readout.text() : QString();
        ASSERT_TRUE(full.startsWith(shown) && (shown.size() == full.size() || shown.isEmpty() ||
                                                full.mid(shown.size()).startsWith("  \u00B7  ")))
            << width << ": " << shown.toStdString();
        if (!shown.isEmpty()) {
            ASSERT_LE(readout.fontMetrics().horizontalAdvance(shown), readout.contentsRect().width())
                << width << ": " << shown.toStdString();
        }
        (shown == full || shown.isEmpty() ? wholeShown : partShown) += 1;
    }
    EXPECT_GT(partShown, 0) << "some width shows the leading pieces alone";
}

// --- Grid and tile numbers ------------------------------------------------------------

TEST_F(View, GridLinesFromFactorTwoAndNumbersFromFactorFour)
{
    const auto form = Show(800, 600);
    form->OpenLevel(Write("set.tnx", 300));
    TSheetImage& image = Image(*form);
    const TBitmap32& sheet = image.Bitmap();
    const auto shown = [&](int x, int y) { return TImage32::ShownColour(sheet.Pixel(x, y)) & 0xFFFFFF; };
    const auto line = [&](int x, int y) { return TSheetImage::GridLine(TImage32::ShownColour(sheet.Pixel(x, y))) & 0xFFFFFF; };
    const auto at = [&](QPoint p) { return TImage32::ShownColour(ShownAt(*form, p)) & 0xFFFFFF; };
    Viewer(*form).Grid1->setChecked(true);

    struct Case {
        int zoom;
        QPoint pos;   // in Image1
        QPoint pixel; // the sheet pixel
        bool onLine;
    };
    const Case cases[] = {
        {1, {32, 40}, {32, 40}, false},   {2, {64, 10}, {32, 5}, true},    {2, {65, 10}, {32, 5}, false},
        {2, {10, 128}, {5, 64}, true},    {2, {639, 100}, {319, 50}, true}, {3, {96, 97}, {32, 32}, true},
        {3, {97, 97}, {32, 32}, false},   {8, {256, 300}, {32, 37}, true},  {8, {300, 0}, {37, 0}, true},
    };
    for (const Case& c : cases) {
        Viewer(*form).SetZoom(c.zoom);
        const uint32_t expected = c.onLine ? line(c.pixel.x(), c.pixel.y()) : shown(c.pixel.x(), c.pixel.y());
        EXPECT_EQ(at(c.pos), expected) << "zoom " << c.zoom << " at " << c.pos.x() << "," << c.pos.y();
    }
    EXPECT_NE(line(5, 5), shown(5, 5));

    // Numbers: a dark box with light text in each tile's corner from factor 4 on.
    Viewer(*form).Grid1->setChecked(false);
    Viewer(*form).TileNumbers1->setChecked(true);
    for (const int zoom : {3, 4, 8}) {
        Viewer(*form).SetZoom(zoom);
        const QRect box = TSheetImage::NumberBox(image.TileRect(13), 13, zoom);
        const QImage picture = image.grab(box).toImage();
        int light = 0, darkened = 0;
        for (int y = 0; y < box.height(); ++y)
            for (int x = 0; x < box.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                light += qGray(p) > 200;
                const uint32_t below = sheet.Pixel((box.left() + x) / zoom, (box.top() + y) / zoom);
                darkened += qGray(p) < qGray(qRgb(below & 0xFF, below >> 8 & 0xFF, below >> 16 & 0xFF)) - 40;
            }
        if (zoom < 4) {
            EXPECT_EQ(at(box.topLeft()), shown(box.left() / zoom, box.top() / zoom));
        } else {
            EXPECT_GT(light, 5) << zoom;
            EXPECT_GT(darkened, box.width() * box.height() / 3) << zoom;
        }
    }
}

// --- The palette panel --------------------------------------------------------------------

// At its designed size the swatches are the designed 16 pixels; a larger panel has larger
// square swatches, painted, hit and clicked alike.
TEST(PalettePanel, SwatchesGrowWithThePanel)
{
    TPalettePanel panel;
    std::array<HackTileset::TPaletteEntry, 256> colours{};
    for (int i = 0; i < 256; ++i)
        colours[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    panel.SetPalette(colours);
    for (const QSize size : {panel.sizeHint(), QSize(500, 420), QSize(300, 900)}) {
        panel.resize(size);
        const int side = std::max(TPalettePanel::Swatch, (std::min(size.width(), size.height()) - panel.sizeHint().width() +
                                                          TPalettePanel::Columns * TPalettePanel::Swatch) /
                                                             TPalettePanel::Columns);
        EXPECT_EQ(panel.Side(), side) << size.width() << "x" << size.height();
        for (const int index : {0, 17, 255}) {
            const QRect swatch = panel.SwatchRect(index);
            EXPECT_EQ(swatch.size(), QSize(side - 1, side - 1));
            EXPECT_TRUE(panel.rect().contains(swatch));
            EXPECT_EQ(panel.IndexAt(swatch.center()), index);
            EXPECT_EQ(panel.IndexAt(swatch.bottomRight()), index);
        }
        const QImage shown = panel.grab().toImage();
        const QRect last = panel.SwatchRect(255);
        EXPECT_EQ(shown.pixelColor(last.center()), QColor(255, 0, 255 * 7 % 256)) << size.width();
    }
    EXPECT_GT(panel.Side(), TPalettePanel::Swatch);
    // In a layout it stays square: a wider dock gives taller swatches too.
    EXPECT_EQ(panel.heightForWidth(400), 400);
    EXPECT_EQ(panel.heightForWidth(10), panel.sizeHint().height());
}

TEST_F(View, ThePaletteHighlightFollowsIndicesNotColours)
{
    // Entries 5 and 6 have the same colour; tile 0's left half is index 5, its right half 6.
    TilesetWriter::TTilesetContent content = CastleContent(10);
    content.Palette[6] = content.Palette[5];
    for (int j = 0; j < 1024; ++j)
        content.Tiles[0][static_cast<size_t>(j)] = j % 32 < 16 ? 5 : 6;
    const auto form = Show();
    form->OpenLevel(Write("twins.tnx", TilesetWriter::MakeTileset(content)));
    TSheetViewer& viewer = Viewer(*form);
    viewer.Palette1->trigger();
    ASSERT_TRUE(viewer.PaletteDock->isVisible());
    TPalettePanel& panel = *viewer.PalettePanel;
    const uint32_t twin = Image(*form).Bitmap().Pixel(0, 0);
    ASSERT_EQ(Image(*form).Bitmap().Pixel(20, 0), twin);
    // Its pixel count follows (counted below).
    EXPECT_TRUE(panel.Describe(5).startsWith(QStringLiteral("Index 5  \u00B7  #%1  \u00B7  ").arg(QString::fromStdString(HexText(
                                     uint32_t(content.Palette[5].Red) << 16 | content.Palette[5].Green << 8 |
                                         content.Palette[5].Blue, 6)))));

    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, panel.SwatchRect(5).center());
    EXPECT_EQ(panel.Highlight(), 5);
    EXPECT_EQ(ShownAt(*form, {3, 3}), twin);
    EXPECT_EQ(ShownAt(*form, {20, 3}), TSheetImage::Dimmed(twin));
    const uint32_t other = Image(*form).Bitmap().Pixel(40, 3);
    EXPECT_EQ(ShownAt(*form, {40, 3}), TSheetImage::Dimmed(other));

    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, panel.SwatchRect(6).center());
    EXPECT_EQ(ShownAt(*form, {3, 3}), TSheetImage::Dimmed(twin));
    EXPECT_EQ(ShownAt(*form, {20, 3}), twin);
    QTest::mouseClick(&panel, Qt::LeftButton, Qt::NoModifier, panel.SwatchRect(6).center());
    EXPECT_EQ(panel.Highlight(), -1);
    EXPECT_EQ(ShownAt(*form, {3, 3}), twin);
    EXPECT_EQ(ShownAt(*form, {40, 3}), other);

    // The selected tile marks exactly the indices it uses.
    viewer.SelectTile(0);
    for (int index = 0; index < 256; ++index)
        EXPECT_EQ(panel.Marked(index), index == 5 || index == 6) << index;
    viewer.SelectTile(-1);
    EXPECT_FALSE(panel.Marked(5));
}

// Each colour tells how many pixels of the tiles shown use it; the partial row's count only
// while that row is shown, and a colour no shown pixel uses is crossed out.
TEST_F(View, ThePalettePanelCountsThePixelsOfEachColourShown)
{
    TilesetWriter::TTilesetContent content = CastleContent(12);
    for (auto& colour : content.Palette)
        colour = {200, 120, 40, 0};
    for (int t = 0; t < 12; ++t)
        std::fill(content.Tiles[size_t(t)].begin(), content.Tiles[size_t(t)].end(), uint8_t(t < 10 ? 1 : 7));
    std::fill(content.Tiles[0].begin(), content.Tiles[0].end(), uint8_t(2));
    std::fill_n(content.Tiles[1].begin(), 180, uint8_t(2)); // 1,204 of index 2
    content.Tiles[2][517] = 3;                               // a single pixel of index 3
    content.Tiles[11][0] = 9;                                // index 9 only in the partial row
    const auto form = Show();
    TSheetViewer& viewer = Viewer(*form);
    viewer.Palette1->trigger();
    TPalettePanel& panel = *viewer.PalettePanel;
    // Nothing on show: nothing is told of use, nothing crossed out.
    EXPECT_FALSE(panel.Counted());
    EXPECT_FALSE(panel.Unused(0));
    EXPECT_EQ(panel.Describe(0), QStringLiteral("Index 0  \u00B7  #000000"));

    form->OpenLevel(Write("counted.tnx", TilesetWriter::MakeTileset(content)));
    ASSERT_TRUE(panel.Counted());
    ASSERT_FALSE(viewer.PartialRow1->isChecked());
    const auto expectCounts = [&](const std::map<int, uint64_t>& used) {
        for (int index = 0; index < 256; ++index) {
            const auto it = used.find(index);
            EXPECT_EQ(panel.Pixels(index), it == used.end() ? 0 : it->second) << index;
            EXPECT_EQ(panel.Unused(index), it == used.end()) << index;
        }
    };
    expectCounts({{1, 10240 - 1204 - 1}, {2, 1204}, {3, 1}});
    EXPECT_EQ(panel.Describe(2), QStringLiteral("Index 2  \u00B7  #C87828  \u00B7  1,204 pixels"));
    EXPECT_EQ(panel.Describe(3), QStringLiteral("Index 3  \u00B7  #C87828  \u00B7  1 pixel"));
    EXPECT_EQ(panel.Describe(7), QStringLiteral("Index 7  \u00B7  #C87828  \u00B7  not used"));

    // The cross sits on an unused colour's swatch, never on a used one's.
    const auto centreOf = [&](int index) {
        return QColor(panel.grab().toImage().pixel(panel.SwatchRect(index).center()));
    };
    EXPECT_EQ(centreOf(7), QColor(Qt::black));
    EXPECT_EQ(centreOf(2), QColor(200, 120, 40));

    viewer.PartialRow1->trigger();
    expectCounts({{1, 10240 - 1204 - 1}, {2, 1204}, {3, 1}, {7, 2047}, {9, 1}});
    EXPECT_EQ(panel.Describe(7), QStringLiteral("Index 7  \u00B7  #C87828  \u00B7  2,047 pixels"));
    EXPECT_EQ(centreOf(7), QColor(200, 120, 40));
    viewer.PartialRow1->trigger();
    EXPECT_TRUE(panel.Unused(7));

    // A set opened next is counted afresh, its partial row shown from the start.
    viewer.PartialRow1->trigger();
    content.Tiles[11][0] = 7;
    form->OpenLevel(Write("plain.tnx", TilesetWriter::MakeTileset(content)));
    expectCounts({{1, 10240 - 1204 - 1}, {2, 1204}, {3, 1}, {7, 2048}});
}

// --- The last partial row -----------------------------------------------------------------

// The colour the sheet drawing would give pixel (x, y) of tile: its index through the palette.
uint32_t DrawnColour(const TilesetWriter::TTilesetContent& content, int tile, int x, int y)
{
    const TilesetWriter::TStoredColour& c = content.Palette[content.Tiles[size_t(tile)][size_t(y * TileSide + x)]];
    return HackTileset::MakeColor(c.Red, c.Green, c.Blue);
}

// Copy's palette PNG (or Export Tile's file) png and its colour image copied both show, at
// every step-th pixel, tile tileAt(x, y) of content: its index and its drawn colour.
template <class TTileAt>
void ExpectTilesCopied(const QImage& png, const QImage& copied, const TilesetWriter::TTilesetContent& content,
                       TTileAt tileAt, int stepX = 1, int stepY = 1)
{
    ASSERT_EQ(png.format(), QImage::Format_Indexed8);
    ASSERT_EQ(png.size(), copied.size());
    for (int y = 0; y < png.height(); y += stepY)
        for (int x = 0; x < png.width(); x += stepX) {
            const int t = tileAt(x, y);
            ASSERT_EQ(png.pixelIndex(x, y), content.Tiles[size_t(t)][size_t(y % 32 * 32 + x % 32)]) << x << "," << y;
            const QRgb c = copied.pixel(x, y);
            ASSERT_EQ(HackTileset::MakeColor(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))),
                      DrawnColour(content, t, x % 32, y % 32))
                << x << "," << y;
        }
}

// Off, the view is the designed one; on, the tiles of the partial row lie after the last full
// row at their columns, and the status text stays as designed either way.
TEST_F(View, TheLastPartialRowShowsOnlyWhileItsToggleIsOn)
{
    const auto form = Show();
    TSheetImage& image = Image(*form);
    TSheetViewer& viewer = Viewer(*form);
    QLabel& readout = *viewer.ReadoutPanel;
    EXPECT_EQ(viewer.PartialRow1->text(), "Show &Last Partial Row");
    EXPECT_TRUE(viewer.View1->actions().contains(viewer.PartialRow1));
    for (const int tiles : {1024, 1005, 1000}) {
        form->OpenLevel(Write("set.tnx", tiles));
        const int rows = tiles / TilesPerRow, full = rows * TilesPerRow, partial = tiles - full;
        const QString status = form->StatusPanel->text();
        const int range = form->Frame321->VertScrollRange();
        const QPoint second(32 + 5, rows * 32 + 5);     // the row's second column
        const QPoint empty(9 * 32 + 5, rows * 32 + 5);  // its last, where no tile is
        const QString count = partial ? QStringLiteral("%1 tiles in the file, %2 shown").arg(tiles).arg(full) : "";
        for (const bool on : {false, true, false}) {
            SCOPED_TRACE(testing::Message() << tiles << " tiles, " << (on ? "on" : "off"));
            if (on != viewer.PartialRow1->isChecked())
                Press(*form, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
            QCoreApplication::processEvents();
            ASSERT_EQ(viewer.PartialRow1->isChecked(), on);
            const int extra = on && partial ? 32 : 0;
            EXPECT_EQ(image.size(), QSize(320, rows * 32 + extra));
            EXPECT_EQ(form->Frame321->VertScrollRange(), range + extra);
            EXPECT_EQ(image.ShownTiles(), on ? tiles : full);
            EXPECT_EQ(image.TileAt(second), on && partial > 1 ? full + 1 : -1);
            EXPECT_EQ(image.TileAt(empty), -1);
            EXPECT_EQ(image.TileRect(full + 1).isEmpty(), !(on && partial > 1));
            EXPECT_EQ(form->StatusPanel->text(), status);
            // The readout counts the tiles not shown while there are some.
            form->Frame321->SetVertScrollPosition(form->Frame321->VertScrollRange());
            QTest::mouseMove(form->Image1, second);
            // The whole readout (the panel shows what of it fits).
            const QString said = viewer.ReadoutText();
            EXPECT_TRUE(said.startsWith(readout.text()));
            if (on && partial > 1) {
                EXPECT_TRUE(said.startsWith(QStringLiteral("Tile %1  \u00B7  pixel 5, 5  \u00B7  ").arg(full + 1)) &&
                            said.contains(QStringLiteral("  \u00B7  row %1, column 1  \u00B7  ").arg(rows)))
                    << said.toStdString();
            }
            EXPECT_EQ(said.endsWith(count) && !count.isEmpty(), partial > 0 && !on) << said.toStdString();
        }
    }
}

// With the palette panel open from the start, a click on a recent file in the start pane
// gives the keys to the sheet, and so does every other open: End goes to the bottom.
TEST_F(View, EveryOpenGivesTheKeysToTheSheet)
{
    const QString set = Write("tall.tnx", 1000);
    const QString location = TRegistry::KeyLocation(QString::fromUtf8(SettingsKey));
    QDir().mkpath(QFileInfo(location).absolutePath());
    {
        QSettings settings(location, QSettings::IniFormat);
        settings.setValue("View/Palette", 1);
        settings.setValue("RecentFiles/1", set);
    }
    const auto form = Show();
    ASSERT_TRUE(Viewer(*form).PalettePanel->isVisible());
    auto* recent = form->Actions->StartPane->findChild<QPushButton*>();
    ASSERT_NE(recent, nullptr);
    QTest::mouseClick(recent, Qt::LeftButton);
    ASSERT_EQ(form->StatusPanel->text(), CastleStatus("tall.tnx", 1000));
    EXPECT_EQ(QApplication::focusWidget(), form->Frame321);
    Press(*form, Qt::Key_End);
    EXPECT_EQ(form->Frame321->verticalScrollBar()->value(), form->Frame321->verticalScrollBar()->maximum());
    // Keys on the palette (Tab, a click), then an open: the sheet has them again.
    Viewer(*form).PalettePanel->setFocus();
    form->OpenLevel(Write("other.tnx", 1000));
    EXPECT_EQ(QApplication::focusWidget(), form->Frame321);
}

// A number no tile can have is refused as it was typed, however long; what is no number is
// refused as such. Neither changes the selection.
TEST_F(View, GoToTileRefusesANumberItCannotHold)
{
    const auto form = Show();
    form->OpenLevel(Write("tall.tnx", 1000));
    form->Parts().SelectTile(7);
    const std::pair<QString, QString> cases[] = {
        {"12345678901234567890123456", "There is no tile 12345678901234567890123456 on the sheet: its tiles are 0 to 999."},
        {"2147483648", "There is no tile 2147483648 on the sheet: its tiles are 0 to 999."},
        {"-3", "\u201C-3\u201D is no tile number: give a whole number from 0 to 999."},
        {"1e3", "\u201C1e3\u201D is no tile number: give a whole number from 0 to 999."},
    };
    for (const auto& [typed, refusal] : cases) {
        const std::vector<TSeenBox> boxes = RunWatchingDialogs([&] { Viewer(*form).GoToTile1->trigger(); }, {}, Typed(typed));
        ASSERT_EQ(boxes.size(), 1u) << typed.toStdString();
        EXPECT_EQ(boxes[0].Text, refusal);
        EXPECT_EQ(form->Parts().SelectedTile(), 7);
    }
}

TEST_F(View, GoToTileReachesThePartialRowOnlyWhileItShows)
{
    const auto form = Show();
    form->OpenLevel(Write("set.tnx", 1024));
    const auto goTo = [&](int tile) {
        return RunWatchingDialogs([&] { Viewer(*form).GoToTile1->trigger(); }, {}, Typed(QString::number(tile)));
    };
    // A tile of the hidden row: the refusal names the toggle that shows it.
    std::vector<TSeenBox> boxes = goTo(1020);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Tile 1020 is in the last partial row, which is hidden: turn on View > Show Last "
                             "Partial Row to go to it. The sheet shows tiles 0 to 1019.");
    EXPECT_EQ(form->Parts().SelectedTile(), -1);
    boxes = goTo(1024);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "There is no tile 1024 on the sheet: its tiles are 0 to 1019.");

    Viewer(*form).PartialRow1->trigger();
    EXPECT_TRUE(goTo(1023).empty());
    EXPECT_EQ(form->Parts().SelectedTile(), 1023);
    const QRect tile = Image(*form).TileRect(1023);
    EXPECT_TRUE(form->Frame321->viewport()->rect().contains(
        QRect(form->Image1->mapTo(form->Frame321->viewport(), tile.topLeft()), tile.size())));
    boxes = goTo(1024);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "There is no tile 1024 on the sheet: its tiles are 0 to 1023.");
    // Turned off, a selection in the row that goes away goes with it.
    Viewer(*form).PartialRow1->trigger();
    EXPECT_EQ(form->Parts().SelectedTile(), -1);
}

// Every shown pixel of the row, at every level: the palette's colour through the tile's
// indices, scaled nearest neighbour or averaged block by block as the sheet is; the highlight
// dims the row as it dims the sheet.
TEST_F(View, ThePartialRowIsPaintedInThePalettesColoursAtEveryLevel)
{
    const TilesetWriter::TTilesetContent content = CastleContent(1024);
    const auto form = Show(800, 600);
    form->OpenLevel(Write("set.tnx", TilesetWriter::MakeTileset(content)));
    Viewer(*form).PartialRow1->trigger();
    const int top = 102 * 32; // the row's first sheet pixel row
    // Sheet pixel (x, y) of the row, and a shown pixel of it: a block's average when reduced.
    const auto sheetPixel = [&](int x, int y) { return DrawnColour(content, 1020 + x / 32, x % 32, y); };
    const auto expected = [&](Zoom::TLevel level, int x, int y) {
        if (level.Divisor == 1)
            return sheetPixel(x / level.Factor, y / level.Factor);
        const int d = level.Divisor;
        uint32_t sum[3] = {0, 0, 0};
        for (int by = y * d; by < y * d + d; ++by)
            for (int bx = x * d; bx < x * d + d; ++bx)
                for (int channel = 0; channel < 3; ++channel)
                    sum[channel] += sheetPixel(bx, by) >> (8 * channel) & 0xFFu;
        const uint32_t n = uint32_t(d * d);
        return HackTileset::MakeColor(uint8_t((sum[0] + n / 2) / n), uint8_t((sum[1] + n / 2) / n),
                                      uint8_t((sum[2] + n / 2) / n));
    };
    const Zoom::TLevel levels[] = {{1, 1}, {2, 1}, {5, 1}, {1, 2}, {1, 4}, {1, 8}};
    for (const Zoom::TLevel level : levels) {
        Viewer(*form).SetLevel(level);
        const auto shown = [&](int length) { return level.Divisor > 1 ? length / level.Divisor : length * level.Factor; };
        ASSERT_EQ(Image(*form).height(), shown(top + 32)) << Zoom::Text(level);
        const QRect row(0, shown(top), shown(4 * 32), shown(32));
        EXPECT_EQ(Image(*form).TileRect(1021), QRect(shown(32), shown(top), shown(32), shown(32))) << Zoom::Text(level);
        EXPECT_EQ(Image(*form).TileAt(row.bottomRight()), 1023) << Zoom::Text(level);
        EXPECT_EQ(Image(*form).TileAt(row.bottomRight() + QPoint(1, 0)), -1) << Zoom::Text(level);
        const QImage grabbed = form->Image1->grab(row).toImage();
        ASSERT_EQ(grabbed.size(), row.size());
        for (int y = 0; y < row.height(); ++y)
            for (int x = 0; x < row.width(); ++x) {
                const QRgb c = grabbed.pixel(x, y);
                ASSERT_EQ(HackTileset::MakeColor(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))),
                          expected(level, x, y))
                    << Zoom::Text(level) << " at " << x << "," << y;
            }
    }
    Viewer(*form).SetLevel({1, 1});
    const uint8_t index = content.Tiles[1021][0];
    const int other = int(std::find_if(content.Tiles[1021].begin(), content.Tiles[1021].end(),
                                       [index](uint8_t i) { return i != index; }) - content.Tiles[1021].begin());
    Viewer(*form).SetHighlight(index);
    EXPECT_EQ(ShownAt(*form, {32, top}), sheetPixel(32, 0));
    EXPECT_EQ(ShownAt(*form, {32 + other % 32, top + other / 32}),
              TSheetImage::Dimmed(sheetPixel(32 + other % 32, other / 32)));
}

// The row's tiles are selected by click and arrows (which reach into it only where a tile
// is), a Shift rectangle holds tiles only, and Copy and Export Tile give exactly their pixels.
TEST_F(View, PartialRowTilesAreSelectedCopiedAndExported)
{
    const TilesetWriter::TTilesetContent content = CastleContent(1024);
    const auto form = Show();
    form->OpenLevel(Write("set.tnx", TilesetWriter::MakeTileset(content)));
    TSheetImage& image = Image(*form);
    TSheetViewer& viewer = Viewer(*form);
    viewer.PartialRow1->trigger();
    QTest::mouseClick(form->Image1, Qt::LeftButton, Qt::NoModifier, image.TileRect(1021).center());
    EXPECT_EQ(form->Parts().SelectedTile(), 1021);

    struct Move {
        int start;
        int key;
        int expected;
    };
    const Move moves[] = {{1013, Qt::Key_Down, 1023}, {1015, Qt::Key_Down, 1015}, {1023, Qt::Key_Right, 1023},
                          {1022, Qt::Key_Up, 1012},   {1020, Qt::Key_Down, 1020}, {1019, Qt::Key_Right, 1019}};
    for (const Move& m : moves) {
        viewer.SelectTile(m.start);
        Press(*form, m.key);
        EXPECT_EQ(form->Parts().SelectedTile(), m.expected) << m.start << " " << m.key;
    }
    // A rectangle that would cover a column the row lacks: from an anchor above the row its
    // corner stays in the last full row, from one in the row the corner keeps to its columns.
    struct Rectangle {
        int anchor;
        int clicked;
        int corner;
    };
    const Rectangle rectangles[] = {{1008, 1021, 1011}, {1021, 1008, 1003}, {1002, 1023, 1023}, {1020, 1023, 1023}};
    for (const Rectangle& r : rectangles) {
        viewer.SelectTile(r.anchor);
        QTest::mouseClick(form->Image1, Qt::LeftButton, Qt::ShiftModifier, image.TileRect(r.clicked).center());
        EXPECT_EQ(form->Parts().SelectedTile(), r.corner) << r.anchor << " to " << r.clicked;
        EXPECT_EQ(form->Parts().SelectionAnchor(), r.anchor) << r.anchor << " to " << r.clicked;
    }
    viewer.SelectTile(1008);
    QTest::mouseClick(form->Image1, Qt::LeftButton, Qt::ShiftModifier, image.TileRect(1018).center());
    Press(*form, Qt::Key_Down, Qt::ShiftModifier); // into the row where it lacks columns 8 and 9
    EXPECT_EQ(form->Parts().SelectedTile(), 1018);

    // Copy and Export Tile of tile 1021 alone, and of the rectangle 1002 to 1023 (2 × 3 tiles).
    for (const auto& [anchor, tile] : {std::pair{1021, 1021}, std::pair{1002, 1023}}) {
        SCOPED_TRACE(testing::Message() << anchor << " to " << tile);
        const QString exported = QString::fromStdString(FDir.File("tile" + std::to_string(anchor) + ".png"));
        viewer.SelectTile(anchor);
        viewer.ExtendSelection(tile);
        const int left = std::min(anchor, tile) % 10, topRow = std::min(anchor, tile) / 10;
        const QSize size((std::max(anchor, tile) % 10 - left + 1) * 32, (std::max(anchor, tile) / 10 - topRow + 1) * 32);
        const auto tileAt = [&](int x, int y) { return (topRow + y / 32) * 10 + left + x / 32; };
        QGuiApplication::clipboard()->clear();
        form->Actions->Copy1->trigger();
        const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(offered, nullptr);
        RunWatchingDialogs([&] { form->Actions->ExportTile1->trigger(); }, {}, ChooseFile(exported));
        const QImage copied = qvariant_cast<QImage>(offered->imageData()).convertToFormat(QImage::Format_RGB32);
        for (const QImage& png : {QImage::fromData(offered->data("image/png"), "PNG"), QImage(exported)}) {
            ASSERT_EQ(png.size(), size);
            ExpectTilesCopied(png, copied, content, tileAt);
        }
    }
    // With no tile selected Copy gives the designed sheet of full rows.
    viewer.SelectTile(-1);
    form->Actions->Copy1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(320, 102 * 32));
    // Export Sheet writes what is on show: the row's tiles below the full rows (index 0 past
    // the last), and the designed sheet once the row is hidden.
    const QString sheetFile = QString::fromStdString(FDir.File("sheet.png"));
    RunWatchingDialogs([&] { form->Actions->Export1->trigger(); }, {}, ChooseFile(sheetFile));
    QImage sheet(sheetFile);
    ASSERT_EQ(sheet.format(), QImage::Format_Indexed8);
    ASSERT_EQ(sheet.size(), QSize(320, 103 * 32));
    for (int y = 102 * 32; y < sheet.height(); ++y)
        for (int x = 0; x < 320; ++x) {
            const int t = 1020 + x / 32;
            ASSERT_EQ(sheet.pixelIndex(x, y), t < 1024 ? content.Tiles[size_t(t)][size_t(y % 32 * 32 + x % 32)] : 0)
                << x << "," << y;
        }
    // Off, the row's tiles are out of reach again.
    viewer.SelectTile(1023);
    viewer.PartialRow1->trigger();
    EXPECT_EQ(form->Parts().SelectedTile(), -1);
    viewer.SelectTile(1021);
    EXPECT_EQ(form->Parts().SelectedTile(), -1);
    EXPECT_FALSE(TViewerActions::ExportTile(form->Parts().OnShow().get(), 1021, QString::fromStdString(FDir.File("off.png"))).Ok());
    const QString offFile = QString::fromStdString(FDir.File("sheet-off.png"));
    RunWatchingDialogs([&] { form->Actions->Export1->trigger(); }, {}, ChooseFile(offFile));
    EXPECT_EQ(QImage(offFile).size(), QSize(320, 102 * 32));
}

// --- Columns --------------------------------------------------------------------------

class Columns : public View {
protected:
    // A window whose pane (without scroll bars) is width × height.
    std::unique_ptr<TForm58> ShowPane(int width, int height)
    {
        auto form = Show(width, height);
        const QSize room = form->Frame321->maximumViewportSize();
        form->SetClientSize(form->ClientWidth() + width - room.width(), form->ClientHeight() + height - room.height());
        QCoreApplication::processEvents();
        EXPECT_EQ(form->Frame321->maximumViewportSize(), QSize(width, height));
        return form;
    }
    // Every tile shown lies whole in the viewport, and nothing scrolls.
    static void ExpectAllInView(TForm58& form)
    {
        EXPECT_EQ(form.Frame321->VertScrollRange(), 0);
        EXPECT_EQ(form.Frame321->horizontalScrollBar()->maximum(), 0);
        const QRect image(form.Image1->mapTo(form.Frame321->viewport(), QPoint(0, 0)), form.Image1->size());
        EXPECT_TRUE(form.Frame321->viewport()->rect().contains(image));
        const int last = Image(form).ShownTiles() - 1;
        EXPECT_TRUE(image.contains(Image(form).TileRect(last).translated(image.topLeft()))) << last;
    }
};

TEST_F(Columns, FitWholeSetShowsEveryTileOfALargeSetWithoutScrolling)
{
    const auto form = ShowPane(820, 600);
    form->OpenLevel(Write("set.tnx", 4096));
    TSheetViewer& viewer = Viewer(*form);
    EXPECT_EQ(viewer.Columns1->title(), "&Columns");
    EXPECT_TRUE(viewer.View1->actions().contains(viewer.Columns1->menuAction()));
    ASSERT_TRUE(viewer.ColumnsTen1->isChecked());
    // Ten columns: the designed sheet, which the pane cannot show whole.
    viewer.FitWhole1->trigger();
    EXPECT_EQ(Image(*form).Columns(), 10);
    EXPECT_EQ(viewer.Level(), (Zoom::TLevel{1, 8}));
    EXPECT_EQ(form->Image1->width(), 40);
    EXPECT_GT(form->Frame321->VertScrollRange(), 0);

    viewer.ColumnsFit1->trigger();
    EXPECT_FALSE(viewer.ColumnsTen1->isChecked());
    viewer.FitWhole1->trigger();
    EXPECT_EQ(viewer.Level(), (Zoom::TLevel{1, 4}));
    EXPECT_EQ(Image(*form).Columns(), 102);
    ExpectAllInView(*form);
    // The last partial row's six tiles too, once it shows.
    viewer.PartialRow1->trigger();
    ASSERT_EQ(Image(*form).ShownTiles(), 4096);
    viewer.FitWhole1->trigger();
    ExpectAllInView(*form);
    // Back to ten: the designed sheet at the level on show.
    viewer.ColumnsTen1->trigger();
    EXPECT_EQ(Image(*form).Columns(), 10);
    EXPECT_EQ(form->Image1->size(), QSize(80, Zoom::Shown(410 * 32, {1, 4})));
}

// The tiles drawn where the columns put them, and every rule of a place following them: the
// tile under the pointer, the selection, the keys, the readout, Copy and Export Tile.
TEST_F(Columns, EveryTileIsDrawnPointedAtSelectedAndCopiedWhereTheColumnsPutIt)
{
    const TilesetWriter::TTilesetContent content = CastleContent(305);
    const auto form = ShowPane(820, 600);
    form->OpenLevel(Write("set.tnx", TilesetWriter::MakeTileset(content)));
    TSheetViewer& viewer = Viewer(*form);
    TSheetImage& image = Image(*form);
    viewer.ColumnsFit1->trigger();
    ASSERT_EQ(image.Columns(), 25); // 300 tiles: 12 rows of 25 fit at actual size
    ExpectAllInView(*form);
    for (const int tile : {0, 24, 25, 137, 299}) {
        const QRect rect = image.TileRect(tile);
        EXPECT_EQ(rect.topLeft(), QPoint(tile % 25 * 32, tile / 25 * 32)) << tile;
        for (const QPoint in : {QPoint(0, 0), QPoint(5, 7), QPoint(31, 31)})
            EXPECT_EQ(ShownAt(*form, rect.topLeft() + in), DrawnColour(content, tile, in.x(), in.y())) << tile;
        EXPECT_EQ(image.TileAt(rect.center()), tile);
    }
    QTest::mouseClick(form->Image1, Qt::LeftButton, Qt::NoModifier, image.TileRect(24).center());
    EXPECT_EQ(viewer.SelectedTile(), 24);
    EXPECT_TRUE(viewer.ReadoutText().contains("row 0, column 24")) << viewer.ReadoutText().toStdString();
    Press(*form, Qt::Key_Right);
    EXPECT_EQ(viewer.SelectedTile(), 24); // no wrapping into the next row
    Press(*form, Qt::Key_Down);
    EXPECT_EQ(viewer.SelectedTile(), 49);
    // Numbers and grid at a level that shows them: the number over each tile is its own.
    viewer.Grid1->setChecked(true);
    viewer.TileNumbers1->setChecked(true);
    viewer.SetZoom(4);
    EXPECT_EQ(image.Columns(), 6); // 820 less the scroll bar holds six of 128
    EXPECT_EQ(form->Frame321->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(image.TileRect(7).topLeft(), QPoint(128, 128));
    viewer.SetZoom(1);
    ASSERT_EQ(image.Columns(), 25);

    // A rectangle from tile 20 to 55: columns 5 … 20 of rows 0 … 2, copied and exported so.
    viewer.SelectTile(20);
    QTest::mouseClick(form->Image1, Qt::LeftButton, Qt::ShiftModifier, image.TileRect(55).center());
    EXPECT_EQ(viewer.SelectedTile(), 55);
    EXPECT_TRUE(viewer.ReadoutText().contains(QStringLiteral("16 \u00D7 3 tiles"))) << viewer.ReadoutText().toStdString();
    const QString exported = QString::fromStdString(FDir.File("part.png"));
    QGuiApplication::clipboard()->clear();
    form->Actions->Copy1->trigger();
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(TViewerActions::ExportTileName("set", 55, 20, image.Columns()), "set-tiles-5-70.png");
    RunWatchingDialogs([&] { form->Actions->ExportTile1->trigger(); }, {}, ChooseFile(exported));
    const QImage copied = qvariant_cast<QImage>(offered->imageData()).convertToFormat(QImage::Format_RGB32);
    const QSize size(16 * 32, 3 * 32);
    ASSERT_EQ(copied.size(), size);
    for (const QImage& png : {QImage::fromData(offered->data("image/png"), "PNG"), QImage(exported)}) {
        ASSERT_EQ(png.size(), size);
        ExpectTilesCopied(png, copied, content, [](int x, int y) { return (y / 32) * 25 + 5 + x / 32; }, 5, 3);
    }
    // Export Sheet writes the designed ten columns whatever the view shows.
    viewer.SelectTile(-1);
    form->Actions->Copy1->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(320, 30 * 32));
}

TEST_F(Columns, ThePaneReflowsAsItIsResized)
{
    const auto form = ShowPane(820, 600);
    form->OpenLevel(Write("set.tnx", 1000));
    TSheetViewer& viewer = Viewer(*form);
    viewer.ColumnsFit1->trigger();
    viewer.SelectTile(500);
    int last = Image(*form).Columns();
    for (const int width : {1200, 500, 333, 100, 900}) {
        form->SetClientSize(width, form->ClientHeight());
        QCoreApplication::processEvents();
        const int room = form->Frame321->viewport()->width();
        const int columns = Image(*form).Columns();
        EXPECT_NE(columns, last) << width;
        EXPECT_LE(columns * 32, room) << width;
        EXPECT_GT((columns + 1) * 32, room) << width; // as many as fit
        EXPECT_EQ(form->Frame321->horizontalScrollBar()->maximum(), 0) << width;
        EXPECT_EQ(viewer.SelectedTile(), 500) << width;
        const QRect tile = Image(*form).TileRect(500).translated(form->Image1->pos());
        EXPECT_TRUE(QRect(QPoint(0, form->Frame321->VertScrollPosition()), form->Frame321->viewport()->size())
                        .intersects(tile))
            << width << ": the selected tile stays in view";
        last = columns;
    }
}

// --- Settings -------------------------------------------------------------------------------

class ViewSettings : public View {
protected:
    std::string SettingsFile() const
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() + "/Orlundsoft/TarnixTileSetViewer.conf";
    }
};

TEST_F(ViewSettings, ZoomGridNumbersAndPaletteAreRemembered)
{
    auto form = Show();
    EXPECT_EQ(Viewer(*form).Settings(), TViewSettings{});
    Viewer(*form).SetZoom(3);
    Viewer(*form).Grid1->setChecked(true);
    Viewer(*form).TileNumbers1->setChecked(true);
    Viewer(*form).Palette1->trigger();
    form->close();
    form.reset();

    QSettings stored(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
    EXPECT_EQ(stored.childKeys().size(), 5); // the placement, as designed
    stored.beginGroup("View");
    EXPECT_EQ(stored.childKeys(), (QStringList{"Grid", "Palette", "TileNumbers", "Zoom"}));
    EXPECT_EQ(stored.value("Zoom").toInt(), 3);
    stored.endGroup();

    form = Show();
    EXPECT_EQ(Viewer(*form).Settings(), (TViewSettings{3, true, true, true}));
    EXPECT_TRUE(Viewer(*form).PaletteDock->isVisible());
    EXPECT_TRUE(Image(*form).Grid());
}

TEST_F(ViewSettings, ThePartialRowIsRememberedOnlyWhileOn)
{
    auto form = Show();
    Viewer(*form).PartialRow1->trigger();
    form.reset();
    EXPECT_EQ(QSettings(QString::fromStdString(SettingsFile()), QSettings::IniFormat).value("View/PartialRow").toInt(), 1);

    form = Show();
    EXPECT_TRUE(Viewer(*form).PartialRow1->isChecked());
    EXPECT_TRUE(Viewer(*form).Settings().PartialRow);
    form->OpenLevel(Write("set.tnx", 1005));
    EXPECT_EQ(Image(*form).ShownTiles(), 1005);
    Viewer(*form).PartialRow1->trigger();
    form.reset();
    EXPECT_FALSE(QSettings(QString::fromStdString(SettingsFile()), QSettings::IniFormat).contains("View/PartialRow"));
}

TEST_F(ViewSettings, ColumnsThatFitAreRememberedAndTenIsNotWritten)
{
    auto form = Show();
    Viewer(*form).ColumnsFit1->trigger();
    form.reset();
    EXPECT_EQ(QSettings(QString::fromStdString(SettingsFile()), QSettings::IniFormat).value("View/Columns").toInt(), 0);
    form = Show();
    EXPECT_TRUE(Viewer(*form).ColumnsFit1->isChecked());
    form->OpenLevel(Write("set.tnx", 300));
    EXPECT_GT(Image(*form).Columns(), 10);
    Viewer(*form).ColumnsTen1->trigger();
    form.reset();
    EXPECT_FALSE(QSettings(QString::fromStdString(SettingsFile()), QSettings::IniFormat).contains("View/Columns"));
}

TEST_F(ViewSettings, JunkValuesFallBackQuietly)
{
    const std::pair<std::string, TViewSettings> cases[] = {
        {"Zoom=abc\nGrid=yes\n", {}},
        {"Zoom=99\nGrid=2\nPalette=0\n", {8, true, false, false}},
        {"Zoom=0\nTileNumbers=1\n", {1, false, true, false}},
        {"Zoom=-4\nZoom2=3\n", {}},
        {"PartialRow=yes\n", {}},
        {"PartialRow=1\n", [] {
             TViewSettings on;
             on.PartialRow = true;
             return on;
         }()},
        {"Columns=abc\n", {}},
        {"Columns=7\n", {}},
        {"Columns=-1\n", {}},
        {"Columns=0\n", [] {
             TViewSettings fit;
             fit.Columns = 0;
             return fit;
         }()},
    };
    for (const auto& [lines, expected] : cases) {
        std::filesystem::create_directories(std::filesystem::path(SettingsFile()).parent_path());
        std::ofstream(SettingsFile()) << "[View]\n" << lines;
        std::vector<TSeenBox> boxes;
        std::unique_ptr<TForm58> form;
        boxes = RunWatchingDialogs([&] { form = Show(); });
        EXPECT_TRUE(boxes.empty()) << lines;
        EXPECT_EQ(Viewer(*form).Settings(), expected) << lines;
        form.reset();
    }
}

} // namespace
