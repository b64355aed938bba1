/*
 * Drives the real viewer window through opening, failing, resizing, scrolling and closing, and
 * compares what it shows with expected text, geometry and pixels. Tests write generated tilesets
 * into a temporary folder, show a form and usually call OpenLevel on it. Calls that may raise a
 * modal box run inside RunWatchingDialogs, whose callbacks act while the dialog is up and which
 * returns the message boxes seen. TShown snapshots the visible state so that a failed open can be
 * proved to change nothing, and LoaderIdle checks that no tileset is still held open, often while
 * the error box is up.
 */
#include "GuiSupport.h"
#include "TestSupport.h"

#include "app/TileSetVieverU.h"
#include "tileset/Hack.h"
#include "tileset/HackTileset.h"

#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTest>

#include <memory>

namespace {

using namespace TilesetFormat;

// Starts from the generated pattern and replaces the title, so the name expected in the status
// text is known. The title is raw bytes, not UTF-8: see the "Caf\xE9" case.
TilesetWriter::TTilesetContent Content(int tiles, uint16_t version = Version124, const std::string& title = "Castle")
{
    TilesetWriter::TTilesetContent c = TilesetWriter::PatternContent(tiles, version);
    c.Title = title;
    return c;
}

// Asked both after an open and from within message box callbacks, where a file still held would
// get in the way of a nested open.
bool LoaderIdle()
{
    return NoTilesetHeldOpen();
}

// Everything an open may change on show.
struct TShown {
    QString Status;
    int Scroll = 0;
    QRect Image;
    int SheetWidth = 0;
    int SheetHeight = 0;
    std::vector<uint32_t> Pixels;

    // Copies the pixels out of the form's bitmap, since a pointer into it would follow the next
    // drawing and the comparison would then prove nothing. An empty sheet gives an empty vector.
    static TShown Of(const TForm58& form)
    {
        const TBitmap32& sheet = form.Image1->Bitmap();
        return {form.StatusPanel->text(),
                form.Frame321->VertScrollPosition(),
                form.Image1->geometry(),
                sheet.Width(),
                sheet.Height(),
                std::vector<uint32_t>(sheet.Bits(), sheet.Bits() + size_t(sheet.Width()) * size_t(sheet.Height()))};
    }
    // Compares member by member, so a field added to the struct joins the unchanged check,
    // provided that Of fills it in the same order.
    bool operator==(const TShown&) const = default;
};

// Fixture with a fresh temporary folder for each test. InitialFormWidth is a global that steers
// recentring on resize, so it is zeroed before and after; a value left by one test would otherwise
// change the geometry in the next.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override { InitialFormWidth = 0; }
    void TearDown() override
    {
        InitialFormWidth = 0;
    }

    std::unique_ptr<TForm58> Show(const QStringList& arguments = {}) { return ShowViewer(arguments); }

    // For well-formed sets: builds the file from its content, stores it and returns the full path
    // to open.
    QString Write(const std::string& name, const TilesetWriter::TTilesetContent& content)
    {
        return QString::fromStdString(FDir.Write(name, TilesetWriter::MakeTileset(content).Serialize()));
    }
    // For sets altered after they were built, such as a changed magic, version or section.
    // Serializing the given file as it stands keeps the alteration.
    QString Write(const std::string& name, const TilesetWriter::TTilesetFile& file)
    {
        return QString::fromStdString(FDir.Write(name, file.Serialize()));
    }

    TTempDir FDir;
};

TEST_F(MainWindow, IsBuiltAsDesigned)
{
    const auto form = Show();
    EXPECT_STREQ(form->metaObject()->className(), "TForm58");
    EXPECT_EQ(form->objectName(), "TForm58");
    EXPECT_EQ(form->windowTitle(), ViewerTitle);
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(form->ClientWidth(), 495);
    EXPECT_EQ(form->ClientHeight(), 495);
    // The client height is shared out as 476 + 19 = 495. Image1 is 320 wide and sits at (495 -
    // 320) / 2 = 87, rounded down.
    EXPECT_EQ(form->Frame321->geometry(), QRect(0, 0, 495, 476));
    EXPECT_EQ(form->Image1->geometry(), QRect(87, 0, 320, 448));
    // Measured from the window's own height, which includes the menu bar, whereas the client
    // height leaves it out.
    EXPECT_EQ(form->StatusBar1->geometry(), QRect(0, form->height() - 19, 495, 19));
    EXPECT_EQ(form->StatusPanel->text(), "");

    // The Open dialog is built on its first use: building it reads the start folder.
    EXPECT_EQ(form->findChild<QObject*>("OpenDialog1"), nullptr);
    for (const char* name : {"MainMenu1", "Fike1", "Open1", "Close1", "Frame321", "Image1", "StatusBar1"})
        EXPECT_NE(form->findChild<QObject*>(name), nullptr) << name;
    EXPECT_EQ(form->menuBar(), form->MainMenu1);
    // File comes first, Open first in it and Close Program last; the items added beyond
    // them (Edit, View, and the File items between) are checked with their actions.
    ASSERT_GE(form->MainMenu1->actions().size(), 1);
    EXPECT_EQ(form->MainMenu1->actions()[0], form->Fike1->menuAction());
    EXPECT_EQ(form->Fike1->title(), "&File");
    EXPECT_EQ(form->Fike1->actions().first(), form->Open1);
    EXPECT_EQ(form->Fike1->actions().last(), form->Close1);
    EXPECT_EQ(form->Open1->text(), "&Open\u2026");
    EXPECT_EQ(form->Open1->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(form->Close1->text(), "&Close Program");
    EXPECT_EQ(form->Close1->shortcut(), QKeySequence("Ctrl+Q"));
    // The first call of OpenDialog builds the dialog, so it has to stay below the check that no
    // such child exists.
    EXPECT_EQ(form->OpenDialog()->nameFilters(), (QStringList{"Tarnix-TileSet (*.tnx)", "All files (*)"}));
    EXPECT_EQ(form->OpenDialog(), form->findChild<QObject*>("OpenDialog1"));
}

// Ctrl+O opens the dialog, Ctrl+Q ends the program, Alt+F opens the menu.
TEST_F(MainWindow, StandardKeys)
{
    struct Case {
        const char* name;
        QKeyCombination key;
        bool dialog;
        bool closes;
    };
    const Case cases[] = {
        {"Ctrl+O", Qt::CTRL | Qt::Key_O, true, false},
        {"Ctrl+Q", Qt::CTRL | Qt::Key_Q, false, true},
        {"Alt+F", Qt::ALT | Qt::Key_F, false, false},
    };
    for (const Case& c : cases) {
        // A new window for each case, because Ctrl+Q closes the one it is sent to.
        const auto form = Show();
        QApplication::setActiveWindow(form.get());
        // Shortcuts act in the active window, so a key sent earlier could be lost and the case
        // would fail for the wrong reason.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get())) << c.name;
        bool dialog = false;
        RunWatchingDialogs([&] { QTest::keyClick(form.get(), c.key.key(), c.key.keyboardModifiers()); }, {},
                           [&](QDialog* shown) {
                               // Notes which dialog came up, then rejects it; otherwise its modal
                               // loop would keep keyClick from returning.
                               dialog = shown->objectName() == "OpenDialog1";
                               shown->reject();
                           });
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog, c.dialog) << c.name;
        EXPECT_EQ(!form->isVisible(), c.closes) << c.name;
        if (c.key == (Qt::ALT | Qt::Key_F)) {
            EXPECT_TRUE(form->Fike1->isVisible()) << c.name;
            // An open menu is a popup that grabs input, so it is closed before the next case sends
            // its key.
            form->Fike1->close();
        }
    }
}

// The pane round the sheet is black whatever the style, the palette and a style sheet.
TEST_F(MainWindow, ThePaneStaysBlackUnderAnyStyleAndPalette)
{
    QPalette dark;
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Dark, QPalette::Mid})
        dark.setColor(role, QColor(53, 53, 53));
    QPalette light;
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        light.setColor(role, QColor(240, 235, 220));
    // Saved by name rather than by pointer, because setStyle deletes the style that the
    // application had before.
    const QString previousStyle = QApplication::style()->name();
    const QPalette previousPalette = QApplication::palette();
    for (const char* style : {"Fusion", "Windows"}) {
        // Pointers, so that the dark palette can be told by its address below, where it also
        // brings a style sheet.
        for (const QPalette* palette : std::initializer_list<const QPalette*>{&previousPalette, &dark, &light}) {
            // Set before the window is made, and changed while it is up.
            QApplication::setStyle(style);
            QApplication::setPalette(*palette);
            const auto form = Show();
            form->OpenLevel(Write("a.tnx", Content(20)));
            QApplication::setStyle(style);
            QApplication::setPalette(*palette);
            if (palette == &dark) // as a dark theme's style sheet gives it
                form->setStyleSheet("QWidget { background: rgb(60, 60, 60); }");
            // Places the sheet for the two sample points: 20 tiles make two rows, 64 pixels high,
            // starting at x = (600 - 320) / 2 = 140. So (5, 30) is left of it and (300, 200) is
            // below it.
            form->SetClientSize(600, 400);
            const QImage shot = form->Frame321->grab().toImage();
            // Left of the sheet, and below it.
            for (const QPoint at : {QPoint(5, 30), QPoint(300, 200)})
                EXPECT_EQ(shot.pixel(at), qRgb(0, 0, 0)) << style << " at " << at.x() << "," << at.y();
        }
    }
    // Style and palette belong to the whole application, so later tests would inherit the last
    // pair if they were not put back.
    QApplication::setStyle(previousStyle);
    QApplication::setPalette(previousPalette);
}

// The count shown is that of whole rows of ten, each 32 pixels high: 1005 tiles give 1000 and 100
// * 32 = 3200, and 12 give 10 and 32. File names are UTF-8, while a title byte E9 shows as U+00E9.
// One window takes every case in turn, so each open must fully replace the text and sheet of the
// one before.
TEST_F(MainWindow, StatusTextAfterOpening)
{
    struct Case {
        std::string file;
        int tiles;
        uint16_t version;
        std::string title;
        int sheetHeight;
        QString status;
    };
    const Case cases[] = {
        {"castle.tnx", 1000, Version124, "Castle", 3200,
         "File: castle.tnx   //   Name: Castle   //   Version: 1.24   //   Tilecount: 1000"},
        {"castle.tnx", 1005, Version123, "Castle", 3200,
         "File: castle.tnx   //   Name: Castle   //   Version: 1.23   //   Tilecount: 1000"},
        {"Schlo\xC3\x9F.tnx", 12, Version124, "Caf\xE9", 32,
         "File: Schlo\u00DF.tnx   //   Name: Caf\u00E9   //   Version: 1.24   //   Tilecount: 10"},
        // Only '/' ends a folder here; ':' and '\\' are part of a name.
        {"a:b.tnx", 10, Version124, "Castle", 32,
         "File: a:b.tnx   //   Name: Castle   //   Version: 1.24   //   Tilecount: 10"},
        {"c\\d.tnx", 10, Version124, "Castle", 32,
         "File: c\\d.tnx   //   Name: Castle   //   Version: 1.24   //   Tilecount: 10"},
    };
    const auto form = Show();
    for (const Case& c : cases) {
        const QString path = Write(c.file, Content(c.tiles, c.version, c.title));
        // An empty list means that the open raised no message box.
        EXPECT_TRUE(RunWatchingDialogs([&] { form->OpenLevel(path); }).empty());
        EXPECT_EQ(form->StatusPanel->text(), c.status);
        EXPECT_EQ(form->Image1->Bitmap().Height(), c.sheetHeight);
        EXPECT_EQ(form->Image1->size(), QSize(320, c.sheetHeight));
        EXPECT_TRUE(LoaderIdle());
    }
}

// A set of 0 tiles gives an empty sheet: Image1 keeps its size, the count says 0.
TEST_F(MainWindow, ZeroTilesShowACountOfZero)
{
    const auto form = Show();
    // Zero is a valid count and raises no error here, unlike 1 to 9 tiles, which are reported as
    // having nothing to show.
    form->OpenLevel(Write("empty.tnx", Content(0)));
    EXPECT_EQ(form->StatusPanel->text(), "File: empty.tnx   //   Name: Castle   //   Version: 1.24   //   Tilecount: 0");
    EXPECT_EQ(form->Image1->size(), QSize(320, 448));
    EXPECT_TRUE(LoaderIdle());
}

// Covers a file that cannot be read, a wrong magic and an unknown version. The two written files
// differ from a good one in a single header field, so the message shows which check refused them.
TEST_F(MainWindow, LoadFailuresTellTheirMessageAndChangeNothing)
{
    TilesetWriter::TTilesetFile notATileset = TilesetWriter::MakeTileset(Content(20));
    notATileset.Magic = {'T', 'I', 'L', 'X'};
    TilesetWriter::TTilesetFile version514 = TilesetWriter::MakeTileset(Content(20));
    version514.VersionWord = 514;
    const std::pair<QString, QString> cases[] = {
        {QString::fromStdString(FDir.File("missing.tnx")), "Error with reading the File"},
        {Write("magic.tnx", notATileset), "Not detected a TileSet"},
        {Write("v514.tnx", version514), "Unknown TileSetVersion"},
    };
    const auto form = Show();
    form->OpenLevel(Write("good.tnx", Content(1000)));
    // A position other than 0, so that a failed open which scrolled to the top would be noticed.
    form->Frame321->SetVertScrollPosition(300);
    const TShown before = TShown::Of(*form);
    // Makes sure that the scroll was really taken and not clamped; otherwise the comparison would
    // be weaker than it looks.
    ASSERT_EQ(before.Scroll, 300);

    for (const auto& [path, message] : cases) {
        bool idleWhileUp = false;
        // The callback runs while the box is up, which shows that the file was let go before the
        // message and not merely after it was dismissed.
        const auto boxes = RunWatchingDialogs([&] { form->OpenLevel(path); },
                                              [&](QMessageBox*) { idleWhileUp = LoaderIdle(); });
        ASSERT_EQ(boxes.size(), 1u) << message.toStdString();
        EXPECT_EQ(boxes[0].Text, message);
        EXPECT_EQ(boxes[0].Title, ViewerTitle);
        EXPECT_EQ(boxes[0].Icon, QMessageBox::NoIcon);
        EXPECT_EQ(boxes[0].Buttons, QMessageBox::Ok);
        EXPECT_EQ(boxes[0].ButtonCount, 1);
        EXPECT_TRUE(idleWhileUp);
        EXPECT_TRUE(TShown::Of(*form) == before) << message.toStdString();
    }
}

// Drawing or decoding that fails: the tileset is released first, then the reason is
// reported; the sheet, the status text and the scroll position of the previous file stay.
TEST_F(MainWindow, AFailedDrawingKeepsWhatIsOnShow)
{
    TilesetWriter::TTilesetFile absurdCount = TilesetWriter::MakeTileset(Content(10));
    TilesetWriter::TInfoSection info;
    // One more than the largest count accepted, which gives the 65537 in the expected message. The
    // section itself packs and unpacks normally, so the count alone is at fault.
    info.TileCount = HackTileset::MaxTileCount + 1;
    absurdCount.Sections[InfoSection] = TilesetWriter::TSection::Packed(info.Build());
    const std::pair<QString, QString> cases[] = {
        {Write("one.tnx", Content(1)), "This tileset has 1 tile, fewer than one full row of ten, so there is nothing to show"},
        {Write("five.tnx", Content(5)), "This tileset has 5 tiles, fewer than one full row of ten, so there is nothing to show"},
        {Write("nine.tnx", Content(9)), "This tileset has 9 tiles, fewer than one full row of ten, so there is nothing to show"},
        {Write("absurd.tnx", absurdCount), "This tileset is damaged: it declares 65537 tiles"},
    };
    const auto form = Show();
    form->OpenLevel(Write("good.tnx", Content(1000)));
    form->Frame321->SetVertScrollPosition(300);
    const TShown before = TShown::Of(*form);

    for (const auto& [path, message] : cases) {
        bool idleWhileUp = false;
        const auto boxes = RunWatchingDialogs([&] { form->OpenLevel(path); },
                                              [&](QMessageBox*) { idleWhileUp = LoaderIdle(); });
        ASSERT_EQ(boxes.size(), 1u) << path.toStdString();
        // Compares the beginning only, so text may follow the reason. The wording for one tile is
        // singular.
        EXPECT_TRUE(boxes[0].Text.startsWith(message)) << boxes[0].Text.toStdString();
        EXPECT_EQ(boxes[0].Title, ViewerTitle);
        EXPECT_EQ(boxes[0].Buttons, QMessageBox::Ok);
        EXPECT_TRUE(idleWhileUp) << path.toStdString();
        EXPECT_TRUE(LoaderIdle());
        // The sheet, its size, the scroll position and the status text must all be those of
        // good.tnx, even though this file had already passed the header checks.
        EXPECT_TRUE(TShown::Of(*form) == before) << path.toStdString();
    }
}

// A section that cannot be unpacked: the window shows what the file gives, then says that it
// is damaged. A section whose recorded size differs but that inflates whole is no damage.
TEST_F(MainWindow, ADamagedTilesetIsShownAndThenTold)
{
    const TilesetWriter::TTilesetFile whole = TilesetWriter::MakeTileset(Content(300));
    const TilesetWriter::Bytes bytes = whole.Serialize();
    TilesetWriter::TTilesetFile sizeDiffers = whole;
    // Records 7 bytes more than the section really inflates to, while the packed data stays whole.
    sizeDiffers.Sections[ImageSection].UnpackedSize = sizeDiffers.Sections[ImageSection].UnpackedTrue + 7;
    struct Case {
        const char* name;
        TilesetWriter::Bytes bytes;
        // The count follows from the info section: with the cut in the image section it is still
        // 300, and with the cut in the info section it falls to 0, though name and version are
        // still shown.
        int tilesShown;
        bool damaged;
    };
    const Case cases[] = {
        {"cut in the image section", TilesetWriter::Bytes(bytes.begin(), bytes.begin() + bytes.size() * 2 / 3), 300, true},
        {"cut in the info section", TilesetWriter::Bytes(bytes.begin(), bytes.begin() + HeaderSize + 100), 0, true},
        {"image size recorded wrong", sizeDiffers.Serialize(), 300, false},
    };
    const auto form = Show();
    for (const Case& c : cases) {
        const QString path = QString::fromStdString(FDir.Write("set.tnx", c.bytes));
        QString statusWhileUp;
        const auto boxes = RunWatchingDialogs([&] { form->OpenLevel(path); },
                                              [&](QMessageBox*) { statusWhileUp = form->StatusPanel->text(); });
        const QString status = QString("File: set.tnx   //   Name: Castle   //   Version: 1.24   //   Tilecount: %1").arg(c.tilesShown);
        EXPECT_EQ(form->StatusPanel->text(), status) << c.name;
        ASSERT_EQ(boxes.size(), c.damaged ? 1u : 0u) << c.name;
        if (c.damaged) {
            EXPECT_EQ(boxes[0].Text, HackTileset::MessageDamaged) << c.name;
            EXPECT_EQ(boxes[0].Title, ViewerTitle);
            EXPECT_EQ(statusWhileUp, status) << c.name << ": the box comes after the drawing";
        }
        EXPECT_TRUE(LoaderIdle());
    }
}

// A hand-off may run OpenLevel inside the modal loop of an earlier open's message box.
TEST_F(MainWindow, AnOpenNestedInAMessageBoxFindsTheLoaderIdle)
{
    const auto form = Show();
    const QString good = Write("inner.tnx", Content(30));
    const auto boxes = RunWatchingDialogs([&] { form->OpenLevel(QString::fromStdString(FDir.File("missing.tnx"))); },
                                          [&](QMessageBox*) { form->OpenLevel(good); });
    // The one box is that of the missing file; the inner open adds none.
    ASSERT_EQ(boxes.size(), 1u);
    // Once the outer open returns it must leave the inner result alone. The 30 tiles make three
    // rows, 3 * 32 = 96 pixels high.
    EXPECT_EQ(form->StatusPanel->text(), "File: inner.tnx   //   Name: Castle   //   Version: 1.24   //   Tilecount: 30");
    EXPECT_EQ(form->Image1->size(), QSize(320, 96));
    EXPECT_TRUE(LoaderIdle());
}

// Vertical and horizontal positions are treated differently on purpose of the rule: a new set
// starts at its first row, while the sideways view stays. Both sheets are 320 wide, so the
// horizontal value 20 remains in range.
TEST_F(MainWindow, AnOpenScrollsToTheTopAndKeepsTheHorizontalPosition)
{
    const auto form = Show();
    form->SetClientSize(250, 400); // narrower than the sheet: a horizontal range appears
    form->OpenLevel(Write("a.tnx", Content(1000)));
    QScrollBar* horizontal = form->Frame321->horizontalScrollBar();
    // Without this range setValue would clamp, and the final check of 20 would fail for an
    // unrelated reason.
    ASSERT_GT(horizontal->maximum(), 20);
    horizontal->setValue(20);
    form->Frame321->SetVertScrollPosition(700);
    ASSERT_EQ(form->Frame321->VertScrollPosition(), 700);

    form->OpenLevel(Write("b.tnx", Content(900)));
    EXPECT_EQ(form->Frame321->VertScrollPosition(), 0);
    EXPECT_EQ(horizontal->value(), 20);
}

TEST_F(MainWindow, ResizingCentresImage1)
{
    const auto form = Show();
    // The centring rule has its own table; here that the window hands it the frame's width,
    // not the viewport's, and keeps a negative left.
    const std::pair<int, int> cases[] = {{493, 86}, {200, -60}};
    for (const auto& [width, left] : cases) {
        form->SetClientSize(width, 495);
        EXPECT_EQ(form->Frame321->width(), width);
        EXPECT_EQ(form->Image1->x(), left) << width;
        EXPECT_EQ(form->Image1->y(), 0);
    }
}

// With a stored placement, a resize that keeps the outer width leaves Image1 alone.
TEST_F(MainWindow, ResizingToTheInitialWidthLeavesImage1)
{
    const auto form = Show();
    // The outer width, frame included, is what the resize rule compares, so the client width would
    // not do here.
    InitialFormWidth = form->frameGeometry().width();
    // An off-centre spot serves as a marker: it survives if the resize leaves Image1 alone and is
    // overwritten if it recentres.
    form->Image1->move(5, 0);
    form->SetClientSize(form->ClientWidth(), 300);
    EXPECT_EQ(form->Image1->x(), 5);
    // Two pixels wider than the stored width, so centring applies again: (497 - 320) / 2 = 88,
    // rounded down.
    form->SetClientSize(form->ClientWidth() + 2, 300);
    EXPECT_EQ(form->Image1->x(), 88);
}

TEST_F(MainWindow, ResizingFitsTheFrameAndThePanel)
{
    const auto form = Show();
    form->SetClientSize(800, 600);
    EXPECT_EQ(form->ClientWidth(), 800);
    EXPECT_EQ(form->ClientHeight(), 600);
    // The status bar keeps its 19 pixels and the frame takes the rest, 600 - 19 = 581.
    EXPECT_EQ(form->Frame321->geometry(), QRect(0, 0, 800, 581));
    EXPECT_EQ(form->StatusBar1->width(), 800);
    EXPECT_EQ(form->StatusPanel->width(), form->StatusBar1->width());
    // The frame and the status bar tile the client area exactly.
    EXPECT_EQ(form->centralWidget()->height(), 581);
    // QRect::bottom is y + height - 1, hence the + 1 to get the first row below.
    EXPECT_EQ(form->centralWidget()->geometry().bottom() + 1, form->StatusBar1->y());
    EXPECT_EQ(form->StatusBar1->geometry().bottom() + 1, form->height());
}

// Sends wheel events at four spots in the window, including the scroll bar and the status bar, and
// expects the same movement from each. An event handled both by a child and by the form would move
// twice: from 500 to 260 instead of 380.
TEST_F(MainWindow, WheelMovesOncePerNotchAndClamps)
{
    const auto form = Show();
    form->OpenLevel(Write("tall.tnx", Content(1000)));
    TFrame32& frame = *form->Frame321;
    const int range = frame.VertScrollRange();
    // One case starts at 500 and moves from there, so the range has to reach beyond it.
    ASSERT_GT(range, 500);

    const QPoint overImage = form->Frame321->mapTo(form.get(), QPoint(form->Image1->x() + 50, 50));
    // Image1 starts further right than x = 10, so this point hits the bare frame.
    const QPoint overFrameBackground = form->Frame321->mapTo(form.get(), QPoint(10, 50));
    const QPoint overScrollBar = frame.verticalScrollBar()->mapTo(form.get(), QPoint(3, 50));
    const QPoint overStatusBar = form->StatusBar1->mapTo(form.get(), QPoint(100, 5));
    struct Case {
        int start;
        int delta;
        int expected;
    };
    // The position moves by the delta in pixels, downwards for a negative one: 500 - 120 = 380,
    // and a half notch gives 300 - 60 = 240. The first and fourth cases run into the ends and must
    // stop at 0 and at range.
    const Case cases[] = {{0, 120, 0}, {0, -120, 120}, {500, 120, 380}, {range - 50, -120, range}, {300, 60, 240}};
    for (const QPoint& at : {overImage, overFrameBackground, overScrollBar, overStatusBar}) {
        for (const Case& c : cases) {
            // Set again before each event, so that no case depends on where the last one stopped.
            frame.SetVertScrollPosition(c.start);
            WheelAt(*form, at, c.delta);
            EXPECT_EQ(frame.VertScrollPosition(), c.expected)
                << "at " << at.x() << "," << at.y() << " from " << c.start << " by " << c.delta;
        }
    }
}

// The first argument is opened during the first show, and further ones are ignored: "ignored.tnx"
// does not exist and would raise a box if it were tried. An empty argument still counts as one and
// fails to read, whereas no argument at all opens nothing.
TEST_F(MainWindow, FirstShowOpensAnExistingFileArgument)
{
    const QString file = Write("start.tnx", Content(20));
    const QString folder = QString::fromStdString(FDir.Path().string());
    const QString status = "File: start.tnx   //   Name: Castle   //   Version: 1.24   //   Tilecount: 20";
    const QString cannotRead = "Error with reading the File";
    struct Case {
        QStringList arguments;
        QString status;
        QString message; // empty: no box
    };
    const Case cases[] = {
        {{file, "ignored.tnx"}, status, ""},
        {{"start.tnx"}, status, ""}, // relative, against the current folder
        {{folder}, "", cannotRead},
        {{QString::fromStdString(FDir.File("missing.tnx"))}, "", cannotRead},
        {{"nothere.tnx"}, "", cannotRead},
        {{""}, "", cannotRead},
        {{}, "", ""},
    };
    const QString previous = QDir::currentPath();
    // Lets the bare "start.tnx" resolve to the file written above. The current folder is
    // process-wide.
    QDir::setCurrent(folder);
    for (const Case& c : cases) {
        std::unique_ptr<TForm58> form;
        // The message comes up while the window is being shown, so Show itself has to run under
        // the watcher; form is declared outside to outlive the lambda.
        const auto boxes = RunWatchingDialogs([&] { form = Show(c.arguments); });
        EXPECT_EQ(form->StatusPanel->text(), c.status) << c.arguments.value(0).toStdString();
        // value(0) gives an empty string for the case without arguments, where indexing would be
        // out of range.
        ASSERT_EQ(boxes.size(), c.message.isEmpty() ? 0u : 1u) << c.arguments.value(0).toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(boxes[0].Text, c.message);
            EXPECT_EQ(boxes[0].Icon, QMessageBox::NoIcon);
        }
        EXPECT_TRUE(LoaderIdle());
    }
    // Put back before the temporary folder goes away with the fixture, so later tests do not run
    // in a folder that is gone.
    QDir::setCurrent(previous);
}

TEST_F(MainWindow, OpenMenuOpensTheChosenFileAndCancelDoesNothing)
{
    const auto form = Show();
    const QString file = Write("chosen.tnx", Content(40));
    const auto choose = ChooseFile(file);
    // Cancelling comes first, while the status text is still empty, so that any open it caused
    // would show.
    RunWatchingDialogs([&] { form->Open1->trigger(); }, {}, [](QDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(form->StatusPanel->text(), "");
    RunWatchingDialogs([&] { form->Open1->trigger(); }, {}, choose);
    EXPECT_EQ(form->StatusPanel->text(), "File: chosen.tnx   //   Name: Castle   //   Version: 1.24   //   Tilecount: 40");
}

// The dialog starts in the folder of the last file opened, whichever way it came; a file of
// any name can be chosen through "All files".
TEST_F(MainWindow, TheOpenDialogStartsWhereTheLastFileLay)
{
    const auto form = Show();
    std::filesystem::create_directories(FDir.Path() / "sets");
    const QString inSets = Write("sets/castle.tnx", Content(20));
    // Has no .tnx suffix, so the default name filter does not match it.
    const QString noSuffix = Write("sets/castle-copy", Content(30));
    const QString folder = QString::fromStdString((FDir.Path() / "sets").string());

    form->OpenLevel(inSets);
    QString shownIn;
    RunWatchingDialogs([&] { form->Open1->trigger(); }, {}, [&](QDialog* dialog) {
        // Read before a file is chosen, since choosing could itself change the folder. The cast
        // relies on Open1 raising a file dialog and nothing else.
        shownIn = static_cast<QFileDialog*>(dialog)->directory().absolutePath();
        // Switches the filter before choosing, so that the file without the suffix can be picked.
        static_cast<QFileDialog*>(dialog)->selectNameFilter("All files (*)");
        ChooseFile(noSuffix)(dialog);
    });
    EXPECT_EQ(shownIn, folder);
    EXPECT_EQ(form->StatusPanel->text(), "File: castle-copy   //   Name: Castle   //   Version: 1.24   //   Tilecount: 30");

    // A file that fails to load does not move the dialog.
    RunWatchingDialogs([&] { form->OpenLevel(QString::fromStdString(FDir.File("missing/x.tnx"))); });
    EXPECT_EQ(form->OpenDialog()->directory().absolutePath(), folder);
}

TEST_F(MainWindow, CloseProgramClosesTheWindow)
{
    const auto form = Show();
    // Triggers the action directly; its shortcut is tested in StandardKeys. Closing hides the
    // window but does not delete it, so form can still be asked, and the unique_ptr frees it.
    form->Close1->trigger();
    EXPECT_FALSE(form->isVisible());
}

} // namespace
