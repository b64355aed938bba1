// Nothing in a file, on the disk or in the settings fools, freezes or tears the window: text
// from files shows as text, no open of a path the user did not just choose blocks, the sheet
// on show is the file on disk, and the settings are written whole.

#include "GuiSupport.h"
#include "QtWait.h"
#include "TestSupport.h"

#include "app/RecentFiles.h"
#include "app/SheetViewer.h"
#include "app/StartPane.h"
#include "app/StatusLine.h"
#include "app/TileSetVieverU.h"
#include "app/ViewerActions.h"
#include "platform/NativePath.h"
#include "platform/TRegistry.h"
#include "platform/UserRuntimeFolder.h"
#include "tileset/HackTileset.h"

#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>

#include <atomic>
#include <fstream>
#include <thread>

#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include <fcntl.h>
#include <sys/inotify.h>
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

void WriteFile(const std::string& path, const TilesetWriter::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

QString StatusOf(const char* file, const char* title, int tiles)
{
    return QStringLiteral("File: %1   //   Name: %2   //   Version: 1.24   //   Tilecount: %3").arg(file, title).arg(tiles);
}

// Another program rewrites a large set while the window reloads it: a write that lands after
// the reload has read the file, and that the system has already told of, is read again, so
// the window ends on the file as it is on disk.
TEST_F(Trust, TheSheetOnShowIsTheFileOnDisk)
{
    const std::string path = FDir.File("big.tnx");
    const TilesetWriter::Bytes first = Titled("First", 4096, 1);
    const TilesetWriter::Bytes second = Titled("Second", 4090, 2);
    WriteFile(path, first);
    auto form = ShowViewer();
    form->OpenLevel(QString::fromStdString(path));
    TViewerActions& actions = *form->Actions;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const TilesetWriter::Bytes& middle = round % 2 ? first : second;
        const TilesetWriter::Bytes& last = round % 2 ? second : first;
        // The status counts full rows' tiles: 4090 of either.
        const QString lastShown = StatusOf("big.tnx", round % 2 ? "Second" : "First", 4090);
        int reloads = 0;
        bool told = false;
        actions.AfterReloadRead = [&] {
            if (++reloads != 1)
                return;
            // The first reload has read the middle file: the last one lands now, and the
            // system's word of it arrives before the reload ends.
            WriteFile(path, last);
            told = WaitUntil([&] { return actions.Follower().WriteNoticed(); }, 5000);
        };
        WriteFile(path, middle);
        EXPECT_TRUE(WaitUntil([&] { return reloads >= 2 && form->StatusPanel->text() == lastShown; }, 8000))
            << "reloads " << reloads << ": " << form->StatusPanel->text().toStdString();
        EXPECT_TRUE(told);
        actions.AfterReloadRead = {};
    }
}

// A pipe, a device or a folder put where the watched file was never holds up the window; the
// file coming back, even in a folder that was removed and made again, is shown again.
TEST_F(Trust, NothingOnTheDiskFreezesTheWindow)
{
    std::filesystem::create_directory(FDir.Path() / "sets");
    const std::string path = FDir.File("sets/w.tnx");
    WriteFile(path, Titled("Castle", 30));
    auto form = ShowViewer();
    form->OpenLevel(QString::fromStdString(path));
    ASSERT_EQ(form->StatusPanel->text(), StatusOf("w.tnx", "Castle", 30));
    const auto replaceWith = [&](const std::function<void()>& make) {
        std::filesystem::remove_all(path);
        make();
    };
    const std::pair<const char*, std::function<void()>> kinds[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"folder", [&] { std::filesystem::create_directory(path); }},
        {"device", [&] { std::filesystem::create_symlink("/dev/zero", path); }},
    };
    int tiles = 40;
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        replaceWith(make);
        // Told, and the event loop keeps running (a blocking open would never come back).
        EXPECT_TRUE(WaitUntil([&] { return form->Actions->NoticeText().contains("failed"); }, 5000))
            << form->Actions->NoticeText().toStdString();
        if (std::string_view(kind) == "pipe") {
            EXPECT_FALSE(FifoHasReader(path)); // looked at, never held open
        }
        EXPECT_EQ(form->StatusPanel->text(), StatusOf("w.tnx", "Castle", 30));
    }
    // The folder removed and made again, the file written anew in it.
    std::filesystem::remove_all(FDir.Path() / "sets");
    QTest::qWait(300);
    std::filesystem::create_directory(FDir.Path() / "sets");
    WriteFile(path, Titled("Back", tiles));
    EXPECT_TRUE(WaitUntil([&] { return form->StatusPanel->text() == StatusOf("w.tnx", "Back", tiles); }, 5000))
        << form->StatusPanel->text().toStdString();
}

// A pipe at the file dialogs' own state ($XDG_CONFIG_HOME/QtProject.conf) is never opened:
// File > Open and Export come up and end, and so does the window, with nobody reading it.
TEST_F(Trust, TheDialogsOwnStateNeverHoldsTheWindow)
{
    const std::string state = FDir.File("state.fifo");
    ASSERT_EQ(::mkfifo(state.c_str(), 0600), 0);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(config);
    const std::string place = (config + QStringLiteral("/QtProject.conf")).toStdString();
    std::filesystem::rename(state, place);
    // A reader that came would wait for a writer: one is given, and the open is recorded.
    std::atomic<bool> done = false, opened = false;
    std::thread watcher([&] {
        while (!done) {
            if (FifoHasReader(place))
                opened = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    {
        auto form = ShowViewer();
        form->OpenLevel(QString::fromStdString(FDir.Write("a.tnx", Titled("Castle", 30))));
        RunWatchingDialogs([&] { form->Open1->trigger(); });
        RunWatchingDialogs([&] { form->Actions->Export1->trigger(); });
        EXPECT_EQ(form->StatusPanel->text(), StatusOf("a.tnx", "Castle", 30));
    }
    done = true;
    watcher.join();
    EXPECT_FALSE(opened);
    struct stat st {};
    ASSERT_EQ(::stat(place.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// Whatever takes the watched file's place that is not a regular file (a pipe, a link to one,
// a folder) is looked at and never opened, neither by the follower's reload nor by F5: the
// system reports no open of it.
TEST_F(Trust, TheFollowerOpensOnlyRegularFiles)
{
    const std::string path = FDir.File("w.tnx");
    WriteFile(path, Titled("Castle", 30));
    auto form = ShowViewer();
    form->OpenLevel(QString::fromStdString(path));
    ASSERT_EQ(form->StatusPanel->text(), StatusOf("w.tnx", "Castle", 30));
    const std::string fifo = FDir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<const char*, std::function<void(const std::string&)>> kinds[] = {
        {"pipe", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"link to a pipe", [&](const std::string& at) { std::filesystem::create_symlink(fifo, at); }},
        {"folder", [](const std::string& at) { std::filesystem::create_directory(at); }},
    };
    for (const auto& [kind, make] : kinds) {
        SCOPED_TRACE(kind);
        WriteFile(path, Titled("Castle", 30));
        form->Actions->Reload1->trigger();
        ASSERT_TRUE(form->Actions->NoticeText().isEmpty()) << form->Actions->NoticeText().toStdString();
        // Made beside it and watched for opens before it is renamed into the file's place.
        const std::string beside = FDir.File("beside");
        make(beside);
        const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, std::string_view(kind) == "link to a pipe" ? fifo.c_str() : beside.c_str(),
                                      IN_OPEN),
                  0);
        std::filesystem::remove(path);
        std::filesystem::rename(beside, path);
        EXPECT_TRUE(WaitUntil([&] { return form->Actions->NoticeText().contains("not a regular file"); }, 5000))
            << form->Actions->NoticeText().toStdString();
        form->Actions->Reload1->trigger();
        QTest::qWait(TFileFollower::Poll + 100);
        char events[4096];
        EXPECT_LT(::read(watch, events, sizeof events), 0) << "opened";
        ::close(watch);
        EXPECT_EQ(form->StatusPanel->text(), StatusOf("w.tnx", "Castle", 30));
        std::filesystem::remove_all(path);
    }
}

// What Export writes is the sheet that was on show when the user chose it, whatever a second
// start hands over while its dialog is up.
TEST_F(Trust, ExportWritesWhatWasOnShowWhenChosen)
{
    auto form = ShowViewer();
    const QString a = QString::fromStdString(FDir.Write("a.tnx", Titled("A", 30, 1)));
    const QString b = QString::fromStdString(FDir.Write("b.tnx", Titled("B", 50, 2)));
    form->OpenLevel(a);
    const std::shared_ptr<const TTilesetOnShow> shownA = form->Parts().OnShow();
    const QString png = QString::fromStdString(FDir.File("out.png"));
    const QString reference = QString::fromStdString(FDir.File("reference.png"));
    ASSERT_TRUE(TViewerActions::ExportSheet(shownA.get(), reference).Ok());
    RunWatchingDialogs([&] { form->Actions->Export1->trigger(); }, {}, [&](QDialog* dialog) {
        form->OpenLevel(b); // as a hand-off does, from inside the dialog's loop
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        files->selectFile(png);
        dialog->accept();
    });
    EXPECT_EQ(form->StatusPanel->text(), StatusOf("b.tnx", "B", 50));
    std::ifstream written(png.toStdString(), std::ios::binary), expected(reference.toStdString(), std::ios::binary);
    const std::string writtenBytes{std::istreambuf_iterator<char>(written), {}};
    const std::string expectedBytes{std::istreambuf_iterator<char>(expected), {}};
    EXPECT_FALSE(writtenBytes.empty());
    EXPECT_TRUE(writtenBytes == expectedBytes);
}

// A settings file that holds a recent list but no placement (a first run that was killed) gives
// the first start's placement; a name that is not UTF-8 in the list never stops it from
// being stored, and comes back the same.
TEST_F(Trust, SettingsAreWrittenWholeAndReadBackTheSame)
{
    const std::string location = TRegistry::KeyLocation(QString::fromUtf8(SettingsKey)).toStdString();
    std::filesystem::create_directories(std::filesystem::path(location).parent_path());
    {
        std::ofstream out(location);
        out << "[RecentFiles]\n1=/sets/a.tnx\n[junk\n=novalue\n";
    }
    const std::string odd = FDir.Write(std::string("caf\xE9.tnx"), Titled("Castle", 30));
    {
        auto form = ShowViewer();
        EXPECT_EQ(InitialFormWidth, 0); // no placement applied
        EXPECT_EQ(form->ClientWidth(), 495);
        EXPECT_EQ(form->ClientHeight(), 495);
        form->OpenLevel(QString::fromStdU16String(PathFromNative(odd)));
        ASSERT_EQ(form->Actions->RecentList().size(), 2);
        form->close();
    }
    auto form = ShowViewer();
    ASSERT_EQ(form->Actions->RecentList().size(), 2);
    EXPECT_EQ(NativeFromPath(form->Actions->RecentList().first().toStdU16String()), odd);
    EXPECT_EQ(form->Actions->RecentList()[1], "/sets/a.tnx");
    const QSettings written(QString::fromStdString(location), QSettings::IniFormat);
    EXPECT_TRUE(written.contains("Width"));
    EXPECT_TRUE(written.contains("View/Zoom"));
}

// Two viewers of one user (on two displays) share the settings file: each keeps the recent
// files the other stored, whichever ends last.
TEST_F(Trust, TwoViewersKeepEachOthersRecentFiles)
{
    const QString a = QString::fromStdString(FDir.Write("a.tnx", Titled("A", 30)));
    const QString b = QString::fromStdString(FDir.Write("b.tnx", Titled("B", 30)));
    const QString c = QString::fromStdString(FDir.Write("c.tnx", Titled("C", 30)));
    auto first = ShowViewer();
    auto second = ShowViewer();
    first->OpenLevel(a);
    second->OpenLevel(b);
    first->OpenLevel(c);
    EXPECT_EQ(first->Actions->RecentList(), (QStringList{c, b, a}));
    second.reset();
    first.reset();
    const auto third = ShowViewer();
    EXPECT_EQ(third->Actions->RecentList(), (QStringList{c, b, a}));
}

// A settings file that cannot be used (a pipe, a folder, a link loop, one that cannot be read)
// is named once, with the reason: in the notice when the recent files cannot be stored, else
// on standard error at the end; never again after that.
TEST_F(Trust, SettingsThatCannotBeStoredAreNamedOnce)
{
    const std::string location = TRegistry::KeyLocation(QString::fromUtf8(SettingsKey)).toStdString();
    const std::filesystem::path folder = std::filesystem::path(location).parent_path();
    struct TCase {
        const char* Kind;
        std::function<void()> Make;
        const char* Reason;
    };
    std::vector<TCase> cases = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(location.c_str(), 0600), 0); }, "it is a pipe, not a regular file"},
        {"folder", [&] { std::filesystem::create_directory(location); }, "it is a folder, not a regular file"},
        {"link loop", [&] { std::filesystem::create_symlink(location, location); }, "Too many levels of symbolic links"},
    };
    if (::geteuid() != 0) // no file is unreadable to root
        cases.push_back({"unreadable", [&] {
                             WriteFile(location, {});
                             std::filesystem::permissions(location, std::filesystem::perms::none);
                         }, "Permission denied"});
    const QString file = QString::fromStdString(FDir.Write("a.tnx", Titled("Castle", 30)));
    const QString other = QString::fromStdString(FDir.Write("b.tnx", Titled("Castle", 40)));
    // What the viewer writes on standard error while action runs.
    const auto stderrOf = [&](const std::function<void()>& action) {
        std::fflush(stderr);
        const std::string captured = FDir.File("stderr.txt");
        const int saved = ::dup(2);
        const int into = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(into, 2);
        ::close(into);
        action();
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        std::ifstream in(captured);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Kind);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        c.Make();
        // No open: said at the end, once, naming the file and why.
        auto form = ShowViewer();
        std::string said = stderrOf([&] { form.reset(); });
        EXPECT_NE(said.find(location), std::string::npos) << said;
        EXPECT_NE(said.find(c.Reason), std::string::npos) << said;
        EXPECT_EQ(said.find("Failed to set data"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        // Opens: said in the notice at the first, and nowhere after.
        form = ShowViewer();
        form->OpenLevel(file);
        const QString notice = form->Actions->NoticeText();
        EXPECT_TRUE(notice.contains(QString::fromStdString(location)) && notice.contains(c.Reason)) << notice.toStdString();
        form->OpenLevel(other);
        EXPECT_EQ(form->Actions->NoticeText(), QString()) << form->Actions->NoticeText().toStdString();
        said = stderrOf([&] { form.reset(); });
        EXPECT_EQ(said, "");
    }
    std::filesystem::remove_all(folder);
}

// A screenshot run neither reads nor writes settings, the toolkit's own included.
TEST_F(Trust, AScreenshotRunLeavesTheSettingsAlone)
{
    const std::string config = FDir.File("config");
    const std::string location = config + "/Orlundsoft/TarnixTileSetViewer.conf";
    std::filesystem::create_directories(config + "/Orlundsoft");
    const std::string stored = "Width=600\nHeight=450\nLeft=30\nTop=40\nState=0\n[View]\nZoom=4\nGrid=1\n";
    {
        std::ofstream out(location);
        out << stored;
    }
    const QString file = QString::fromStdString(FDir.Write("s.tnx", Titled("Castle", 30)));
    QProcess viewer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(FDir.Path().string()));
    viewer.setProcessEnvironment(env);
    viewer.start(QStringLiteral(TNX_VIEWER_PROGRAM), {QStringLiteral("--screenshot"), QString::fromStdString(FDir.File("shot.png")), file});
    ASSERT_TRUE(viewer.waitForFinished(20000));
    EXPECT_EQ(viewer.exitCode(), 0);
    std::ifstream in(location);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), stored);
    EXPECT_FALSE(std::filesystem::exists(config + "/QtProject.conf"));
    const QImage shot(QString::fromStdString(FDir.File("shot.png")));
    EXPECT_EQ(shot.width(), 495); // the stored size is not applied either
}

// A pipe at every path the window reads (the first argument, a recent file, the next file of
// the folder, the settings file): never waited on, never held open, told as a file that
// cannot be read.
TEST_F(Trust, APipeAtEveryPathTheWindowReads)
{
    const std::string settings = TRegistry::KeyLocation(QString::fromUtf8(SettingsKey)).toStdString();
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    ASSERT_EQ(::mkfifo(settings.c_str(), 0600), 0);
    std::filesystem::create_directory(FDir.Path() / "sets");
    const std::string good = FDir.Write("sets/a.tnx", Titled("Castle", 30));
    const std::string pipe = FDir.File("sets/b.tnx");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const QString pipePath = QString::fromStdString(pipe);

    // The first argument, with the settings file a pipe too.
    std::unique_ptr<TForm58> form;
    auto boxes = RunWatchingDialogs([&] { form = ShowViewer({pipePath}); QCoreApplication::processEvents(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Error with reading the File");
    form->OpenLevel(QString::fromStdString(good));
    // The next file of the folder: a pipe is no tileset file, so there is none to step to.
    boxes = RunWatchingDialogs([&] { form->Actions->NextTileset1->trigger(); });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->StatusPanel->text(), StatusOf("a.tnx", "Castle", 30));
    // A recent file that became a pipe.
    std::filesystem::remove(good);
    ASSERT_EQ(::mkfifo(good.c_str(), 0600), 0);
    boxes = RunWatchingDialogs([&] { form->Actions->OpenRecent1->actions().first()->trigger(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "Error with reading the File");
    EXPECT_EQ(form->StatusPanel->text(), StatusOf("a.tnx", "Castle", 30));
    for (const std::string& path : {pipe, good, settings})
        EXPECT_FALSE(FifoHasReader(path)) << path;
    // The end cannot store the settings there: said once, and the pipe is left as it was.
    form.reset();
    struct stat st {};
    ASSERT_EQ(::stat(settings.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A name that is not UTF-8 is visited by next and previous and reloaded when it changes.
TEST_F(Trust, NamesThatAreNotUtf8WorkEverywhere)
{
    std::filesystem::create_directory(FDir.Path() / "odd");
    const std::string first = FDir.Write("odd/a.tnx", Titled("A", 30));
    const std::string odd = FDir.Write(std::string("odd/b\xE9.tnx"), Titled("Odd", 40));
    auto form = ShowViewer();
    form->OpenLevel(QString::fromStdString(first));
    form->Actions->NextTileset1->trigger();
    EXPECT_EQ(NativeFromPath(form->Parts().CurrentFile().toStdU16String()), odd);
    EXPECT_TRUE(form->StatusPanel->text().endsWith("Tilecount: 40"));
    WriteFile(odd, Titled("Odd", 50));
    EXPECT_TRUE(WaitUntil([&] { return form->StatusPanel->text().endsWith("Tilecount: 50"); }, 5000))
        << form->StatusPanel->text().toStdString();
    form->Actions->NextTileset1->trigger(); // wraps
    EXPECT_EQ(NativeFromPath(form->Parts().CurrentFile().toStdU16String()), first);
    form->Actions->PreviousTileset1->trigger();
    EXPECT_EQ(NativeFromPath(form->Parts().CurrentFile().toStdU16String()), odd);
}

// At the design's size the status text keeps its figures: the file name gives way first, in
// its middle, and the readout and notices take only the room it leaves.
TEST_F(Trust, TheStatusLineKeepsItsFiguresAtTheDesignedSize)
{
    auto form = ShowViewer();
    ASSERT_EQ(form->ClientWidth(), 495);
    const struct {
        const char* File;
        int Tiles;
        int Shown;
    } cases[] = {{"a-rather-long-name-for-a-castle-tileset.tnx", 300, 300}, {"partial.tnx", 305, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        form->OpenLevel(QString::fromStdString(FDir.Write(c.File, Titled("Castle", c.Tiles))));
        form->Parts().SelectTile(5); // the readout shows
        QCoreApplication::processEvents();
        const QString shown = form->StatusPanel->ShownText();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("Version: 1.24   //   Tilecount: %1").arg(c.Shown))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith("File: ")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("Name: Castle")) << shown.toStdString();
        EXPECT_TRUE(form->StatusPanel->toolTip().contains(QString::fromUtf8(c.File)));
        EXPECT_LE(form->StatusPanel->fontMetrics().horizontalAdvance(shown), form->StatusPanel->width());
    }
}

// Whether text holds a character that would act rather than show: a control character, a
// line or paragraph separator, a bidirectional control.
bool HoldsActingCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029 || u == 0x061C || u == 0x200E ||
               u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
    });
}

// A name or a title reads as it is stored wherever it is shown, on one line: a line break or
// an escape shows as its symbol, a bidirectional control as its code point, so that
// "x\u202Egpj.tnx" never reads as a name ending in ".jpg". At the designed size a title of 32
// characters gives way before the figures.
TEST_F(Trust, NamesAndTitlesReadAsStored)
{
    struct TCase {
        std::string File;
        std::string Title;
        QString Name;      // the file name as it shows
        QString TitleText; // the title as it shows
    };
    const TCase cases[] = {
        {"x\u202Egpj.tnx", "Castle", QStringLiteral("x<U+202E>gpj.tnx"), QStringLiteral("Castle")},
        {"a\nb\rc.tnx", "Two\r\nlines\x1B]2;x\x07", QStringLiteral("a\u240Ab\u240Dc.tnx"),
         QStringLiteral("Two\u240D\u240Alines\u241B]2;x\u2407")},
        // The title is Windows-1252: its 0x8D is the control U+008D.
        {"\u2067\u05D0\u2069.tnx", std::string("\x1B[2J") + "\xE2\x80\xAE\x8D", QStringLiteral("<U+2067>\u05D0<U+2069>.tnx"),
         QStringLiteral("\u241B[2J\u00E2\u20AC\u00AE<U+008D>")},
    };
    auto form = ShowViewer();
    ASSERT_EQ(form->ClientWidth(), 495);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const QString file = QString::fromStdString(FDir.Write(c.File, Titled(c.Title, 300)));
        form->OpenLevel(file);
        const QString expected = QStringLiteral("File: %1   //   Name: %2   //   Version: 1.24   //   Tilecount: 300")
                                     .arg(c.Name, c.TitleText);
        EXPECT_EQ(form->StatusPanel->text(), expected);
        EXPECT_FALSE(HoldsActingCharacter(form->StatusPanel->ShownText()));
        EXPECT_FALSE(HoldsActingCharacter(form->StatusPanel->toolTip()));
        const QList<QAction*> items = form->Actions->OpenRecent1->actions();
        ASSERT_FALSE(items.isEmpty());
        EXPECT_TRUE(MenuShows(items.first()->text()).endsWith(c.Name)) << items.first()->text().toStdString();
        EXPECT_FALSE(HoldsActingCharacter(items.first()->text()));
        EXPECT_FALSE(HoldsActingCharacter(items.first()->toolTip()));
        // The notice, and a box naming the file.
        TStatusLine& status = form->Parts().Status();
        status.SetNotice(QStringLiteral("Sheet exported to ") + file);
        EXPECT_TRUE(status.NoticePanel->toolTip().contains(c.Name.toHtmlEscaped())) << status.NoticePanel->toolTip().toStdString();
        EXPECT_FALSE(HoldsActingCharacter(status.NoticePanel->text()));
        EXPECT_FALSE(HoldsActingCharacter(status.NoticePanel->toolTip()));
        status.SetNotice({});
        const QString bad = QString::fromStdString(FDir.Write("bad-" + c.File, Ramp(400)));
        const auto boxes = RunWatchingDialogs([&] { form->OpenLevel(bad); });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].Detail.contains(QStringLiteral("bad-") + c.Name)) << boxes[0].Detail.toStdString();
        EXPECT_FALSE(HoldsActingCharacter(QString(boxes[0].Detail).remove(QLatin1Char('\n'))));
    }

    // The start pane's recent files.
    TStartPane pane(*form->Frame321->viewport(), [](const QString&) {});
    pane.SetRecent(form->Actions->RecentList());
    pane.show();
    QCoreApplication::processEvents();
    const QList<QPushButton*> buttons = pane.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 3);
    for (QPushButton* button : buttons) {
        EXPECT_FALSE(HoldsActingCharacter(button->text())) << button->text().toStdString();
        EXPECT_FALSE(HoldsActingCharacter(button->toolTip()));
    }
    EXPECT_TRUE(buttons[2]->text().endsWith(QStringLiteral("x<U+202E>gpj.tnx"))) << buttons[2]->text().toStdString();

    // A title of 32 characters at the designed size: the figures stay whole, and so does a short name.
    form->OpenLevel(QString::fromStdString(FDir.Write("castle.tnx", Titled("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 1000))));
    form->Parts().SelectTile(5); // the readout shows too
    QCoreApplication::processEvents();
    const QString shown = form->StatusPanel->ShownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("File: castle.tnx   //   Name: ABC"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("   //   Version: 1.24   //   Tilecount: 1000"))) << shown.toStdString();
    EXPECT_LE(form->StatusPanel->fontMetrics().horizontalAdvance(shown), form->StatusPanel->width());
}

// A long path is cut in its middle in the recent-files menu, its file name kept; the whole
// path is the item's tip.
TEST_F(Trust, LongNamesAreCutInTheRecentMenu)
{
    std::filesystem::create_directory(FDir.Path() / std::string(200, 'f'));
    const std::string file = FDir.Write(std::string(200, 'f') + "/" + std::string(40, 'n') + "-end.tnx", Titled("Castle"));
    auto form = ShowViewer();
    form->OpenLevel(QString::fromStdString(file));
    QMenu& menu = *form->Actions->OpenRecent1;
    const QList<QAction*> items = menu.actions();
    ASSERT_FALSE(items.isEmpty());
    const QString text = MenuShows(items.first()->text());
    EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("-end.tnx"))) << text.toStdString();
    EXPECT_LE(menu.fontMetrics().horizontalAdvance(text), menu.fontMetrics().averageCharWidth() * 64);
    EXPECT_TRUE(items.first()->toolTip().contains(QString::fromStdString(file))) << items.first()->toolTip().toStdString();
    EXPECT_TRUE(menu.toolTipsVisible());
}

// Paths are made absolute by joining, never cleaned as text; ":0" and ":0.0" are one display.
TEST(Paths, JoinedNotCleanedAndOneDisplay)
{
    std::string cwd(4096, '\0');
    ASSERT_NE(::getcwd(cwd.data(), cwd.size()), nullptr);
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    EXPECT_EQ(NativeFromPath(AbsolutePath(u"lnk/../x.tnx")), cwd + "/lnk/../x.tnx");
    EXPECT_EQ(AbsolutePath(u"/a/./b/../c.tnx"), u"/a/./b/../c.tnx");
    const std::pair<const char*, const char*> displays[] = {
        {":0", ":0"}, {":0.0", ":0"}, {":1.2", ":1"}, {"host:10.0", "host:10"}, {"[::1]:0.1", "[::1]:0"}, {":0.x", ":0.x"},
    };
    for (const auto& [display, session] : displays)
        EXPECT_EQ(XDisplayOf(display), session) << display;
}

} // namespace
