// The single-instance rule and the hand-off, with real processes of the viewer on Qt's
// offscreen platform, each test in its own runtime, home and settings folders. The running
// viewer tells what it opens through its diagnostic log.

#include "GuiSupport.h"
#include "QtWait.h"
#include "TestSupport.h"

#include "app/AppIdentity.h"
#include "app/CopyDataServer.h"
#include "app/SingleInstance.h"
#include "app/TileSetVieverU.h"
#include "platform/ProcessStatus.h"
#include "platform/CopyData.h"
#include "platform/LocalSocket.h"
#include "platform/TInstanceMutex.h"
#include "platform/UserRuntimeFolder.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <fcntl.h>
#include <future>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int WaitMs = 15000;
constexpr char Display[] = ":71"; // the graphical session the tests' viewers belong to
// The hand-off wait, shortened for the tests that sit through it.
constexpr int ShortHandOffWaitMs = 2000;

std::string HostName()
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

// Private runtime, home and settings folders and tileset files for one test.
class TPlace {
public:
    TPlace()
    {
        chmod(FDir.Path().c_str(), 0700);
        for (const char* folder : {"run", "home"}) {
            std::filesystem::create_directory(FDir.Path() / folder);
            chmod(FDir.File(folder).c_str(), 0700);
        }
        FRuntime = FDir.File("run");
        FHome = FDir.File("home");
        TilesetWriter::TTilesetContent content;
        content.Tiles = TilesetWriter::PatternTiles(20);
        content.Title = "Castle";
        FTileset = TilesetWriter::MakeTileset(content).Serialize();
    }

    void SetRuntime(const std::string& folder) { FRuntime = folder; }
    // An environment variable for every process started from here on.
    void Set(const QString& name, const QString& value) { FVariables.insert(name, value); }
    void SetHome(const std::string& folder) { FHome = folder; }
    std::string Run() const { return FRuntime; }
    std::string Home() const { return FHome; }
    TSessionPlaceInputs Inputs(const char* display = Display) const { return {FRuntime, FHome, display, HostName()}; }
    TInstancePlace Place(const char* display = Display) const
    {
        return *InstancePlace(Inputs(display), InstanceMutexName, WindowSocketStem(WindowClassName, ApplicationTitle));
    }
    std::string Socket(const char* display = Display) const { return Place(display).SocketPath; }
    // The session's mutex, owned by this process.
    std::unique_ptr<TInstanceMutex> HoldMutex() const
    {
        TInstanceMutex::TOutcome outcome;
        auto mutex = TInstanceMutex::Create(Place().Folder, Place().LockName, outcome);
        EXPECT_EQ(outcome, TInstanceMutex::TOutcome::Created);
        return mutex;
    }
    QString Tileset(const std::string& name) const { return QString::fromStdString(FDir.Write(name, FTileset)); }
    QString Path(const std::string& name) const { return QString::fromStdString(FDir.File(name)); }
    const TTempDir& Dir() const { return FDir; }

    QProcessEnvironment Environment(const char* display = Display) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(FRuntime));
        env.insert("HOME", QString::fromStdString(FHome));
        env.insert("XDG_CONFIG_HOME", Path("config"));
        env.insert("QT_LOGGING_RULES", "tarnix.viewer.open.info=true");
        env.insert("DISPLAY", display);
        env.remove("WAYLAND_DISPLAY");
        env.remove("XDG_SESSION_ID");
        env.remove("DESKTOP_STARTUP_ID");
        env.remove("XDG_ACTIVATION_TOKEN");
        env.insert(FVariables);
        return env;
    }

private:
    TTempDir FDir;
    std::string FRuntime;
    std::string FHome;
    TilesetWriter::Bytes FTileset;
    QProcessEnvironment FVariables;
};

// One process of the viewer and the lines of its log and standard error.
class TViewer {
public:
    TViewer(const TPlace& place, const QStringList& arguments, const QString& folder = {},
            const char* display = Display)
    {
        FProcess.setProcessEnvironment(place.Environment(display));
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        if (!folder.isEmpty())
            FProcess.setWorkingDirectory(folder);
        FProcess.start(QStringLiteral(TNX_VIEWER_PROGRAM), arguments);
        FProcess.waitForStarted(WaitMs);
    }
    // Started through the shell, for arguments that are bytes rather than text; script names
    // the viewer "$0".
    TViewer(const TPlace& place, const QString& script, const QString& folder)
    {
        FProcess.setProcessEnvironment(place.Environment());
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.setWorkingDirectory(folder);
        FProcess.start("/bin/sh", {"-c", script, QStringLiteral(TNX_VIEWER_PROGRAM)});
        FProcess.waitForStarted(WaitMs);
    }
    ~TViewer()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(FProcess.processId()), SIGCONT);
            FProcess.kill();
            FProcess.waitForFinished(WaitMs);
        }
    }

    // The next log line that starts with prefix, skipping others; empty after waitMs.
    QString Next(const QString& prefix, int waitMs = WaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        const QString tagged = QStringLiteral("tarnix.viewer.open: ") + prefix;
        for (;;) {
            ReadLines();
            while (FCursor < FLines.size()) {
                const QString& line = FLines[FCursor++];
                if (line.startsWith(tagged))
                    return line.mid(tagged.size());
            }
            if (clock.elapsed() > waitMs || FProcess.state() == QProcess::NotRunning)
                return {};
            FProcess.waitForReadyRead(50);
        }
    }
    QString NextOpen(int waitMs = WaitMs) { return Next(QStringLiteral("open "), waitMs); }
    // The files opened, as many as count, in the order they were opened.
    QStringList Opens(int count)
    {
        QStringList opened;
        while (opened.size() < count) {
            const QString file = NextOpen();
            if (file.isEmpty())
                break;
            opened << file;
        }
        return opened;
    }
    // Everything the process has written so far.
    QString Output()
    {
        ReadLines();
        return FLines.join('\n');
    }

    bool Ended() { return FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(1); }
    // The orderly end a session's logout asks for; the exit code.
    int Terminate()
    {
        FProcess.terminate();
        return Finish();
    }
    int Finish()
    {
        if (FProcess.state() != QProcess::NotRunning && !FProcess.waitForFinished(WaitMs))
            return -1;
        if (FProcess.exitStatus() != QProcess::NormalExit)
            return -1;
        return FProcess.exitCode();
    }
    pid_t Pid() const { return static_cast<pid_t>(FProcess.processId()); }

private:
    void ReadLines()
    {
        while (FProcess.canReadLine())
            FLines << QString::fromUtf8(FProcess.readLine()).remove(QLatin1Char('\n'));
    }

    QProcess FProcess;
    QStringList FLines;
    qsizetype FCursor = 0;
};

// A first instance with its window listening.
std::unique_ptr<TViewer> StartFirst(const TPlace& place, const QStringList& arguments = {},
                                    const char* display = Display)
{
    auto viewer = std::make_unique<TViewer>(place, arguments, QString(), display);
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(place.Socket(display)); }));
    return viewer;
}

int SecondStart(const TPlace& place, const QStringList& arguments, const QString& folder = {})
{
    return TViewer(place, arguments, folder).Finish();
}

size_t OpenDescriptors(pid_t pid)
{
    const auto folder = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// The sockets among them: a start taken by the viewer holds one, while the toolkit opens
// files of its own (fonts, a box's resources) at any time.
size_t OpenSockets(pid_t pid)
{
    size_t sockets = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path("/proc") / std::to_string(pid) / "fd", error))
        sockets += std::filesystem::read_symlink(entry.path(), error).string().starts_with("socket:");
    return sockets;
}

const QString ShowsItself = QStringLiteral("in a window of its own");

// Starts one viewer per file at the same moment. Exactly one window (running, or else the
// one start that stays) opens every file; every other start ends with 0 and shows nothing.
void ExpectOneWindowOpensAll(const TPlace& place, const QStringList& files, TViewer* running = nullptr)
{
    std::vector<std::unique_ptr<TViewer>> starts;
    for (const QString& file : files)
        starts.push_back(std::make_unique<TViewer>(place, QStringList{file}));
    const size_t ending = running ? starts.size() : starts.size() - 1;
    ASSERT_TRUE(WaitUntil([&] {
        return size_t(std::count_if(starts.begin(), starts.end(), [](auto& s) { return s->Ended(); })) >= ending;
    })) << "the starts did not end";
    TViewer* window = running;
    for (auto& start : starts) {
        if (!start->Ended()) {
            window = start.get();
            continue;
        }
        EXPECT_EQ(start->Finish(), 0);
        EXPECT_FALSE(start->Output().contains(ShowsItself)) << start->Output().toStdString();
    }
    ASSERT_NE(window, nullptr);
    const QStringList opened = window->Opens(static_cast<int>(files.size()));
    EXPECT_EQ(QSet<QString>(opened.begin(), opened.end()), QSet<QString>(files.begin(), files.end()))
        << opened.join(' ').toStdString();
    if (window != running) {
        EXPECT_EQ(window->Terminate(), 0);
    }
}

QStringList Files(const TPlace& place, int count, const char* stem = "set")
{
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << place.Tileset(stem + std::to_string(i) + ".tnx");
    return files;
}

TEST(SingleInstance, StartsAtTheSameMomentOpenEveryFileInOneWindow)
{
    struct Row {
        int starts;
        bool running;
    };
    for (const Row& row : {Row{3, false}, Row{8, false}, Row{3, true}, Row{8, true}}) {
        SCOPED_TRACE(std::to_string(row.starts) + (row.running ? " starts beside a viewer" : " starts, no viewer"));
        TPlace place;
        std::unique_ptr<TViewer> first = row.running ? StartFirst(place) : nullptr;
        ExpectOneWindowOpensAll(place, Files(place, row.starts), first.get());
        if (first) {
            EXPECT_EQ(first->Terminate(), 0);
        }
    }
}

TEST(SingleInstance, ASecondStartHandsItsFirstArgumentToTheRunningWindow)
{
    TPlace place;
    const QString castle = place.Tileset("castle.tnx");
    const QString keep = place.Tileset("keep.tnx");
    const QString sentinel = place.Tileset("sentinel.tnx");
    std::filesystem::create_directory(place.Dir().Path() / "folder");
    std::filesystem::create_directory(place.Dir().Path() / "my.dir");
    struct Row {
        const char* name;
        QStringList arguments;
        QString folder;   // the second start's current folder
        QString expected; // what the window opens; empty: nothing is sent
        int status = 0;
        QString said;     // on the second start's standard error
    };
    const Row rows[] = {
        {"a full path", {castle}, {}, castle, 0, {}},
        {"no argument", {}, {}, {}, 0, {}},
        {"a folder", {place.Path("folder")}, {}, {}, 1, "cannot open " + place.Path("folder") + ": it is a folder"},
        {"a missing file", {place.Path("missing.tnx")}, {}, {}, 1,
         "cannot open " + place.Path("missing.tnx") + ": No such file or directory"},
        {"several arguments", {keep, castle}, {}, keep, 0, {}},
        {"a relative path", {"keep.tnx"}, QString::fromStdString(place.Dir().Path().string()), keep, 0, {}},
        {"a toolkit option first", {"-style", "fusion", castle}, {}, castle, 0, {}},
        // Names the receiver's trim would shorten: they name files as they stand.
        {"an editor's backup", {place.Tileset("castle.tnx~")}, {}, place.Path("castle.tnx~"), 0, {}},
        {"a long extension", {place.Tileset("castle.tileset")}, {}, place.Path("castle.tileset"), 0, {}},
        {"a four-letter extension", {place.Tileset("two.tnxx")}, {}, place.Path("two.tnxx"), 0, {}},
        {"a dot only in a folder", {place.Tileset("my.dir/castle")}, {}, place.Path("my.dir/castle"), 0, {}},
    };
    auto first = StartFirst(place);
    for (const Row& row : rows) {
        TViewer second(place, row.arguments, row.folder);
        EXPECT_EQ(second.Finish(), row.status) << row.name;
        if (!row.said.isEmpty()) {
            EXPECT_TRUE(second.Output().contains(row.said)) << row.name << ": " << second.Output().toStdString();
        }
        // When nothing arrived, the next open is the sentinel's.
        const QString opened = row.expected.isEmpty() ? sentinel : row.expected;
        if (row.expected.isEmpty()) {
            EXPECT_EQ(SecondStart(place, {sentinel}), 0) << row.name;
        }
        EXPECT_EQ(first->NextOpen(), opened) << row.name;
        EXPECT_EQ(first->Next("shown "), "File: " + opened.section('/', -1) +
                                             "   //   Name: Castle   //   Version: 1.24   //   Tilecount: 20")
            << row.name;
    }
    EXPECT_EQ(first->Terminate(), 0);
}

TEST(SingleInstance, ANameThatIsNotUtf8OpensOnAFirstStartAndThroughAHandOff)
{
    TPlace place;
    const QString folder = QString::fromStdString(place.Dir().Path().string());
    place.Tileset("caf\xe9.tnx");
    place.Tileset("\xff\xfe.tnx");
    // A byte outside UTF-8 shows as its value, so that no two such names read alike.
    const QString shown = "File: caf<E9>.tnx   //   Name: Castle";
    TViewer first(place, "exec \"$0\" \"$(printf 'caf\\351.tnx')\"", folder);
    EXPECT_TRUE(first.Next("shown ").startsWith(shown)) << first.Output().toStdString();
    TViewer second(place, "exec \"$0\" \"$(printf '\\377\\376.tnx')\"", folder);
    EXPECT_EQ(second.Finish(), 0);
    EXPECT_TRUE(first.Next("shown ").startsWith("File: <FF><FE>.tnx   //   Name: Castle"))
        << first.Output().toStdString();
    EXPECT_EQ(first.Terminate(), 0);
}

TEST(SingleInstance, TheReceiverOpensAnExistingNameAsItStandsAndTrimsOnlyOtherText)
{
    TPlace place;
    const QString castle = place.Tileset("castle.tnx");
    struct Row {
        const char* name;
        std::u16string text;
        uint32_t extraBytes; // cbData beyond the text's own bytes, zero-filled
        QString expected;
        QString message; // empty: the file is shown
    };
    const QString missing = "Error with reading the File";
    const Row rows[] = {
        {"longer extension", u"C:\\t\\a.tnxbak", 0, "C:\\t\\a.tnx", missing},
        {"short extension", u"C:\\t\\a.b", 0, "C:\\t\\a.b", missing},
        {"dot in a folder", u"C:\\my.dir\\castle", 0, "C:\\my.dir", missing},
        {"no dot", u"C:\\t\\castle", 0, "", missing},
        {"dot last", u"C:\\t\\castle.", 0, "", missing},
        {"empty block", u"", 0, "", missing},
        {"zero unit inside", std::u16string(u"C:\\a.tnx\0x.tnx", 14), 0, "C:\\a.tnx", missing},
        {"terminating zero sent", u"C:\\b.tnx", 2, "C:\\b.tnx", missing},
        {"junk after an existing file's name", (castle + "bak").toStdU16String(), 0, castle, {}},
    };
    for (const Row& row : rows) {
        auto first = StartFirst(place);
        TCopyDataStruct record = MakeCopyData(row.text);
        record.cbData += row.extraBytes;
        record.lpData.resize(record.cbData, 0);
        // A row that names no file shows a message box, and the window replies only when the
        // box is gone; the orderly end closes it.
        auto sending = std::async(std::launch::async,
                                  [&] { return SendAndWaitForReply(place.Socket(), EncodeCopyData(record)); });
        EXPECT_EQ(first->NextOpen(), row.expected) << row.name;
        if (row.message.isEmpty()) {
            EXPECT_TRUE(first->Next("shown ").startsWith("File: castle.tnx")) << row.name;
        } else {
            EXPECT_EQ(first->Next("message "), row.message) << row.name;
        }
        EXPECT_EQ(first->Terminate(), 0) << row.name;
        EXPECT_NE(sending.get(), TSendOutcome::NoListener) << row.name << "\n" << first->Output().toStdString();
    }
}

TEST(SingleInstance, AHandOffWhileAMessageBoxIsUpRunsTheNestedOpen)
{
    TPlace place;
    const QString junk = QString::fromStdString(place.Dir().Write("junk.tnx", TilesetWriter::Bytes(400, 7)));
    const QString castle = place.Tileset("castle.tnx");
    TViewer first(place, {junk});
    EXPECT_EQ(first.NextOpen(), junk);
    EXPECT_EQ(first.Next("message "), "Not detected a TileSet"); // its box stays up
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(place.Socket()); }));
    EXPECT_EQ(SecondStart(place, {castle}), 0); // returns once the nested open is done
    EXPECT_EQ(first.NextOpen(), castle);
    EXPECT_TRUE(first.Next("shown ").startsWith("File: castle.tnx"));
    EXPECT_EQ(first.Terminate(), 0);
}

TEST(SingleInstance, AStartThatFindsTheMutexHeldWaitsForTheWindowElseShowsTheFileItself)
{
    struct Row {
        const char* name;
        bool windowComes; // a window starts listening after the start has begun
    };
    for (const Row& row : {Row{"the first instance is still starting", true}, Row{"no window ever listens", false}}) {
        SCOPED_TRACE(row.name);
        TPlace place;
        place.Set(HandOffWaitVariable, QString::number(ShortHandOffWaitMs));
        const QString castle = place.Tileset("castle.tnx");
        const auto mutex = place.HoldMutex(); // as by a first instance, with nothing listening yet
        TViewer second(place, {castle});
        if (row.windowComes) {
            std::vector<QString> received;
            TCopyDataServer window([&](const TCopyDataStruct& record) { received.push_back(HandOffPath(record)); });
            ASSERT_TRUE(window.Listen(QString::fromStdString(place.Socket()), true));
            EXPECT_TRUE(WaitUntil([&] { return second.Ended(); }, WaitMs));
            EXPECT_EQ(second.Finish(), 0);
            EXPECT_EQ(received, std::vector<QString>{castle});
        } else {
            EXPECT_TRUE(second.Next("shown ", 25000).startsWith("File: castle.tnx"));
            EXPECT_TRUE(second.Output().contains("found no running viewer")) << second.Output().toStdString();
            EXPECT_TRUE(second.Output().contains("within 2 s")) << second.Output().toStdString();
            EXPECT_TRUE(second.Output().contains(ShowsItself));
            EXPECT_EQ(second.Terminate(), 0);
        }
    }
}

TEST(SingleInstance, AFileWaitingWhenTheViewerEndsIsToldAsNotOpenedOrOpensInTheNextViewerAfterACrash)
{
    struct Row {
        const char* name;
        int signal;
        bool takesOver; // the waiting start becomes the viewer and opens its file
    };
    for (const Row& row : {Row{"the orderly end of a logout", SIGTERM, false}, Row{"a crash", SIGKILL, true}}) {
        SCOPED_TRACE(row.name);
        TPlace place;
        const QString castle = place.Tileset("castle.tnx");
        auto first = StartFirst(place);
        // A hand-off whose box stays up, so that the next one waits its turn.
        auto boxed = std::async(std::launch::async, [&] {
            return SendAndWaitForReply(place.Socket(), EncodeCopyData(MakeCopyData(u"/nowhere/missing.tnx")));
        });
        EXPECT_EQ(first->Next("message "), "Error with reading the File");
        TViewer second(place, {castle});
        // Taken by the viewer, waiting behind the box.
        EXPECT_EQ(first->Next("taken "), castle);
        ::kill(first->Pid(), row.signal);
        first->Finish();
        if (row.takesOver) {
            EXPECT_TRUE(second.Next("shown ").startsWith("File: castle.tnx"));
            EXPECT_FALSE(second.Output().contains(ShowsItself));
            EXPECT_EQ(SecondStart(place, {place.Tileset("keep.tnx")}), 0);
            EXPECT_TRUE(second.NextOpen().endsWith("keep.tnx")); // it is the viewer now
            EXPECT_EQ(second.Terminate(), 0);
        } else {
            EXPECT_EQ(second.Finish(), 1);
            EXPECT_TRUE(second.Output().contains("the running viewer ended before it opened " + castle))
                << second.Output().toStdString();
            EXPECT_FALSE(second.Output().contains("shown ")) << second.Output().toStdString();
        }
        boxed.get();
    }
}

// A file manager's "Open with" on 100 files while a box is up: no start ends before its file
// is open; when the session then ends, every start still waiting says which file was not
// opened and ends with 1, and no window of its own appears.
TEST(SingleInstance, HundredStartsBehindABoxWaitForTheirFilesAndAreToldWhenTheViewerEnds)
{
    TPlace place;
    auto first = StartFirst(place);
    TViewer boxed(place, {QString::fromStdString(place.Dir().Write("junk.tnx", TilesetWriter::Bytes(400, 7)))});
    EXPECT_EQ(first->Next("message "), "Not detected a TileSet");
    const size_t held = OpenSockets(first->Pid());
    const QStringList files = Files(place, 100);
    std::vector<std::unique_ptr<TViewer>> starts;
    for (const QString& file : files)
        starts.push_back(std::make_unique<TViewer>(place, QStringList{file}));
    // Every one is taken and waits with its connection while the box is up.
    EXPECT_TRUE(WaitUntil([&] { return OpenSockets(first->Pid()) >= held + files.size(); }, 60000))
        << OpenSockets(first->Pid()) - held << " of 100 wait";
    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_FALSE(starts[i]->Ended()) << files[static_cast<qsizetype>(i)].toStdString() << " ended before it was open";
    EXPECT_EQ(first->Terminate(), 0);
    for (size_t i = 0; i < starts.size(); ++i) {
        const QString& file = files[static_cast<qsizetype>(i)];
        EXPECT_EQ(starts[i]->Finish(), 1) << file.toStdString();
        EXPECT_TRUE(starts[i]->Output().contains("the running viewer ended before it opened " + file))
            << starts[i]->Output().toStdString();
        EXPECT_FALSE(starts[i]->Output().contains("shown ")) << starts[i]->Output().toStdString();
    }
    EXPECT_EQ(first->NextOpen(1000), QString()); // none was opened after the box
    EXPECT_EQ(boxed.Finish(), 0); // its box was closed by the end
}

// Folders nested deeper than the system's path limit: 24 of 200 characters, each held open,
// since no name of the deepest ones fits the limit.
class TDeepFolder {
public:
    explicit TDeepFolder(const std::filesystem::path& base)
    {
        FChain.push_back(open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int i = 0; i < Depth && FChain.back() >= 0; ++i) {
            mkdirat(FChain.back(), Name().c_str(), 0700);
            FChain.push_back(openat(FChain.back(), Name().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        }
    }
    ~TDeepFolder()
    {
        if (FChain.back() >= 0)
            unlinkat(FChain.back(), "x.tnx", 0);
        for (size_t i = FChain.size(); i-- > 0;) {
            if (i > 0 && FChain[i - 1] >= 0)
                unlinkat(FChain[i - 1], Name().c_str(), AT_REMOVEDIR);
            if (FChain[i] >= 0)
                close(FChain[i]);
        }
    }
    void Write(const TilesetWriter::Bytes& bytes) const
    {
        const int fd = openat(FChain.back(), "x.tnx", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fd);
    }
    // A shell's way down, one folder at a time.
    static QString Descend()
    {
        return QString("for i in $(seq %1); do cd -P %2 || exit 9; done; ").arg(Depth).arg(QString::fromStdString(Name()));
    }

private:
    static constexpr int Depth = 24;
    static std::string Name() { return std::string(200, 'd'); }
    std::vector<int> FChain; // the base, then each folder down
};

TEST(SingleInstance, AStartInAFolderTooDeepToNameShowsItsOwnFileNeverTheViewersNamesake)
{
    TPlace place;
    TilesetWriter::TTilesetContent content;
    content.Tiles = TilesetWriter::PatternTiles(20);
    content.Title = "Deep";
    const TDeepFolder deep(place.Dir().Path());
    deep.Write(TilesetWriter::MakeTileset(content).Serialize());
    place.Tileset("x.tnx"); // a file of the same name where the running viewer runs
    TViewer first(place, "exec \"$0\"", QString::fromStdString(place.Dir().Path().string()));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(place.Socket()); }));
    TViewer second(place, TDeepFolder::Descend() + "exec \"$0\" x.tnx", QString::fromStdString(place.Dir().Path().string()));
    EXPECT_TRUE(second.Next("shown ").startsWith("File: x.tnx   //   Name: Deep")) << second.Output().toStdString();
    EXPECT_TRUE(second.Output().contains("the current folder cannot be named")) << second.Output().toStdString();
    EXPECT_TRUE(second.Output().contains(ShowsItself)) << second.Output().toStdString();
    // The running viewer opened nothing: the next file it opens is the sentinel.
    const QString sentinel = place.Tileset("sentinel.tnx");
    EXPECT_EQ(SecondStart(place, {sentinel}), 0);
    EXPECT_EQ(first.NextOpen(), sentinel);
    EXPECT_EQ(second.Terminate(), 0);
    EXPECT_EQ(first.Terminate(), 0);
}

// Names that are not UTF-8 reach the system as the same bytes: the window's socket in a
// runtime folder of such a name is found, made again when removed and removed at the end,
// and a screenshot is written under the name given.
TEST(SingleInstance, RuntimeFolderAndScreenshotNamesThatAreNotUtf8KeepTheirBytes)
{
    TPlace place;
    const std::string runtime = place.Dir().File("run\xff");
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    place.SetRuntime(runtime);
    const QString folder = QString::fromStdString(place.Dir().Path().string());
    const QString castle = place.Tileset("castle.tnx");
    const QString inRuntime = "XDG_RUNTIME_DIR=\"$PWD/$(printf 'run\\377')\" ";
    TViewer first(place, inRuntime + "exec \"$0\"", folder);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(place.Socket()); }));
    ASSERT_EQ(unlink(place.Socket().c_str()), 0);
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(place.Socket()); })) << "the socket was not made again";
    TViewer second(place, inRuntime + "exec \"$0\" castle.tnx", folder);
    EXPECT_EQ(second.Finish(), 0);
    EXPECT_EQ(first.NextOpen(), castle);
    EXPECT_EQ(first.Terminate(), 0);
    EXPECT_FALSE(std::filesystem::exists(place.Socket())) << "the socket was left behind";

    TViewer shot(place, "exec \"$0\" --screenshot \"$(printf 'shot\\377.png')\" castle.tnx", folder);
    EXPECT_EQ(shot.Finish(), 0) << shot.Output().toStdString();
    EXPECT_TRUE(std::filesystem::exists(place.Dir().File("shot\xff.png"))) << shot.Output().toStdString();
}

TEST(SingleInstance, ASocketFileDeletedUnderTheViewerIsMadeAgain)
{
    TPlace place;
    const QString castle = place.Tileset("castle.tnx");
    auto first = StartFirst(place);
    ASSERT_EQ(unlink(place.Socket().c_str()), 0);
    EXPECT_EQ(SecondStart(place, {castle}), 0);
    EXPECT_EQ(first->NextOpen(), castle);
    EXPECT_EQ(first->Terminate(), 0);
}

TEST(SingleInstance, ARuntimeFolderTooLongForTheSocketGivesWayToTheHome)
{
    const std::string name = "TForm58-Tarnix_TileSet_Viewer-_3A71.sock";
    struct Row {
        const char* name;
        size_t socketPath;  // the socket's path length in the runtime folder
        size_t homeFolder;  // the length of the folder the home gets, 0: short
        const char* where; // "runtime", "home", "hashed"
    };
    const Row rows[] = {
        {"just under the limit", 107, 0, "runtime"},
        {"past the limit", 108, 0, "home"},
        {"past the limit, and a long home", 108, 75, "hashed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TPlace place;
        std::string runtime = place.Run() + "/";
        runtime += std::string(row.socketPath - runtime.size() - 1 - name.size(), 'r');
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        place.SetRuntime(runtime);
        if (row.homeFolder) {
            const std::string suffix = "/.cache/tarnix-tileset-viewer-" + HostName();
            std::string home = place.Home() + "/";
            home += std::string(row.homeFolder - suffix.size() - home.size(), 'h');
            ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
            place.SetHome(home);
        }
        const std::string socket = place.Socket();
        const std::string where = row.where;
        if (where == "runtime") {
            EXPECT_EQ(socket, runtime + "/" + name);
        } else if (where == "home") {
            EXPECT_EQ(socket, place.Home() + "/.cache/tarnix-tileset-viewer-" + HostName() + "/" + name);
        } else {
            EXPECT_EQ(socket.find(place.Home()), 0u);
            EXPECT_EQ(socket.find(name), std::string::npos);
        }
        ExpectOneWindowOpensAll(place, Files(place, 3));
    }
}

TEST(SingleInstance, AStartAfterAKilledViewerBecomesTheFirstInstance)
{
    TPlace place;
    const QString castle = place.Tileset("castle.tnx");
    const QString keep = place.Tileset("keep.tnx");
    {
        auto crashed = StartFirst(place);
        ::kill(crashed->Pid(), SIGKILL);
        EXPECT_EQ(crashed->Finish(), -1);
    }
    ASSERT_TRUE(std::filesystem::exists(place.Socket())); // left behind
    TViewer next(place, {castle});
    EXPECT_EQ(next.NextOpen(), castle); // it opened its own argument: it is the first instance
    EXPECT_EQ(SecondStart(place, {keep}), 0);
    EXPECT_EQ(next.NextOpen(), keep); // and it listens where the crashed one did
    EXPECT_EQ(next.Terminate(), 0);
}

TEST(SingleInstance, BadRecordsAndOtherUsersOpenNothing)
{
    TPlace place;
    const QString castle = place.Tileset("castle.tnx");
    auto first = StartFirst(place);

    TCopyDataStruct oversized;
    oversized.cbData = MaxCopyDataBytes + 1;
    EXPECT_EQ(SendAndWaitForReply(place.Socket(), EncodeCopyData(oversized)), TSendOutcome::Dropped);
    {
        // Half a record, then the sender goes away.
        auto half = EncodeCopyData(MakeCopyData(u"/x/half.tnx"));
        half.resize(half.size() / 2);
        QLocalSocket sender;
        sender.connectToServer(QString::fromStdString(place.Socket()));
        ASSERT_TRUE(sender.waitForConnected(WaitMs));
        sender.write(reinterpret_cast<const char*>(half.data()), static_cast<qint64>(half.size()));
        ASSERT_TRUE(sender.waitForBytesWritten(WaitMs));
        sender.abort();
    }
    if (getuid() == 0) {
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            _exit(SendAndWaitForReply(place.Socket(), EncodeCopyData(MakeCopyData(castle.toStdU16String()))) ==
                          TSendOutcome::NoListener
                      ? 0
                      : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "another user reached the window";
    } else {
        std::cout << "not root: the refusal of another user is not tested here\n";
    }
    // The window is still responsive, and the good record is the first it opens.
    EXPECT_EQ(SecondStart(place, {castle}), 0);
    EXPECT_EQ(first->NextOpen(), castle);
    EXPECT_EQ(first->Terminate(), 0);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizerBuild = true;
#else
constexpr bool SanitizerBuild = false;
#endif

// A connection to path that sends nothing; -1 when the connection failed.
int IdleConnection(const std::string& path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

TEST(SingleInstance, IdleConnectionsAndRunningOutOfDescriptorsNeverStopTheListening)
{
    struct Row {
        const char* name;
        size_t spareDescriptors; // 0: the process's own limit
    };
    for (const Row& row : {Row{"1,100 idle connections", 0}, Row{"descriptors run out while accepting", 24}}) {
        SCOPED_TRACE(row.name);
        if (row.spareDescriptors && SanitizerBuild) {
            // The sanitizers probe memory through a pipe of their own: with no descriptor
            // left they report false faults. The normal build runs this row.
            std::cout << "sanitizer build: " << row.name << " is left to the normal build\n";
            continue;
        }
        TPlace place;
        const QString castle = place.Tileset("castle.tnx");
        auto first = StartFirst(place, {place.Tileset("keep.tnx")});
        EXPECT_TRUE(first->Next("shown ").startsWith("File: keep.tnx")); // up and running
        if (row.spareDescriptors) {
            const rlimit limit{OpenDescriptors(first->Pid()) + row.spareDescriptors, 4096};
            ASSERT_EQ(prlimit(first->Pid(), RLIMIT_NOFILE, &limit, nullptr), 0);
        }
        std::vector<int> idle;
        for (int i = 0; i < 1100; ++i)
            idle.push_back(IdleConnection(place.Socket()));
        EXPECT_EQ(std::count(idle.begin(), idle.end(), -1), 0);
        EXPECT_EQ(SecondStart(place, {castle}), 0);
        EXPECT_EQ(first->NextOpen(), castle);
        EXPECT_TRUE(first->Next("shown ").startsWith("File: castle.tnx"));
        EXPECT_TRUE(std::filesystem::exists(place.Socket()));
        EXPECT_LE(OpenDescriptors(first->Pid()), 200u);
        for (const int fd : idle)
            close(fd);
        EXPECT_EQ(first->Terminate(), 0);
    }
}

int64_t ResidentKiB(pid_t pid)
{
    return StatusKb("VmRSS", std::to_string(pid));
}

TEST(SingleInstance, BytesAfterARecordAreNeverReadSoMemoryStaysBounded)
{
    TPlace place;
    auto first = StartFirst(place);
    const int64_t before = ResidentKiB(first->Pid());
    // A record naming no file puts up a box, then bytes pour in behind it.
    const int fd = IdleConnection(place.Socket());
    ASSERT_GE(fd, 0);
    const auto record = EncodeCopyData(MakeCopyData(u"/nowhere/missing.tnx"));
    ASSERT_EQ(send(fd, record.data(), record.size(), MSG_NOSIGNAL), ssize_t(record.size()));
    EXPECT_EQ(first->Next("message "), "Error with reading the File");
    const std::vector<char> junk(1 << 20, 'x');
    size_t sent = 0;
    while (sent < (size_t(256) << 20)) {
        const ssize_t n = send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        pollfd writable{fd, POLLOUT, 0};
        if (poll(&writable, 1, 500) == 0)
            break; // nobody reads: the sender is held
    }
    EXPECT_LT(sent, size_t(16) << 20);
    // Under the sanitizers the box alone costs some 50 MiB of shadow memory and quarantine;
    // what counts is that the 256 MiB offered never arrive.
    const int64_t boundKiB = SanitizerBuild ? 128 * 1024 : 32 * 1024;
    EXPECT_LT(ResidentKiB(first->Pid()), before + boundKiB);
    std::cout << "sent " << sent / 1024 << " KiB after the record; resident " << before << " KiB before, "
              << ResidentKiB(first->Pid()) << " KiB after\n";
    close(fd);
    EXPECT_EQ(first->Terminate(), 0);
}

TEST(SingleInstance, AStoppedViewerHoldsAStartForTheHandOffWaitThenItShowsTheFileItself)
{
    TPlace place;
    place.Set(HandOffWaitVariable, QString::number(ShortHandOffWaitMs));
    const QString castle = place.Tileset("castle.tnx");
    const QString keep = place.Tileset("keep.tnx");
    auto first = StartFirst(place);
    ASSERT_EQ(::kill(first->Pid(), SIGSTOP), 0);
    QElapsedTimer clock;
    clock.start();
    TViewer second(place, {castle});
    EXPECT_TRUE(second.Next("shown ", 25000).startsWith("File: castle.tnx"));
    const qint64 shownAfter = clock.elapsed();
    std::cout << "the second start showed its file itself after " << shownAfter << " ms\n";
    EXPECT_GE(shownAfter, ShortHandOffWaitMs);
    EXPECT_TRUE(second.Output().contains("did not answer within 2 s")) << second.Output().toStdString();
    // Woken, the viewer never opens what the second start showed itself.
    ASSERT_EQ(::kill(first->Pid(), SIGCONT), 0);
    EXPECT_EQ(SecondStart(place, {keep}), 0);
    EXPECT_EQ(first->NextOpen(), keep);
    EXPECT_EQ(second.Terminate(), 0);
    EXPECT_EQ(first->Terminate(), 0);
}

// Whether this process, as root, can act as the user nobody.
bool CanActAsAnotherUser()
{
    if (getuid() != 0)
        return false;
    const pid_t child = fork();
    if (child == 0)
        _exit(setgid(65534) == 0 && setuid(65534) == 0 ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SingleInstance, FoldersAnotherUserTookFirstLeaveTheRuleToTheHome)
{
    if (!CanActAsAnotherUser())
        GTEST_SKIP() << "needs root and another uid to act as";
    TPlace place;
    // The runtime folder is another user's, and so is what a temporary folder would offer.
    const std::string theirs = place.Dir().File("theirs");
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    place.SetRuntime(theirs);
    const std::string tmp = "/tmp/tarnix-tileset-viewer-" + std::to_string(getuid());
    bool madeTmp = false;
    if (!std::filesystem::exists(tmp)) {
        const pid_t child = fork();
        if (child == 0)
            _exit(setgid(65534) == 0 && setuid(65534) == 0 && mkdir(tmp.c_str(), 0777) == 0 ? 0 : 1);
        int status = 0;
        waitpid(child, &status, 0);
        madeTmp = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    EXPECT_EQ(place.Socket().find(place.Home() + "/"), 0u);
    ExpectOneWindowOpensAll(place, Files(place, 3));
    if (madeTmp)
        rmdir(tmp.c_str());
}

TEST(SingleInstance, EachDisplayHasItsOwnViewer)
{
    TPlace place;
    const QString a = place.Tileset("a.tnx");
    const QString b = place.Tileset("b.tnx");
    const QString c = place.Tileset("c.tnx");
    auto one = StartFirst(place, {a}, ":71");
    auto two = StartFirst(place, {b}, ":72");
    EXPECT_EQ(one->NextOpen(), a);
    EXPECT_EQ(two->NextOpen(), b); // a window of its own: the first of its display
    EXPECT_EQ(SecondStart(place, {c}), 0); // on ":71"
    EXPECT_EQ(one->NextOpen(), c);
    EXPECT_EQ(two->Terminate(), 0);
    EXPECT_EQ(one->Terminate(), 0);
}

// In this process: a window listening as the running viewer does, its boxes closed as they
// come up, so that what runs inside them can be seen.
class HandOffWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        FMutex = FPlace.HoldMutex();
        FForm = std::make_unique<TForm58>(QStringList{});
        ASSERT_TRUE(FForm->ListenForHandOffs(QString::fromStdString(FPlace.Socket()), true));
        FForm->show();
    }

    TPlace FPlace;
    std::unique_ptr<TInstanceMutex> FMutex;
    std::unique_ptr<TForm58> FForm;
};

TEST_F(HandOffWindow, AHandOffDuringTheOpenDialogRunsInsideIt)
{
    const QString castle = FPlace.Tileset("castle.tnx");
    std::unique_ptr<TViewer> second;
    RunWatchingDialogs([&] { FForm->Open1->trigger(); }, {}, [&](QDialog* dialog) {
        if (!second)
            second = std::make_unique<TViewer>(FPlace, QStringList{castle});
        if (!second->Ended())
            return; // the dialog stays up until the hand-off is done
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(FForm->StatusPanel->text().startsWith("File: castle.tnx"));
        dialog->reject();
    });
    EXPECT_EQ(second->Finish(), 0);
}

TEST_F(HandOffWindow, SixThousandFailingHandOffsInARowNeverNestAndARealOneGetsThrough)
{
    const QString castle = FPlace.Tileset("castle.tnx");
    const std::string socket = FPlace.Socket();
    // Each record is acknowledged before the next is sent; its sender then goes away.
    std::atomic<int> acknowledged{0};
    auto flood = std::async(std::launch::async, [&] {
        const auto record = EncodeCopyData(MakeCopyData(u"/nowhere/missing.tnx"));
        for (int i = 0; i < 6000; ++i) {
            const int fd = IdleConnection(socket);
            if (fd < 0)
                continue;
            uint8_t reply = 0;
            pollfd readable{fd, POLLIN, 0};
            if (send(fd, record.data(), record.size(), MSG_NOSIGNAL) == ssize_t(record.size()) &&
                poll(&readable, 1, WaitMs) == 1 && recv(fd, &reply, 1, 0) == 1 && reply == ReplyAcknowledged)
                ++acknowledged;
            close(fd);
        }
    });
    // Every box is counted and closed as it comes up; never is more than one up at a time.
    size_t boxes = 0;
    size_t mostBoxes = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        size_t up = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            up += qobject_cast<QMessageBox*>(widget) && widget->isVisible();
        mostBoxes = std::max(mostBoxes, up);
        ++boxes;
        box->button(QMessageBox::Ok)->click();
    });
    watcher.start(2);
    EXPECT_TRUE(WaitUntil([&] { return flood.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 90000));
    TViewer second(FPlace, QStringList{castle});
    EXPECT_TRUE(WaitUntil([&] { return second.Ended(); }));
    EXPECT_EQ(acknowledged, 6000);
    EXPECT_EQ(mostBoxes, 1u);
    EXPECT_GE(boxes, 1u);
    std::cout << boxes << " of 6,000 failing hand-offs put up their box; the others' senders had gone\n";
    EXPECT_EQ(second.Finish(), 0);
    EXPECT_TRUE(FForm->StatusPanel->text().startsWith("File: castle.tnx"));
}

} // namespace
