// Nothing in a file, on the disk or in the settings fools, freezes or tears the window: text
// from files shows as text, no open of a path the user did not just choose blocks, the sheet
// on show is the file on disk, and the settings are written whole.

#include "GuiSupport.h"
#include "QtWait.h"
#include "TestSupport.h"

#include "app/TileSetVieverU.h"
#include "app/ViewerActions.h"
#include "tileset/HackTileset.h"

#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStatusBar>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace TilesetFormat;

TilesetWriter::Bytes Titled(const std::string& title, int tiles = 30, uint32_t seed = 1)
{
    TilesetWriter::TTilesetContent c;
    c.VersionWord = Version124;
    c.Title = title;
    c.Palette = TilesetWriter::DistinctPalette();
    c.Tiles = TilesetWriter::PatternTiles(tiles, seed);
    return TilesetWriter::MakeTileset(c).Serialize();
}

// Whether some process holds the FIFO at path open for reading (an open for writing that
// does not wait succeeds only then).
bool FifoHasReader(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

class Trust : public ::testing::Test {
protected:
    void SetUp() override { InitialFormWidth = 0; }
    void TearDown() override
    {
        HackTileset::ReleaseTileset();
        InitialFormWidth = 0;
    }
    TTempDir FDir;
};

// A menu item's text as a menu draws it: "&&" is one '&', any other '&' marks a mnemonic and
// is not drawn.
QString MenuShows(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

// What a label shows, as pixels, against a plain label given the expected text.
QImage Shown(QLabel& label)
{
    return label.grab().toImage();
}
QImage PlainRendering(const QLabel& like, const QString& text)
{
    QLabel plain(like.parentWidget()); // the same place, so the same palette and background
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(like.font());
    plain.setIndent(like.indent());
    plain.setAlignment(like.alignment());
    plain.setText(text);
    plain.setGeometry(like.geometry());
    plain.show();
    return plain.grab().toImage();
}

// Titles and file names full of markup are shown character for character, in the status
// line, the recent-files menu and the message boxes.
TEST_F(Trust, TextFromAFileShowsAsText)
{
    struct TCase {
        const char* Title;
        const char* File;
    };
    const TCase cases[] = {
        {"<b>x</b>", "plain.tnx"},
        {"a&lt;b &amp; &#65;", "a&lt;b.tnx"},
        {"<img src=\"/etc/hostname\">", "<i>n<%2Fi>.tnx"},
        {"x  //  y   z", "R&D  two  blanks.tnx"},
        {"<a href=\"x\">link</a>", "&amp;.tnx"},
    };
    auto form = ShowViewer();
    form->SetClientSize(1400, 495); // room for the whole status text
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title);
        const QString file = QString::fromStdString(FDir.Write(c.File, Titled(c.Title)));
        form->OpenLevel(file);
        const QString expected = QStringLiteral("File: %1   //   Name: %2   //   Version: 1.24   //   Tilecount: 30")
                                     .arg(QString::fromUtf8(c.File), QString::fromUtf8(c.Title));
        ASSERT_EQ(form->StatusPanel->text(), expected);
        QCoreApplication::processEvents();
        EXPECT_EQ(Shown(*form->StatusPanel), PlainRendering(*form->StatusPanel, expected));
        // The recent-files menu names the file as it is: '&' is no mnemonic there.
        const QList<QAction*> items = form->Actions->OpenRecent1->actions();
        ASSERT_FALSE(items.isEmpty());
        EXPECT_EQ(MenuShows(items.first()->text()), QStringLiteral("1  ") + QFileInfo(file).absoluteFilePath());
    }
    // A message box naming such a file shows its text as set.
    const QString bad = QString::fromStdString(FDir.Write("<b>bad<%2Fb>.tnx", Ramp(400)));
    const auto boxes = RunWatchingDialogs([&] { form->OpenLevel(bad); },
                                          [](QMessageBox* box) { EXPECT_EQ(box->textFormat(), Qt::PlainText); });
    ASSERT_EQ(boxes.size(), 1u);
}

// The real program given a title whose markup names a pipe beside it: a label that took the
// markup would open the pipe and hang there. It ends, and nobody ever opened the pipe.
TEST_F(Trust, AnImageInATitleOpensNothing)
{
    const std::string fifo = FDir.File("p");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const QString file = QString::fromStdString(FDir.Write("t.tnx", Titled("<img src=\"p\">")));
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(FDir.File("config")));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(FDir.Path().string()));
    viewer.setProcessEnvironment(env);
    viewer.setWorkingDirectory(QString::fromStdString(FDir.Path().string())); // where "p" resolves
    viewer.start(QStringLiteral(TNX_VIEWER_PROGRAM),
                 {QStringLiteral("--screenshot"), QString::fromStdString(FDir.File("shot.png")), file});
    ASSERT_TRUE(viewer.waitForStarted());
    bool opened = false;
    QElapsedTimer clock;
    clock.start();
    while (viewer.state() != QProcess::NotRunning && clock.elapsed() < 20000) {
        if (FifoHasReader(fifo)) {
            opened = true;
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); // let it go
            if (writer >= 0)
                ::close(writer);
        }
        viewer.waitForFinished(20);
    }
    EXPECT_FALSE(opened);
    ASSERT_EQ(viewer.state(), QProcess::NotRunning) << "the viewer hung";
    EXPECT_EQ(viewer.exitCode(), 0);
}

} // namespace
