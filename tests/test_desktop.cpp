// What the viewer does for the desktop around it: drops, keys, the tile tooltip, and the
// names its desktop files share with the program.

#include "GuiSupport.h"
#include "QtWait.h"
#include "TestSupport.h"

#include "app/DropTarget.h"
#include "app/HelpMenu.h"
#include "app/SheetViewer.h"
#include "app/TileSetVieverU.h"
#include "tileset/HackTileset.h"
#include "tileset/TilesetFormat.h"

#include <QDir>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include <map>
#include <memory>

namespace {

using namespace TilesetFormat;

class Desktop : public ::testing::Test {
protected:
    void SetUp() override { InitialFormWidth = 0; }

    std::unique_ptr<TForm58> Show() { return ShowViewer(); }
    QString Write(const std::string& name, int tiles)
    {
        return QString::fromStdString(FDir.Write(name, TilesetWriter::MakeTileset(CastleContent(tiles)).Serialize()));
    }

    TTempDir FDir;
};

// --- Drag and drop ------------------------------------------------------------------

struct TDropOutcome {
    bool Entered = false; // the drag was accepted on entering
    bool Dropped = false; // the drop was accepted
    Qt::DropAction Action = Qt::IgnoreAction;
};

// A drag entering at pos (window coordinates) and, if accepted, its drop there, routed as
// Qt routes them: to the widget under the pointer or its nearest parent taking drops. The
// events the drop queued have run when this returns.
TDropOutcome DragAndDrop(QWidget& window, QPoint pos, const QMimeData& data,
                         Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction)
{
    QWidget* target = window.childAt(pos);
    if (!target)
        target = &window;
    while (!target->isWindow() && !target->acceptDrops())
        target = target->parentWidget();
    TDropOutcome outcome;
    if (!target->acceptDrops())
        return outcome;
    const QPoint local = target->mapFrom(&window, pos);
    QDragEnterEvent enter(local, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    outcome.Entered = enter.isAccepted();
    if (!outcome.Entered)
        return outcome;
    QDropEvent drop(QPointF(local), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    outcome.Dropped = drop.isAccepted();
    outcome.Action = drop.dropAction();
    QCoreApplication::processEvents();
    return outcome;
}

std::unique_ptr<QMimeData> Urls(const QList<QUrl>& urls)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

QUrl Local(const QString& path)
{
    return QUrl::fromLocalFile(path);
}

TEST_F(Desktop, ADroppedTilesetOpensWhereverItLands)
{
    const auto form = Show();
    const QString lower = Write("dropped.tnx", 30);
    const QString upper = Write("LOUD.TNX", 40);
    const QPoint overSheet = form->Image1->mapTo(form.get(), QPoint(10, 10));
    const QPoint overStatusBar = form->StatusBar1->mapTo(form.get(), QPoint(100, 5));

    for (const QPoint& at : {overSheet, overStatusBar}) {
        for (const auto& [path, status] : {std::pair{lower, CastleStatus("dropped.tnx", 30)},
                                           std::pair{upper, CastleStatus("LOUD.TNX", 40)}}) {
            form->StatusPanel->clear();
            TDropOutcome outcome;
            const auto boxes = RunWatchingDialogs([&] { outcome = DragAndDrop(*form, at, *Urls({Local(path)})); });
            EXPECT_TRUE(boxes.empty());
            EXPECT_TRUE(outcome.Entered);
            EXPECT_TRUE(outcome.Dropped);
            EXPECT_EQ(outcome.Action, Qt::CopyAction); // never a move, which would let the source delete the file
            EXPECT_EQ(form->StatusPanel->text(), status) << at.x() << "," << at.y();
        }
    }
}

// A dropped tileset goes through OpenLevel like any other source, messages included.
TEST_F(Desktop, ADroppedBrokenTilesetIsToldLikeAnyOtherOpen)
{
    const auto form = Show();
    const std::string broken = FDir.Write("broken.tnx", TilesetWriter::Bytes(400, 0x41));
    TDropOutcome outcome;
    const auto boxes = RunWatchingDialogs(
        [&] { outcome = DragAndDrop(*form, QPoint(200, 200), *Urls({Local(QString::fromStdString(broken))})); });
    EXPECT_TRUE(outcome.Dropped);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Not detected a TileSet");
}

// A tileset is known by its content, whatever its name; several open one after another, as
// "Open with" opens them, the last staying on show; what is no tileset among them is passed.
TEST_F(Desktop, TilesetsOfAnyNameAndSeveralAtOnceAreTaken)
{
    const auto form = Show();
    const QString png = Write("castle.png", 30); // a tileset inside, but not named as one
    const QString second = Write("second.tnx", 20);
    const QString notes = QString::fromStdString(FDir.Write("notes.txt", TilesetWriter::Bytes(400, 0x41)));
    struct Case {
        const char* Name;
        std::unique_ptr<QMimeData> Data;
        QStringList Opened;
    };
    Case cases[] = {
        {"a tileset named otherwise", Urls({Local(png)}), {png}},
        {"two tilesets", Urls({Local(second), Local(png)}), {second, png}},
        {"a tileset among others", Urls({Local(notes), Local(second), QUrl("https://example.org/x.tnx")}), {second}},
    };
    for (Case& c : cases) {
        QStringList opened;
        const auto connection = QObject::connect(form.get(), &TForm58::Opened, [&](const QString& path) { opened << path; });
        TDropOutcome outcome;
        const auto boxes = RunWatchingDialogs([&] {
            outcome = DragAndDrop(*form, QPoint(200, 200), *c.Data);
            EXPECT_TRUE(WaitUntil([&] { return opened.size() >= c.Opened.size(); })) << c.Name;
        });
        QObject::disconnect(connection);
        EXPECT_TRUE(outcome.Dropped) << c.Name;
        EXPECT_TRUE(boxes.empty()) << c.Name;
        EXPECT_EQ(opened, c.Opened) << c.Name;
        EXPECT_EQ(form->Parts().CurrentFile(), c.Opened.constLast()) << c.Name;
    }
}

TEST_F(Desktop, AnythingElseDroppedIsNotEvenAccepted)
{
    const QString tileset = Write("castle.tnx", 30);
    const QString other = QString::fromStdString(FDir.Write("castle.png", TilesetWriter::Bytes(400, 0x41)));
    const QString folder = QString::fromStdString(FDir.File("folder.tnx"));
    QDir().mkpath(folder);
    auto text = std::make_unique<QMimeData>();
    text->setText(tileset);

    std::vector<std::pair<const char*, std::unique_ptr<QMimeData>>> cases;
    cases.emplace_back("another file", Urls({Local(other)}));
    cases.emplace_back("a folder", Urls({Local(folder)}));
    cases.emplace_back("a missing file", Urls({Local(QString::fromStdString(FDir.File("missing.tnx")))}));
    cases.emplace_back("a remote URL", Urls({QUrl("https://example.org/castle.tnx")}));
    cases.emplace_back("no URL", Urls({}));
    cases.emplace_back("text naming a tileset", std::move(text));

    const auto form = Show();
    form->OpenLevel(Write("shown.tnx", 50));
    const QString status = form->StatusPanel->text();
    for (const auto& [name, data] : cases) {
        TDropOutcome outcome;
        const auto boxes = RunWatchingDialogs([&] { outcome = DragAndDrop(*form, QPoint(200, 200), *data); });
        EXPECT_FALSE(outcome.Entered) << name;
        EXPECT_TRUE(boxes.empty()) << name;
        EXPECT_EQ(form->StatusPanel->text(), status) << name;
    }
    // A drag that offers only a move is refused too.
    EXPECT_FALSE(DragAndDrop(*form, QPoint(200, 200), *Urls({Local(tileset)}), Qt::MoveAction).Entered);
    EXPECT_EQ(form->StatusPanel->text(), status);
}

// --- Keys --------------------------------------------------------------------------

void Press(TForm58& form, Qt::Key key)
{
    // Through the window, as the platform delivers keys: to its focus widget.
    QTest::keyClick(form.windowHandle(), key);
}

TEST_F(Desktop, KeysScrollThePaneOnceAndClamp)
{
    const auto form = Show();
    form->OpenLevel(Write("tall.tnx", 1000));
    TFrame32& frame = *form->Frame321;
    ASSERT_EQ(form->focusWidget(), &frame);
    const int page = frame.viewport()->height();
    ASSERT_EQ(page, 476);
    const int range = frame.VertScrollRange();
    ASSERT_EQ(range, 3200 - page);

    struct Case {
        Qt::Key key;
        int start;
        int expected;
    };
    const Case cases[] = {
        {Qt::Key_Down, 0, 32},        {Qt::Key_Down, 100, 132},      {Qt::Key_Down, range - 10, range},
        {Qt::Key_Up, 100, 68},        {Qt::Key_Up, 10, 0},           {Qt::Key_Up, 0, 0},
        {Qt::Key_PageDown, 0, page},  {Qt::Key_PageDown, 1000, 1476}, {Qt::Key_PageDown, range - 100, range},
        {Qt::Key_PageUp, 1000, 524},  {Qt::Key_PageUp, 100, 0},      {Qt::Key_Home, 1000, 0},
        {Qt::Key_Home, 0, 0},         {Qt::Key_End, 0, range},       {Qt::Key_End, range, range},
    };
    for (const Case& c : cases) {
        frame.SetVertScrollPosition(c.start);
        Press(*form, c.key);
        EXPECT_EQ(frame.VertScrollPosition(), c.expected)
            << QKeySequence(QKeyCombination(c.key)).toString().toStdString() << " from " << c.start;
    }
    EXPECT_EQ(frame.horizontalScrollBar()->value(), 0);
}

// The keys work after an open through the dialog, with no click in the pane first.
TEST_F(Desktop, KeysWorkAfterAnOpenFromTheMenu)
{
    const auto form = Show();
    const QString file = Write("chosen.tnx", 1000);
    RunWatchingDialogs([&] { form->Open1->trigger(); }, {}, ChooseFile(file));
    ASSERT_EQ(form->StatusPanel->text(), CastleStatus("chosen.tnx", 1000));
    Press(*form, Qt::Key_Down);
    Press(*form, Qt::Key_Down);
    EXPECT_EQ(form->Frame321->VertScrollPosition(), 64);
}

// The focus in the pane does not make a wheel notch move the view twice.
TEST_F(Desktop, WithTheFocusInThePaneANotchStillMovesOnce)
{
    const auto form = Show();
    form->OpenLevel(Write("tall.tnx", 1000));
    TFrame32& frame = *form->Frame321;
    ASSERT_EQ(form->focusWidget(), &frame);
    for (const QPoint& at : {form->Image1->mapTo(form.get(), QPoint(50, 50)),
                             frame.verticalScrollBar()->mapTo(form.get(), QPoint(3, 50)),
                             form->StatusBar1->mapTo(form.get(), QPoint(100, 5))}) {
        frame.SetVertScrollPosition(500);
        WheelAt(*form, at, -120);
        EXPECT_EQ(frame.VertScrollPosition(), 620);
        WheelAt(*form, at, 120);
        EXPECT_EQ(frame.VertScrollPosition(), 500);
    }
}

// --- The tile tooltip --------------------------------------------------------------

// The tooltip a pointer resting at pos (window coordinates) brings up, or "" for none. The
// request is delivered like Qt's own: to the widget under the pointer, then its parents.
QString ToolTipAt(QWidget& window, QPoint pos)
{
    constexpr int HideWaitMs = 2000;
    QToolTip::hideText();
    EXPECT_TRUE(WaitUntil([] { return !QToolTip::isVisible(); }, HideWaitMs));

    QWidget* target = window.childAt(pos);
    if (!target)
        target = &window;
    QHelpEvent event(QEvent::ToolTip, target->mapFrom(&window, pos), window.mapToGlobal(pos));
    QApplication::instance()->notify(target, &event);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(Desktop, TheTooltipNamesTheTileUnderThePointer)
{
    const auto form = Show();
    auto at = [&](int x, int y) { return form->Image1->mapTo(form.get(), QPoint(x, y)); };

    EXPECT_EQ(ToolTipAt(*form, at(10, 10)), "") << "no sheet shown yet";

    form->OpenLevel(Write("tips.tnx", 25)); // two full rows; tiles 20 to 24 are not shown
    ASSERT_EQ(form->Image1->size(), QSize(320, 64));
    const std::pair<QPoint, QString> cases[] = {
        {at(0, 0), "Tile 0"},
        {at(31, 31), "Tile 0"},
        {at(3 * 32 + 10, 32 + 10), "Tile 13"},
        {at(319, 63), "Tile 19"},
        {at(10, 64), ""},  // below the last full row
        {at(-10, 10), ""}, // beside the sheet
    };
    for (const auto& [pos, expected] : cases)
        EXPECT_EQ(ToolTipAt(*form, pos), expected) << pos.x() << "," << pos.y();
    // With the last partial row shown, its tiles have their tips, and only they.
    form->Viewer()->PartialRow1->trigger();
    EXPECT_EQ(ToolTipAt(*form, at(32 + 10, 64 + 10)), "Tile 21");
    EXPECT_EQ(ToolTipAt(*form, at(5 * 32 + 10, 64 + 10)), "");
    form->Viewer()->PartialRow1->trigger();
    // Zoomed, a tile covers zoom × 32 pixels a side.
    form->Viewer()->SetZoom(3);
    QScrollBar& sideways = *form->Frame321->horizontalScrollBar();
    const std::tuple<int, QPoint, QString> zoomed[] = {
        {0, {95, 95}, "Tile 0"}, {0, {3 * 96 + 10, 96 + 10}, "Tile 13"}, {sideways.maximum(), {959, 191}, "Tile 19"}};
    for (const auto& [scroll, pos, expected] : zoomed) {
        sideways.setValue(scroll);
        EXPECT_EQ(ToolTipAt(*form, at(pos.x(), pos.y())), expected) << "zoom 3 at " << pos.x() << "," << pos.y();
    }
    QToolTip::hideText();
}

// Image1 keeps its size when a later set gives an empty sheet: no tooltip over what it
// still covers.
TEST_F(Desktop, NoTooltipOverAnEmptySheet)
{
    const auto form = Show();
    form->OpenLevel(Write("full.tnx", 100));
    form->OpenLevel(Write("empty.tnx", 0));
    ASSERT_EQ(form->Image1->size(), QSize(320, 320));
    EXPECT_EQ(ToolTipAt(*form, form->Image1->mapTo(form.get(), QPoint(10, 10))), "");
}

// --- The desktop files and the program ---------------------------------------------

std::map<QString, QString> DesktopEntry(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << path.toStdString();
    std::map<QString, QString> keys;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            keys[QString::fromUtf8(line.left(equals))] = QString::fromUtf8(line.mid(equals + 1));
    }
    return keys;
}

// The taskbar finds the window's desktop entry by the name the program gives Qt (the
// Wayland app id) and, on X11, by the WM_CLASS class, which Qt takes from the application
// name, set to the title.
TEST(DesktopFiles, NameWhatTheProgramUses)
{
    const QString dir = QStringLiteral(TNX_DESKTOP_DIR);
    const QString id = QString::fromUtf8(DesktopFileName);
    auto entry = DesktopEntry(dir + "/" + id + ".desktop");
    EXPECT_EQ(entry["Icon"], id);
    EXPECT_EQ(entry["StartupWMClass"], QString::fromUtf8(ApplicationTitle));
    EXPECT_EQ(entry["Name"], QString::fromUtf8(ApplicationTitle));
    EXPECT_EQ(entry["MimeType"], "application/x-tarnix-tileset;");
    EXPECT_TRUE(QFile::exists(dir + "/" + id + ".xml"));
    EXPECT_TRUE(QFile::exists(dir + "/icons/hicolor/scalable/apps/" + id + ".svg"));

    QFile package(dir + "/" + id + ".xml");
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    const QByteArray xml = package.readAll();
    EXPECT_TRUE(xml.contains("<glob pattern=\"*" + QByteArray(TilesetSuffix) + "\"/>"));
    EXPECT_TRUE(xml.contains("offset=\"" + QByteArray::number(MagicOffset) + "\" value=\"" + QByteArray(Magic) + "\""));
}

} // namespace

namespace {

// Every shortcut of every item in the window's menus is in the Help menu's list of keys, and
// every key and gesture of that list is in the manual page's KEYS and MOUSE sections.
TEST(HelpMenu, ListsEveryKeyAndTheManualToo)
{
    const auto form = ShowViewer();
    QMenu* help = form->findChild<QMenu*>(QStringLiteral("Help1"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(form->MainMenu1->actions().constLast(), help->menuAction()) << "Help is the last menu";
    QStringList items;
    for (const QAction* action : help->actions())
        items << action->objectName();
    EXPECT_EQ(items, QStringList({"KeysHelp1", "About1"}));

    QStringList listed;
    for (const THelpEntry& entry : KeyHelp())
        listed << QString::fromUtf8(entry.Keys).split(QStringLiteral(", "));
    int shortcuts = 0;
    for (const QAction* action : form->findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts()) {
            ++shortcuts;
            EXPECT_TRUE(listed.contains(key.toString(QKeySequence::PortableText)))
                << action->objectName().toStdString() << ": " << key.toString().toStdString();
        }
    EXPECT_GE(shortcuts, 20);
    const QString text = KeysAndMouseText();
    for (const char* gesture : {"Space+drag", "Shift+click", "Ctrl+wheel"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(gesture))) << gesture;

    QFile manual(QStringLiteral(TNX_DESKTOP_DIR "/man/TileSetViewer.1"));
    ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(manual.readAll()).replace(QStringLiteral("\\-"), QStringLiteral("-"));
    const qsizetype keys = page.indexOf(QStringLiteral("\n.SH KEYS\n")), mouse = page.indexOf(QStringLiteral("\n.SH MOUSE\n"));
    ASSERT_TRUE(keys > 0 && mouse > keys);
    for (const THelpEntry& entry : KeyHelp())
        EXPECT_TRUE(page.mid(keys, mouse - keys).contains(QStringLiteral("\n.B ") + QString::fromUtf8(entry.Keys) + "\n"))
            << entry.Keys;
    for (const THelpEntry& entry : MouseHelp())
        EXPECT_TRUE(page.mid(mouse).contains(QStringLiteral("\n.B ") + QString::fromUtf8(entry.Keys) + "\n")) << entry.Keys;
}

} // namespace
