// The single-instance rule and the hand-off, with real processes of the viewer on Qt's
// offscreen platform. The running viewer tells what it opens through its diagnostic log.

#include "QtWait.h"
#include "TestSupport.h"

#include "platform/CopyData.h"
#include "platform/LocalSocket.h"
#include "platform/TInstanceMutex.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>

#include <csignal>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int WaitMs = 15000;

// A private runtime folder, a settings folder and tileset files for one test.
class TPlace {
public:
    TPlace()
    {
        chmod(FDir.Path().c_str(), 0700);
        std::filesystem::create_directory(FDir.Path() / "run");
        chmod(FDir.File("run").c_str(), 0700);
        TilesetWriter::TTilesetContent content;
        content.Tiles = TilesetWriter::PatternTiles(20);
        content.Title = "Castle";
        FTileset = TilesetWriter::MakeTileset(content).Serialize();
    }

    std::string Run() const { return FDir.File("run"); }
    std::string Socket() const { return WindowSocketPath(Run(), "TForm58", "Tarnix TileSet Viewer"); }
    QString Tileset(const std::string& name) const { return QString::fromStdString(FDir.Write(name, FTileset)); }
    QString Path(const std::string& name) const { return QString::fromStdString(FDir.File(name)); }
    const TTempDir& Dir() const { return FDir; }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(Run()));
        env.insert("XDG_CONFIG_HOME", Path("config"));
        env.insert("QT_LOGGING_RULES", "tarnix.viewer.open.info=true");
        return env;
    }

private:
    TTempDir FDir;
    TilesetWriter::Bytes FTileset;
};

// One process of the viewer and the lines of its log.
class TViewer {
public:
    TViewer(const TPlace& place, const QStringList& arguments, const QString& folder = {})
    {
        FProcess.setProcessEnvironment(place.Environment());
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        if (!folder.isEmpty())
            FProcess.setWorkingDirectory(folder);
        FProcess.start(QStringLiteral(TNX_VIEWER_PROGRAM), arguments);
    }
    ~TViewer()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.kill();
            FProcess.waitForFinished(WaitMs);
        }
    }

    // The next log line that starts with prefix, skipping others; empty after WaitMs.
    QString Next(const QString& prefix, int waitMs = WaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (FProcess.canReadLine() || !FPending.isEmpty()) {
                if (FPending.isEmpty())
                    FPending << QString::fromUtf8(FProcess.readLine()).remove(QLatin1Char('\n'));
                const QString line = FPending.takeFirst();
                const QString tagged = QStringLiteral("tarnix.viewer.open: ") + prefix;
                if (line.startsWith(tagged))
                    return line.mid(tagged.size());
            }
            if (clock.elapsed() > waitMs || FProcess.state() == QProcess::NotRunning)
                return {};
            FProcess.waitForReadyRead(50);
        }
    }
    QString NextOpen(int waitMs = WaitMs) { return Next(QStringLiteral("open "), waitMs); }

    // The orderly end a session's logout asks for; the exit code.
    int Terminate()
    {
        FProcess.terminate();
        return Finish();
    }
    int Finish()
    {
        if (!FProcess.waitForFinished(WaitMs) || FProcess.exitStatus() != QProcess::NormalExit)
            return -1;
        return FProcess.exitCode();
    }
    qint64 Pid() const { return FProcess.processId(); }

private:
    QProcess FProcess;
    QStringList FPending;
};

// A first instance with its window listening.
std::unique_ptr<TViewer> StartFirst(const TPlace& place, const QStringList& arguments = {})
{
    auto viewer = std::make_unique<TViewer>(place, arguments);
    EXPECT_TRUE(WaitUntil([&] { return std::filesystem::exists(place.Socket()); }, WaitMs));
    return viewer;
}

int SecondStart(const TPlace& place, const QStringList& arguments, const QString& folder = {})
{
    return TViewer(place, arguments, folder).Finish();
}

TEST(SingleInstance, ASecondStartHandsItsFirstArgumentToTheRunningWindow)
{
    TPlace place;
    const QString castle = place.Tileset("castle.tnx");
    const QString keep = place.Tileset("keep.tnx");
    const QString sentinel = place.Tileset("sentinel.tnx");
    std::filesystem::create_directory(place.Dir().Path() / "folder");
    struct Row {
        const char* name;
        QStringList arguments;
        QString folder;   // the second start's current folder
        QString expected; // what the window opens; empty: nothing is sent
    };
    const Row rows[] = {
        {"a full path", {castle}, {}, castle},
        {"no argument", {}, {}, {}},
        {"a folder", {place.Path("folder")}, {}, {}},
        {"a missing file", {place.Path("missing.tnx")}, {}, {}},
        {"several arguments", {keep, castle}, {}, keep},
        {"a relative path", {"keep.tnx"}, QString::fromStdString(place.Dir().Path().string()), keep},
        {"a toolkit option first", {"-style", "fusion", castle}, {}, castle},
    };
    auto first = StartFirst(place);
    for (const Row& row : rows) {
        EXPECT_EQ(SecondStart(place, row.arguments, row.folder), 0) << row.name;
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

TEST(SingleInstance, TheReceiverTrimsWhatItGets)
{
    struct Row {
        const char* name;
        std::u16string text;
        uint32_t extraBytes; // cbData beyond the text's own bytes, zero-filled
        QString expected;
    };
    const Row rows[] = {
        {"longer extension", u"C:\\t\\a.tnxbak", 0, "C:\\t\\a.tnx"},
        {"short extension", u"C:\\t\\a.b", 0, "C:\\t\\a.b"},
        {"dot in a folder", u"C:\\my.dir\\castle", 0, "C:\\my.dir"},
        {"no dot", u"C:\\t\\castle", 0, ""},
        {"dot last", u"C:\\t\\castle.", 0, ""},
        {"empty block", u"", 0, ""},
        {"zero unit inside", std::u16string(u"C:\\a.tnx\0x.tnx", 14), 0, "C:\\a.tnx"},
        {"terminating zero sent", u"C:\\b.tnx", 2, "C:\\b.tnx"},
    };
    for (const Row& row : rows) {
        TPlace place;
        auto first = StartFirst(place);
        TCopyDataStruct record = MakeCopyData(row.text);
        record.cbData += row.extraBytes;
        record.lpData.resize(record.cbData, 0);
        // Every row names no file, so the window shows its message box and replies only when
        // the box is gone; the orderly end closes it.
        auto sending = std::async(std::launch::async,
                                  [&] { return SendAndWaitForReply(place.Socket(), EncodeCopyData(record)); });
        EXPECT_EQ(first->NextOpen(), row.expected) << row.name;
        EXPECT_EQ(first->Next("message "), "Error with reading the File") << row.name;
        EXPECT_EQ(first->Terminate(), 0) << row.name;
        EXPECT_NE(sending.get(), TSendOutcome::NoListener) << row.name;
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
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(place.Socket()); }, WaitMs));
    EXPECT_EQ(SecondStart(place, {castle}), 0); // returns once the nested open is done
    EXPECT_EQ(first.NextOpen(), castle);
    EXPECT_TRUE(first.Next("shown ").startsWith("File: castle.tnx"));
    EXPECT_EQ(first.Terminate(), 0);
}

TEST(SingleInstance, AStartBeforeTheWindowExistsDeliversNothing)
{
    TPlace place;
    // The mutex is owned, as by a first instance still starting, but nothing listens yet.
    TInstanceMutex::TOutcome outcome;
    auto mutex = TInstanceMutex::Create(place.Run(), "TarnixTileSetViewver", outcome);
    ASSERT_EQ(outcome, TInstanceMutex::TOutcome::Created);
    TViewer second(place, {place.Tileset("castle.tnx")});
    EXPECT_EQ(second.Finish(), 0);
    EXPECT_TRUE(second.NextOpen(0).isEmpty());
    EXPECT_FALSE(std::filesystem::exists(place.Socket()));
}

TEST(SingleInstance, AStartAfterAKilledViewerBecomesTheFirstInstance)
{
    TPlace place;
    const QString castle = place.Tileset("castle.tnx");
    const QString keep = place.Tileset("keep.tnx");
    {
        auto crashed = StartFirst(place);
        ::kill(static_cast<pid_t>(crashed->Pid()), SIGKILL);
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
    EXPECT_EQ(SendAndWaitForReply(place.Socket(), EncodeCopyData(oversized)), TSendOutcome::Broken);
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

} // namespace
