#include "GuiSupport.h"
#include "TestSupport.h"

#include "app/Screenshot.h"
#include "app/TileSetVieverU.h"
#include "tileset/HackTileset.h"

#include <QEventLoop>
#include <QImage>

namespace {

// Shows a window on arguments, grabs it as the headless run does, and waits for the end.
TScreenshotReport Grab(const QStringList& arguments, const QString& path)
{
    TForm58 form(arguments);
    form.show();
    TScreenshotReport report;
    QEventLoop loop;
    GrabWhenOpened(form, path, [&](const TScreenshotReport& r) {
        report = r;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, [&] {
        ADD_FAILURE() << "the screenshot never finished";
        loop.quit();
    });
    loop.exec();
    return report;
}

TEST(Screenshot, GrabsTheWindowWithTheOpenedFile)
{
    TTempDir dir;
    TilesetWriter::TTilesetContent content;
    content.Palette = TilesetWriter::DistinctPalette();
    content.Tiles = TilesetWriter::PatternTiles(200);
    const QString file = QString::fromStdString(dir.Write("s.tnx", TilesetWriter::MakeTileset(content).Serialize()));
    const QString png = QString::fromStdString(dir.File("shot.png"));

    const TScreenshotReport report = Grab({file}, png);
    EXPECT_TRUE(report.Saved);
    EXPECT_TRUE(report.Messages.isEmpty());
    const QImage shot(png);
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.width(), 495);
    // The sheet is on show: the frame's first pixel row holds tile colours, not black.
    EXPECT_NE(shot.pixel(87 + 5, 5), qRgb(0, 0, 0));
    // The vertical scroll bar that the tall sheet calls for is drawn too, at the frame's right.
    EXPECT_NE(shot.pixel(495 - 4, 200), qRgb(0, 0, 0));
}

// A file that is not a tileset puts up a message box: it is read, closed and reported.
TEST(Screenshot, ReportsAndClosesAMessageBox)
{
    TTempDir dir;
    const QString file = QString::fromStdString(dir.Write("bad.tnx", Ramp(400)));
    const QString png = QString::fromStdString(dir.File("shot.png"));
    const TScreenshotReport report = Grab({file}, png);
    EXPECT_TRUE(report.Saved);
    EXPECT_EQ(report.Messages, QStringList{"Not detected a TileSet"});
    EXPECT_FALSE(QImage(png).isNull());
}

TEST(Screenshot, ReportsAPathItCannotWrite)
{
    TTempDir dir;
    EXPECT_FALSE(Grab({}, QString::fromStdString(dir.File("no/such/folder/shot.png"))).Saved);
}

} // namespace
