// Working with many tilesets in the window: reload and following the file on disk, the
// recent list, next and previous in the folder, export and copy.

#include "GuiSupport.h"
#include "QtWait.h"
#include "TestSupport.h"

#include "core/FolderOrder.h"
#include "app/RecentFiles.h"
#include "view/SheetImage.h"
#include "app/SheetViewer.h"
#include "app/TileSetVieverU.h"
#include "app/ViewerActions.h"
#include "exporter/PaletteFile.h"
#include "exporter/TilesetImport.h"
#include "platform/TRegistry.h"
#include "tileset/HackTileset.h"

#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <memory>

namespace {

using namespace TilesetFormat;

TilesetWriter::Bytes Tileset(int tiles, uint32_t seed = 1, const std::string& title = "Castle")
{
    TilesetWriter::TTilesetContent c;
    c.VersionWord = Version124;
    c.Title = title;
    c.Palette = TilesetWriter::DistinctPalette();
    c.Tiles = TilesetWriter::PatternTiles(tiles, seed);
    return TilesetWriter::MakeTileset(c).Serialize();
}

std::vector<uint32_t> PixelsOf(const TBitmap32& sheet)
{
    return {sheet.Bits(), sheet.Bits() + size_t(sheet.Width()) * size_t(sheet.Height())};
}

// Every index of the sheet's rows, and of a partial row below them.
std::vector<uint8_t> IndicesOf(const HackTileset::TIndexSheet& indices)
{
    std::vector<uint8_t> all(size_t(indices.Width()) * size_t(indices.Height() + TileSide));
    for (int y = 0; y < indices.Height() + TileSide; ++y)
        indices.ReadRow(y, 0, indices.Width(), all.data() + size_t(y) * size_t(indices.Width()));
    return all;
}

std::vector<uint32_t> PixelsOf(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            pixels.push_back(HackTileset::MakeColor(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p))));
        }
    return pixels;
}

// Another program writing a file: in place (truncated and rewritten), or as a new file
// renamed over it, or only its first bytes.
void WriteInPlace(const std::string& path, const TilesetWriter::Bytes& bytes, size_t count = SIZE_MAX)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(std::min(count, bytes.size())));
}

void ReplaceByRename(const std::string& path, const TilesetWriter::Bytes& bytes)
{
    const std::string temporary = path + ".new";
    WriteInPlace(temporary, bytes);
    std::filesystem::rename(temporary, path);
}

class ViewerActions : public ::testing::Test {
protected:
    void SetUp() override { InitialFormWidth = 0; }
    void TearDown() override
    {
        InitialFormWidth = 0;
    }

    std::unique_ptr<TForm58> Show()
    {
        auto form = ShowViewer();
        QApplication::setActiveWindow(form.get()); // the window's keys reach it
        return form;
    }
    QString Write(const std::string& name, const TilesetWriter::Bytes& bytes)
    {
        return QString::fromStdString(FDir.Write(name, bytes));
    }
    static QString Status(const char* file, int tiles)
    {
        return QStringLiteral("File: %1   //   Name: Castle   //   Version: 1.24   //   Tilecount: %2").arg(file).arg(tiles);
    }

    TTempDir FDir;
};

TEST_F(ViewerActions, MenusAndKeys)
{
    const auto form = Show();
    TViewerActions& a = *form->Actions;
    EXPECT_EQ(form->Fike1->actions().first(), form->Open1);
    EXPECT_EQ(form->Fike1->actions().last(), form->Close1);
    const std::pair<QAction*, QKeySequence> keys[] = {
        {a.Reload1, QKeySequence(Qt::Key_F5)},
        {a.Export1, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {a.Copy1, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {a.NextTileset1, QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
        {a.PreviousTileset1, QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        {a.ExportTile1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E)},
    };
    for (const auto& [action, key] : keys) {
        EXPECT_EQ(action->shortcut(), key) << action->text().toStdString();
        EXPECT_FALSE(action->isEnabled()) << "nothing to act on before an open";
    }
    EXPECT_TRUE(form->Fike1->actions().contains(a.OpenRecent1->menuAction()));
    EXPECT_TRUE(form->Fike1->actions().contains(a.Export1));
    EXPECT_EQ(a.Edit1->actions(), QList<QAction*>{a.Copy1});
    EXPECT_TRUE(a.View1->actions().contains(a.Reload1));
    form->OpenLevel(QString::fromStdString(FDir.Write("set.tnx", Tileset(20, 1))));
    for (const auto& [action, key] : keys)
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
}

// A set of no tiles opens to an empty sheet; the pane says why it is empty, until another
// set is on show.
TEST_F(ViewerActions, ASetOfNoTilesSaysSo)
{
    const auto form = Show();
    QLabel* note = form->findChild<QLabel*>(QStringLiteral("NoTilesNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisible());
    form->OpenLevel(QString::fromStdString(FDir.Write("empty.tnx", Tileset(0, 1))));
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), "This tileset has no tiles: there is nothing to show.");
    EXPECT_TRUE(form->Frame321->viewport()->rect().contains(note->geometry()));
    form->OpenLevel(QString::fromStdString(FDir.Write("set.tnx", Tileset(20, 1))));
    EXPECT_FALSE(note->isVisible());
}

// File > Export Palette writes the set's palette through the exporter's one writer, the
// format by the suffix chosen; greyed until a set is on show.
TEST_F(ViewerActions, ExportPaletteWritesThePaletteFiles)
{
    const auto form = Show();
    TViewerActions& a = *form->Actions;
    EXPECT_FALSE(a.ExportPalette1->isEnabled());
    EXPECT_TRUE(form->Fike1->actions().contains(a.ExportPalette1));
    form->OpenLevel(QString::fromStdString(FDir.Write("set.tnx", Tileset(20, 3))));
    ASSERT_TRUE(a.ExportPalette1->isEnabled());
    const auto tileset = form->Parts().OnShow();
    for (const auto& [name, format] : {std::pair{"set.gpl", TilesetExport::TPaletteFormat::Gpl},
                                       std::pair{"set.pal", TilesetExport::TPaletteFormat::JascPal},
                                       std::pair{"set.act", TilesetExport::TPaletteFormat::Act}}) {
        const QString path = QString::fromStdString(FDir.File(name));
        RunWatchingDialogs([&] { a.ExportPalette1->trigger(); }, {}, ChooseFile(path));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        EXPECT_EQ(file.readAll().toStdString(), TilesetExport::PaletteFileBytes(tileset->Palette, format, "Castle")) << name;
    }
}

// Export Tile's default name names the tile, or a rectangle's first and last tiles whichever
// corner it was drawn from.
TEST(ViewerActionsNames, ExportTileNamesTheTileOrTheRange)
{
    const std::tuple<int, int, QString> cases[] = {
        {12, -1, "castle-tile12.png"},
        {12, 12, "castle-tile12.png"},
        {40012, 40024, "castle-tiles-40012-40024.png"},
        {40024, 40012, "castle-tiles-40012-40024.png"},
        {40014, 40022, "castle-tiles-40012-40024.png"}, // drawn from the other two corners
        {40022, 40014, "castle-tiles-40012-40024.png"},
    };
    for (const auto& [tile, anchor, name] : cases)
        EXPECT_EQ(TViewerActions::ExportTileName(QStringLiteral("castle"), tile, anchor), name) << tile << " " << anchor;
}

// F5 opens the file again, showing what it holds now, at the same place.
TEST_F(ViewerActions, ReloadKeepsThePosition)
{
    const auto form = Show();
    form->SetClientSize(250, 400); // a horizontal range too
    const std::string file = FDir.Write("set.tnx", Tileset(1000, 1));
    form->OpenLevel(QString::fromStdString(file));
    const std::pair<int, int> positions[] = {{700, 20}, {0, 0}, {1 << 20, 1 << 20}};
    uint32_t seed = 2;
    for (const auto& [vertical, horizontal] : positions) {
        form->Frame321->SetVertScrollPosition(vertical);
        form->Frame321->horizontalScrollBar()->setValue(horizontal);
        const int v = form->Frame321->VertScrollPosition();
        const int h = form->Frame321->horizontalScrollBar()->value();
        WriteInPlace(file, Tileset(1000, seed++));
        const auto boxes = RunWatchingDialogs([&] { QTest::keyClick(form.get(), Qt::Key_F5); });
        EXPECT_TRUE(boxes.empty());
        TBitmap32 expected;
        THackTileset decoder;
        ASSERT_EQ(decoder.LoadTileset(file), HackTileset::Loaded);
        decoder.DrawTileset(expected);
        EXPECT_EQ(PixelsOf(form->Image1->Bitmap()), PixelsOf(expected));
        EXPECT_EQ(form->Frame321->VertScrollPosition(), v);
        EXPECT_EQ(form->Frame321->horizontalScrollBar()->value(), h);
    }
    // The zoom and the selected tile stay too, and the view stays where it was.
    form->Viewer()->SetZoom(3);
    form->Viewer()->SelectTile(137);
    form->Frame321->SetVertScrollPosition(900);
    const int v = form->Frame321->VertScrollPosition();
    WriteInPlace(file, Tileset(1000, seed++));
    EXPECT_TRUE(RunWatchingDialogs([&] { QTest::keyClick(form.get(), Qt::Key_F5); }).empty());
    EXPECT_EQ(form->Viewer()->Zoom(), 3);
    EXPECT_EQ(form->Parts().SelectedTile(), 137);
    EXPECT_EQ(form->Frame321->VertScrollPosition(), v);
    // A selected tile the new sheet no longer shows is let go.
    form->Viewer()->SelectTile(995);
    WriteInPlace(file, Tileset(990, seed++));
    EXPECT_TRUE(RunWatchingDialogs([&] { QTest::keyClick(form.get(), Qt::Key_F5); }).empty());
    EXPECT_EQ(form->Parts().SelectedTile(), -1);
    form->Viewer()->SetZoom(1);
    // A reload that fails keeps what is on show and says why beside the status text, in no
    // box: the sheet, the indices behind it, the palette, the tile table and the status text,
    // even where a damaged file was drawn in part first.
    form->Viewer()->SelectTile(12);
    TSheetImage& image = *form->Frame321->Image1;
    const std::vector<uint32_t> shown = PixelsOf(form->Image1->Bitmap());
    const std::vector<uint8_t> indices = IndicesOf(image.Indices());
    const auto palette = form->Viewer()->Palette();
    const QString status = form->StatusPanel->text();
    const QString readout = form->Viewer()->ReadoutText();
    TilesetWriter::TTilesetContent other;
    other.VersionWord = Version124;
    other.Title = "Other";
    other.Palette = TilesetWriter::DistinctPalette();
    std::reverse(other.Palette.begin(), other.Palette.end());
    other.Tiles = TilesetWriter::PatternTiles(2005, 99);
    const TilesetWriter::Bytes damaged = TilesetWriter::MakeTileset(other).Serialize();
    const std::pair<TilesetWriter::Bytes, QString> failures[] = {
        {TilesetWriter::Bytes(300, 'x'), "Not detected a TileSet"},
        {Tileset(5), "This tileset has 5 tiles, fewer than one full row of ten, so there is nothing to show"},
        {TilesetWriter::Bytes(damaged.begin(), damaged.begin() + damaged.size() * 2 / 3), HackTileset::MessageDamaged},
        {TilesetWriter::Bytes(damaged.begin(), damaged.begin() + HeaderSize + 100), HackTileset::MessageDamaged},
    };
    for (const auto& [bytes, reason] : failures) {
        WriteInPlace(file, bytes);
        EXPECT_TRUE(RunWatchingDialogs([&] { form->Actions->Reload1->trigger(); }).empty());
        EXPECT_EQ(PixelsOf(form->Image1->Bitmap()), shown);
        ASSERT_EQ(image.Indices().Height(), form->Image1->Bitmap().Height());
        EXPECT_EQ(IndicesOf(image.Indices()), indices);
        EXPECT_TRUE(form->Viewer()->Palette() == palette);
        EXPECT_EQ(form->StatusPanel->text(), status);
        EXPECT_EQ(form->Parts().SelectedTile(), 12);
        EXPECT_EQ(form->Viewer()->ReadoutText(), readout);
        EXPECT_TRUE(form->Actions->NoticeText().contains(reason)) << form->Actions->NoticeText().toStdString();
        // However long the notice, the window keeps its width and the notice stays in the bar,
        // in the room the designed status text leaves (none at this width).
        QCoreApplication::processEvents();
        EXPECT_EQ(form->ClientWidth(), 250);
        if (form->Actions->NoticePanel->isVisibleTo(form.get())) {
            EXPECT_TRUE(form->StatusBar1->rect().contains(form->Actions->NoticePanel->geometry()));
        }
        form->SetClientSize(900, form->ClientHeight());
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->Actions->NoticePanel->isVisibleTo(form.get()));
        EXPECT_TRUE(form->StatusBar1->rect().contains(form->Actions->NoticePanel->geometry()));
        form->SetClientSize(250, form->ClientHeight());
    }
}

// A file changed by another program is shown again by itself, however it was written.
TEST_F(ViewerActions, FollowsTheFileOnDisk)
{
    enum class TWay { Rename, InPlace, HalfWritten };
    for (const TWay way : {TWay::Rename, TWay::InPlace, TWay::HalfWritten}) {
        TTempDir dir;
        const std::string file = dir.Write("watched.tnx", Tileset(100, 1));
        const auto form = Show();
        form->OpenLevel(QString::fromStdString(file));
        ASSERT_EQ(form->StatusPanel->text(), Status("watched.tnx", 100));
        const std::vector<uint32_t> before = PixelsOf(form->Image1->Bitmap());
        QSignalSpy opened(form.get(), &TForm58::Opened);
        std::vector<TSeenBox> boxes;

        const TilesetWriter::Bytes next = Tileset(120, 7);
        boxes = RunWatchingDialogs([&] {
            if (way == TWay::HalfWritten) {
                WriteInPlace(file, next, next.size() / 2);
                EXPECT_TRUE(WaitUntil([&] { return form->Actions->NoticePanel->isVisibleTo(form.get()); }));
                EXPECT_TRUE(form->Actions->NoticeText().contains("incomplete"));
                EXPECT_EQ(PixelsOf(form->Image1->Bitmap()), before);
                EXPECT_EQ(form->StatusPanel->text(), Status("watched.tnx", 100));
                WriteInPlace(file, next); // the writer finishes
            } else if (way == TWay::InPlace) {
                // A burst of writes gives one reload.
                for (int i = 0; i < 4; ++i)
                    WriteInPlace(file, next);
            } else {
                ReplaceByRename(file, next);
            }
            EXPECT_TRUE(WaitUntil([&] { return form->StatusPanel->text() == Status("watched.tnx", 120); }));
        });
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(form->Actions->NoticePanel->isVisibleTo(form.get()));
        EXPECT_EQ(form->Image1->Bitmap().Height(), 12 * 32);
        WaitUntil([] { return false; }, 2 * TFileFollower::Settle); // any further reload would come by now
        EXPECT_EQ(opened.count(), 1) << int(way);

        // Still followed after the change: a second one is seen as well.
        ReplaceByRename(file, Tileset(130, 9));
        EXPECT_TRUE(WaitUntil([&] { return form->StatusPanel->text() == Status("watched.tnx", 130); })) << int(way);
    }
}

// The recent list as the settings file holds it now.
QStringList StoredRecentList()
{
    TRegistry registry;
    if (!registry.OpenKey(QString::fromUtf8(RecentFiles::SettingsKey), false))
        return {};
    return RecentFiles::FromGroup(registry.ReadGroup(QString::fromUtf8(RecentFiles::Group)));
}

TEST_F(ViewerActions, RecentFiles)
{
    std::vector<QString> files;
    for (int i = 0; i < 12; ++i)
        files.push_back(Write("set" + std::to_string(i) + ".tnx", Tileset(10)));
    {
        const auto form = Show();
        for (const QString& file : files)
            form->OpenLevel(file);
        form->OpenLevel(files[5]); // again: to the front, once
        QStringList expected{files[5], files[11], files[10], files[9], files[8], files[7], files[6], files[4], files[3], files[2]};
        EXPECT_EQ(form->Actions->RecentList(), expected);
        EXPECT_EQ(StoredRecentList(), expected);
        // The menu: newest first, each by its number.
        const QList<QAction*> items = form->Actions->OpenRecent1->actions();
        ASSERT_EQ(items.size(), 12); // ten files, a separator, Clear List
        EXPECT_EQ(items[0]->text(), "&1  " + files[5]);
        EXPECT_EQ(items[9]->text(), "1&0  " + files[2]);
    }
    // Kept across starts, beside the five placement values, which stay as they are.
    const auto form = Show();
    EXPECT_EQ(form->Actions->RecentList().size(), 10);
    EXPECT_EQ(form->Actions->RecentList().first(), files[5]);
    {
        // A start without a file says how to open one and lists the recent files, each a
        // click away; the first open takes the list away.
        auto* start = form->Frame321->viewport()->findChild<QWidget*>("StartPane1");
        ASSERT_NE(start, nullptr);
        EXPECT_TRUE(start->isVisible());
        auto* hint = start->findChild<QLabel*>("StartHint1");
        ASSERT_NE(hint, nullptr);
        EXPECT_TRUE(hint->text().contains("Ctrl+O"));
        EXPECT_TRUE(hint->text().contains("drop"));
        const QList<QPushButton*> buttons = start->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 10);
        EXPECT_EQ(buttons[1]->text(), files[11]);
        QTest::mouseClick(buttons[1], Qt::LeftButton);
        EXPECT_EQ(form->Parts().CurrentFile(), files[11]);
        EXPECT_FALSE(start->isVisible());
        form->OpenLevel(files[5]);
    }
    {
        QSettings stored(TRegistry::KeyLocation(RecentFiles::SettingsKey), QSettings::IniFormat);
        EXPECT_EQ(stored.childKeys(), (QStringList{"Height", "Left", "State", "Top", "Width"}));
        EXPECT_TRUE(stored.childGroups().contains("RecentFiles"));
    }
    // A missing entry is dropped when chosen, with the usual message.
    QFile::remove(files[11]);
    form->OpenLevel(files[0]);
    const auto boxes = RunWatchingDialogs([&] { form->Actions->OpenRecent1->actions()[2]->trigger(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Error with reading the File");
    EXPECT_FALSE(form->Actions->RecentList().contains(files[11]));
    EXPECT_FALSE(StoredRecentList().contains(files[11]));
    EXPECT_EQ(form->Actions->RecentList().first(), files[0]);
    // An existing entry opens.
    form->Actions->OpenRecent1->actions()[1]->trigger();
    EXPECT_EQ(form->StatusPanel->text(), Status("set5.tnx", 10));
    EXPECT_EQ(form->Actions->RecentList().first(), files[5]);
}

TEST_F(ViewerActions, NextAndPreviousInTheFolder)
{
    for (const char* name : {"set10.tnx", "set2.tnx", "set1.tnx", "Set3.TNX", "broken.tnx"})
        Write(name, std::string(name) == "broken.tnx" ? TilesetWriter::Bytes(300, 'x') : Tileset(10));
    Write("notes.txt", TilesetWriter::Bytes(10, 'n'));
    Write(".hidden.tnx", Tileset(10));
    const auto form = Show();
    form->OpenLevel(Write("set1.tnx", Tileset(10)));
    struct Case {
        Qt::Key key;
        QString shown;
        int boxes;
    };
    // broken, set1, set2, Set3, set10, wrapping.
    const Case cases[] = {
        {Qt::Key_PageDown, "set2.tnx", 0}, {Qt::Key_PageDown, "Set3.TNX", 0}, {Qt::Key_PageDown, "set10.tnx", 0},
        {Qt::Key_PageDown, "set10.tnx", 1}, // broken.tnx: its message, the sheet stays
        {Qt::Key_PageDown, "set1.tnx", 0},   // past it
        {Qt::Key_PageUp, "set1.tnx", 1},     // back to broken.tnx, which tells again
        {Qt::Key_PageUp, "set10.tnx", 0},    // and on past it, wrapping
    };
    for (const Case& c : cases) {
        QApplication::setActiveWindow(form.get()); // as the desktop does once a message box has gone
        const auto boxes = RunWatchingDialogs([&] { QTest::keyClick(form.get(), c.key, Qt::ControlModifier); });
        EXPECT_EQ(int(boxes.size()), c.boxes) << c.shown.toStdString();
        EXPECT_TRUE(form->StatusPanel->text().startsWith("File: " + c.shown)) << form->StatusPanel->text().toStdString();
    }
    EXPECT_EQ(NeighbourTileset(FDir.File("gone.tnx"), 1), std::filesystem::path(FDir.File("set1.tnx")));
}

// Export and copy give exactly the sheet on show: its pixels, and in the PNG its palette.
TEST_F(ViewerActions, ExportAndCopyGiveTheSheet)
{
    const auto form = Show();
    TilesetWriter::TTilesetContent c;
    c.VersionWord = Version124;
    c.Title = "Castle";
    c.Palette = TilesetWriter::DistinctPalette();
    c.Tiles = TilesetWriter::PatternTiles(57, 3);
    form->OpenLevel(Write("sheet.tnx", TilesetWriter::MakeTileset(c).Serialize()));
    const std::vector<uint32_t> shown = PixelsOf(form->Image1->Bitmap());
    ASSERT_EQ(shown.size(), 320u * 160);

    const QString exported = QString::fromStdString(FDir.File("exported.png"));
    RunWatchingDialogs([&] { QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier); }, {}, ChooseFile(exported));
    const QImage png(exported);
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.format(), QImage::Format_Indexed8);
    ASSERT_EQ(png.colorTable().size(), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(png.colorTable()[i], qRgb(c.Palette[size_t(i)].Red, c.Palette[size_t(i)].Green, c.Palette[size_t(i)].Blue));
    EXPECT_EQ(png.size(), QSize(320, 160));
    EXPECT_EQ(PixelsOf(png), shown);

    QGuiApplication::clipboard()->clear();
    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form.get(), Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QGuiApplication::clipboard()->image();
    EXPECT_EQ(copied.size(), QSize(320, 160));
    EXPECT_EQ(PixelsOf(copied), shown);
    // With a tile selected, Copy takes that tile alone.
    form->Viewer()->SelectTile(23);
    const QImage tile = form->Actions->CopyImage();
    ASSERT_EQ(tile.size(), QSize(32, 32));
    EXPECT_EQ(tile.pixel(5, 7), form->Image1->grab(QRect(3 * 32 + 5, 2 * 32 + 7, 1, 1)).toImage().pixel(0, 0) | 0xFF000000u);

    EXPECT_FALSE(form->Actions->ExportSheet(QString::fromStdString(FDir.File("no/folder/x.png"))).Ok());

    // Copy offers the same as an indexed PNG with the set's palette too: the selected tile,
    // or with none the sheet; Export Tile writes the tile so.
    const TSheetImage& image = *form->Frame321->Image1;
    const auto expectIndexed = [&](const QImage& png, QRect area, const char* what) {
        ASSERT_EQ(png.format(), QImage::Format_Indexed8) << what;
        ASSERT_EQ(png.size(), area.size()) << what;
        EXPECT_EQ(png.colorTable()[7], qRgb(c.Palette[7].Red, c.Palette[7].Green, c.Palette[7].Blue)) << what;
        for (int y = 0; y < area.height(); y += 3)
            for (int x = 0; x < area.width(); x += 5)
                ASSERT_EQ(png.pixelIndex(x, y), image.Indices().At(area.left() + x, area.top() + y))
                    << what << " " << x << "," << y;
    };
    for (const int selected : {23, -1}) {
        form->Viewer()->SelectTile(selected);
        QGuiApplication::clipboard()->clear();
        form->Actions->Copy1->trigger();
        const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(offered, nullptr);
        EXPECT_TRUE(offered->hasImage());
        const QRect area = selected < 0 ? QRect(0, 0, 320, 160) : QRect(3 * 32, 2 * 32, 32, 32);
        expectIndexed(QImage::fromData(offered->data("image/png"), "PNG"), area, selected < 0 ? "sheet" : "tile");
    }
    const QString tilePng = QString::fromStdString(FDir.File("tile.png"));
    EXPECT_TRUE(TViewerActions::ExportTile(form->Parts().OnShow().get(), 23, tilePng).Ok());
    expectIndexed(QImage(tilePng), QRect(3 * 32, 2 * 32, 32, 32), "exported tile");
    EXPECT_FALSE(TViewerActions::ExportTile(form->Parts().OnShow().get(), 50, tilePng).Ok()); // not shown

    // A rectangle of tiles: Shift+click from the selected tile, then Shift+arrows; Copy and
    // Export Tile take the whole rectangle, a plain click or arrow one tile again.
    form->Viewer()->SelectTile(12); // row 1, column 2
    const QPoint tile24 = image.TileRect(24).center(); // row 2, column 4
    QTest::mouseClick(form->Image1, Qt::LeftButton, Qt::ShiftModifier, tile24);
    EXPECT_EQ(form->Parts().SelectedTile(), 24);
    EXPECT_EQ(form->Parts().SelectionAnchor(), 12);
    QTest::keyClick(form->Frame321, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(form->Parts().SelectedTile(), 25);
    EXPECT_EQ(form->Parts().SelectionAnchor(), 12);
    const QRect block(2 * 32, 1 * 32, 4 * 32, 2 * 32);
    EXPECT_EQ(image.SelectionRect(), block);
    form->Actions->Copy1->trigger();
    expectIndexed(QImage::fromData(QGuiApplication::clipboard()->mimeData()->data("image/png"), "PNG"), block, "block");
    EXPECT_EQ(form->Actions->CopyImage().size(), block.size());
    EXPECT_TRUE(TViewerActions::ExportTile(form->Parts().OnShow().get(), 25, tilePng, 12).Ok());
    expectIndexed(QImage(tilePng), block, "exported block");
    QTest::keyClick(form->Frame321, Qt::Key_Left);
    EXPECT_EQ(form->Parts().SelectedTile(), 24);
    EXPECT_EQ(form->Parts().SelectionAnchor(), 24);
}

// File > Import Tiles from PNG…: the edited sheet goes into the set on show, saved where the
// user says; the new file is shown and the one that was on show is left as it was.
TEST_F(ViewerActions, ImportTilesFromPng)
{
    const auto form = Show();
    EXPECT_TRUE(form->Fike1->actions().contains(form->Actions->ImportTiles1));
    EXPECT_FALSE(form->Actions->ImportTiles1->isEnabled());
    const TilesetWriter::Bytes original = Tileset(30);
    const QString set = Write("castle.tnx", original);
    form->OpenLevel(set);
    ASSERT_TRUE(form->Actions->ImportTiles1->isEnabled());
    // The sheet as an editor leaves it: one pixel of tile 12 now takes another entry.
    const QString png = QString::fromStdString(FDir.File("castle.png"));
    ASSERT_TRUE(form->Actions->ExportSheet(png).Ok());
    QImage sheet(png);
    ASSERT_EQ(sheet.format(), QImage::Format_Indexed8);
    const int x = 2 * 32 + 3, y = 32 + 4;
    const int index = (sheet.pixelIndex(x, y) + 1) % 256;
    sheet.setPixel(x, y, static_cast<uint>(index));
    ASSERT_TRUE(sheet.save(png, "PNG"));
    const QString output = QString::fromStdString(FDir.File("castle-new.tnx"));
    int dialogs = 0;
    RunWatchingDialogs([&] { form->Actions->ImportTiles1->trigger(); }, {}, [&](QDialog* dialog) {
        ++dialogs;
        ChooseFile(dialogs == 1 ? png : output)(dialog);
    });
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(form->Actions->CurrentFile(), QFileInfo(output).absoluteFilePath());
    const std::shared_ptr<const TTilesetOnShow> shown = form->Parts().OnShow();
    std::vector<uint8_t> tile(TilePixelCount);
    shown->Indices.ReadTile(12, tile.data());
    EXPECT_EQ(tile[4 * 32 + 3], index);
    std::ifstream in(set.toStdString(), std::ios::binary);
    EXPECT_TRUE(TilesetWriter::Bytes(std::istreambuf_iterator<char>(in), {}) == original);

    // An in-place import from a shell into the file on show is followed as any change is.
    const int next = (index + 1) % 256;
    sheet.setPixel(x, y, static_cast<uint>(next));
    ASSERT_TRUE(sheet.save(png, "PNG"));
    TilesetImport::TRequest inPlace;
    inPlace.Original = inPlace.Output = output.toStdString();
    inPlace.Sheet = png.toStdString();
    inPlace.InPlace = true;
    ASSERT_TRUE(TilesetImport::ImportTiles(inPlace).Written);
    EXPECT_TRUE(WaitUntil([&] {
        form->Parts().OnShow()->Indices.ReadTile(12, tile.data());
        return tile[4 * 32 + 3] == next;
    }));
}

} // namespace
