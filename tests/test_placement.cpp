// The window's placement: restored from the user's settings when the window is created,
// stored when it is destroyed. Each test has a settings folder of its own.

#include "GuiSupport.h"
#include "QtWait.h"
#include "TestSupport.h"

#include "app/TileSetVieverU.h"
#include "app/WindowFrame.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <unistd.h>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

namespace {


using TValues = std::map<std::string, int32_t>;

// The five values for an outer rectangle and a state, as stored.
TValues Values(QRect outer, int32_t state)
{
    return {{"Width", outer.width()}, {"Height", outer.height()}, {"Left", outer.left()}, {"Top", outer.top()},
            {"State", state}};
}

const QRect StoredRect(30, 40, 600, 450);

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Contains(const QString& text, const char* part)
{
    return text.contains(QString::fromUtf8(part));
}

class Placement : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitialFormWidth = 0;
        FPreviousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(FDir.Path().string()));
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", FPreviousConfig);
        InitialFormWidth = 0;
    }

    std::string SettingsFile() const { return FDir.File("Orlundsoft/TarnixTileSetViewer.conf"); }

    void Store(const std::string& lines) const
    {
        std::filesystem::create_directories(FDir.Path() / "Orlundsoft");
        std::ofstream(SettingsFile()) << "[General]\n" << lines;
    }
    void Store(const TValues& values) const
    {
        std::string lines;
        for (const auto& [name, value] : values)
            lines += name + "=" + std::to_string(value) + "\n";
        Store(lines);
    }
    TValues Stored() const
    {
        QSettings settings(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
        TValues values;
        for (const QString& name : settings.childKeys())
            values[name.toStdString()] = settings.value(name).toInt();
        return values;
    }

    // Makes the settings folder one that cannot be written: a plain file takes its place
    // (the tests run as root, so permission bits would not stop a write). The settings file
    // is kept aside, at the path returned.
    std::string MakeFolderUnwritable() const
    {
        std::filesystem::rename(FDir.Path() / "Orlundsoft", FDir.Path() / "aside");
        std::ofstream(FDir.File("Orlundsoft")) << "x";
        return FDir.File("aside/TarnixTileSetViewer.conf");
    }

    // A window as the program creates it, then shown, with the box of an error at the start
    // read and closed.
    std::unique_ptr<TForm58> Open(std::vector<TSeenBox>* boxes = nullptr, bool* visibleWhenCreated = nullptr)
    {
        std::unique_ptr<TForm58> form;
        const auto seen = RunWatchingDialogs([&] {
            form = std::make_unique<TForm58>(QStringList{});
            if (visibleWhenCreated)
                *visibleWhenCreated = form->isVisible();
            form->show();
            QCoreApplication::processEvents();
        });
        if (boxes)
            *boxes = seen;
        else
            EXPECT_TRUE(seen.empty()) << seen.front().Text.toStdString();
        return form;
    }

    // Closes and destroys the window as the program's end does; the boxes it put up.
    static std::vector<TSeenBox> Close(std::unique_ptr<TForm58>& form)
    {
        return RunWatchingDialogs([&] {
            form->close();
            form.reset();
        });
    }

    // Closes form as Close does, and gives what was said on standard error meanwhile.
    static std::string CloseSaying(std::unique_ptr<TForm58>& form, std::vector<TSeenBox>& boxes)
    {
        // A pipe rather than a file: a test may have limited the size of the files it writes.
        std::fflush(stderr);
        int pipe[2];
        if (::pipe(pipe) != 0)
            return {};
        const int saved = ::dup(2);
        ::dup2(pipe[1], 2);
        ::close(pipe[1]);
        boxes = Close(form);
        std::fflush(stderr);
        ::dup2(saved, 2); // the last writer gone: what is left reads to its end
        ::close(saved);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        ::close(pipe[0]);
        return text;
    }

    static void ExpectCentred(const TForm58& form)
    {
        EXPECT_EQ(form.Image1->x(), form.Frame321->width() / 2 - form.Image1->width() / 2);
    }

    // With no stored placement in force, a resize of the height alone centres Image1 again.
    static void ExpectEveryResizeCentres(TForm58& form)
    {
        EXPECT_EQ(InitialFormWidth, 0);
        form.Image1->move(5, 0);
        form.SetClientSize(form.ClientWidth(), form.ClientHeight() - 10);
        ExpectCentred(form);
    }

    TTempDir FDir;
    QByteArray FPreviousConfig;
};

TEST_F(Placement, WithoutSettingsTheWindowOpensAsDesignedAndStoresAllFiveAtTheEnd)
{
    auto form = Open();
    EXPECT_EQ(form->ClientWidth(), 495);
    EXPECT_EQ(form->ClientHeight(), 495);
    EXPECT_EQ(form->windowState(), Qt::WindowNoState);
    EXPECT_FALSE(std::filesystem::exists(SettingsFile())); // nothing is written at the start
    ExpectEveryResizeCentres(*form);

    const QRect outer = OuterRect(*form);
    EXPECT_GT(outer.width(), form->ClientWidth()); // the frame counts
    EXPECT_TRUE(Close(form).empty());
    EXPECT_EQ(Stored(), Values(outer, 0));
}

// Closing the window after moving and sizing it stores the new rectangle; the next start
// opens it there, exactly, frame included.
TEST_F(Placement, SizeAndPositionComeBackAsTheyWereLeft)
{
    Store(Values(StoredRect, 0));
    auto form = Open();
    EXPECT_EQ(OuterRect(*form), StoredRect);
    EXPECT_EQ(InitialFormWidth, 600);
    ExpectCentred(*form);
    EXPECT_EQ(form->Frame321->width(), form->ClientWidth());

    form->move(70, 80);
    form->SetClientSize(520, 400);
    const QRect moved = OuterRect(*form);
    EXPECT_TRUE(Close(form).empty());
    EXPECT_EQ(Stored(), Values(moved, 0));

    for (int start = 0; start < 2; ++start) { // and again: nothing drifts
        form = Open();
        EXPECT_EQ(OuterRect(*form), moved);
        EXPECT_EQ(form->ClientWidth(), 520);
        EXPECT_EQ(form->ClientHeight(), 400);
        EXPECT_TRUE(Close(form).empty());
        EXPECT_EQ(Stored(), Values(moved, 0));
    }
}

TEST_F(Placement, TheStateAtTheEndIsStoredWithTheNormalRectangle)
{
    struct Case {
        const char* name;
        Qt::WindowStates state;
        int32_t stored;
    };
    const Case cases[] = {
        {"normal", Qt::WindowNoState, 0},
        {"maximised", Qt::WindowMaximized, 2},
        {"minimised", Qt::WindowMinimized, 1},
        {"minimised from maximised", Qt::WindowMaximized | Qt::WindowMinimized, 1},
    };
    for (const Case& c : cases) {
        Store(Values(StoredRect, 0));
        auto form = Open();
        form->setWindowState(c.state);
        QCoreApplication::processEvents();
        ASSERT_EQ(form->windowState(), c.state) << c.name;
        EXPECT_TRUE(Close(form).empty());
        EXPECT_EQ(Stored(), Values(StoredRect, c.stored)) << c.name;
    }
}

// A maximised window opens maximised and comes back to the stored rectangle when restored;
// a minimised one is shown at once and minimised. Any other stored state opens it normal.
TEST_F(Placement, TheStoredStateIsApplied)
{
    struct Case {
        int32_t stored;
        Qt::WindowStates state;
    };
    const Case cases[] = {
        {0, Qt::WindowNoState}, {1, Qt::WindowMinimized}, {2, Qt::WindowMaximized},
        {3, Qt::WindowNoState}, {-1, Qt::WindowNoState},
    };
    for (const Case& c : cases) {
        Store(Values(StoredRect, c.stored));
        bool visibleWhenCreated = false;
        auto form = Open(nullptr, &visibleWhenCreated);
        EXPECT_EQ(form->windowState(), c.state) << c.stored;
        EXPECT_EQ(visibleWhenCreated, c.stored == 1) << c.stored;
        EXPECT_EQ(InitialFormWidth, 600) << c.stored;
        form->showNormal();
        QCoreApplication::processEvents();
        EXPECT_EQ(OuterRect(*form), StoredRect) << c.stored;
        ExpectCentred(*form);
        EXPECT_TRUE(Close(form).empty());
    }
}

TEST_F(Placement, MissingValuesKeepTheWindowsOwn)
{
    Store("Width=640\nHeight=480\n");
    auto form = Open();
    EXPECT_EQ(OuterRect(*form), QRect(0, 0, 640, 480));
    EXPECT_EQ(form->windowState(), Qt::WindowNoState);
    EXPECT_EQ(InitialFormWidth, 640);

    std::filesystem::remove(SettingsFile());
    form = Open();
    const QSize designed = OuterRect(*form).size();

    Store("Left=30\nTop=40\n");
    form = Open();
    EXPECT_EQ(OuterRect(*form), QRect(QPoint(30, 40), designed));

    // Closed maximised before ever being restored: the designed size still counts its frame.
    Store("Left=30\nTop=40\nState=2\n");
    form = Open();
    EXPECT_TRUE(form->isMaximized());
    EXPECT_TRUE(Close(form).empty());
    EXPECT_EQ(Stored(), Values(QRect(QPoint(30, 40), designed), 2));
}

// A size edited far past the desktop (or left from a larger screen) is fitted to it.
TEST_F(Placement, ASizeBeyondTheDesktopIsFittedToIt)
{
    Store("Width=100000\nHeight=2147483647\n");
    auto form = Open();
    const QSize desktop = form->screen()->availableVirtualSize();
    EXPECT_LE(OuterRect(*form).width(), desktop.width());
    EXPECT_LE(OuterRect(*form).height(), desktop.height());
    EXPECT_EQ(InitialFormWidth, OuterRect(*form).width());
}

// A value that is no 32-bit integer: its error is reported once the window is shown, the
// values before it stay applied, and no placement is in force for the resizes.
TEST_F(Placement, AValueThatIsNoIntegerIsReportedAndTheWindowStillOpens)
{
    struct Case {
        std::string lines;
        const char* name;
        QRect outer; // empty: as designed
    };
    const Case cases[] = {
        {"Width=wide\nHeight=450\nLeft=30\nTop=40\nState=2\n", "\"Width\"", {}},
        {"Width=600\nHeight=450\nLeft=30\nTop=40\nState=99999999999\n", "\"State\"", StoredRect},
    };
    for (const Case& c : cases) {
        Store(c.lines);
        std::vector<TSeenBox> boxes;
        bool windowUpWithTheBox = false;
        std::unique_ptr<TForm58> form;
        boxes = RunWatchingDialogs(
            [&] {
                form = std::make_unique<TForm58>(QStringList{});
                form->show();
                QCoreApplication::processEvents();
            },
            [&](QMessageBox*) { windowUpWithTheBox = form && form->isVisible(); });
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_TRUE(Contains(boxes[0].Text, c.name)) << boxes[0].Text.toStdString();
        EXPECT_EQ(boxes[0].Title, ViewerTitle);
        EXPECT_EQ(boxes[0].Buttons, QMessageBox::Ok);
        EXPECT_TRUE(windowUpWithTheBox);
        EXPECT_EQ(form->windowState(), Qt::WindowNoState);
        if (c.outer.isEmpty()) {
            EXPECT_EQ(form->ClientWidth(), 495);
            EXPECT_EQ(form->ClientHeight(), 495);
        } else {
            EXPECT_EQ(OuterRect(*form), c.outer);
        }
        ExpectEveryResizeCentres(*form);
        EXPECT_TRUE(Close(form).empty());
    }
}

TEST_F(Placement, AnUnwritableSettingsFolderIsReportedAtTheEnd)
{
    Store(Values(StoredRect, 0));
    const std::string before = ReadAll(SettingsFile());
    auto form = Open();
    form->move(70, 80);
    const std::string aside = MakeFolderUnwritable();

    // Said once on standard error, naming the file: no box may hold up the end (a logout).
    std::vector<TSeenBox> boxes;
    const std::string said = CloseSaying(form, boxes);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(said.find("TarnixTileSetViewer.conf"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_EQ(ReadAll(aside), before);
    EXPECT_EQ(ReadAll(FDir.File("Orlundsoft")), "x");
}

// A full disk at the end: reported, and the settings stay as they were, whole.
TEST_F(Placement, AFullDiskAtTheEndIsReportedAndKeepsTheSettings)
{
    Store(Values(StoredRect, 0));
    const std::string before = ReadAll(SettingsFile());
    auto form = Open();
    form->move(90, 100);
    std::vector<TSeenBox> boxes;
    std::string said;
    {
        const TDiskFull full(8); // not even the first value fits

        said = CloseSaying(form, boxes);
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(said.find("could not be stored"), std::string::npos) << said;
    EXPECT_EQ(ReadAll(SettingsFile()), before);
}

// A rectangle with too little of its top on the screen (from a screen that is gone, or edited
// by hand) comes back wholly on it; a size below the minimum grows to it. The end stores the
// rectangle as the window had it.
TEST_F(Placement, ARectangleOffTheScreenComesBackOnIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area, QRect(0, 0, 800, 800)) << "the offscreen platform's one screen";
    // Where the pull-back and the minimum fall is the rule's own table; here one case of each
    // thing the window does with its answer: leave, move, grow, narrow.
    const std::pair<QRect, QRect> cases[] = {
        {{30, 40, 600, 450}, {30, 40, 600, 450}},          // on screen: as stored
        {{3000, 40, 600, 450}, {200, 40, 600, 450}},       // right of the screen
        {{100, 100, 0, 0}, {100, 100, 200, 150}},          // no size: the minimum
        {{700, 500, 0, 0}, {700, 500, 200, 150}},          // grown, and still reachable
        {{100, 100, 100000, 300}, {100, 100, 800, 300}},   // wider than the screen: narrowed
        {{-100000, 100, 100000, 300}, {0, 100, 800, 300}}, // and pulled when out of reach
    };
    for (const auto& [stored, expected] : cases) {
        Store(Values(stored, 0));
        auto form = Open();
        const std::string shown = std::to_string(stored.left()) + "," + std::to_string(stored.top()) + " " +
                                  std::to_string(stored.width()) + "x" + std::to_string(stored.height());
        EXPECT_EQ(OuterRect(*form), expected) << shown;
        ExpectCentred(*form);
        EXPECT_TRUE(Close(form).empty());
        EXPECT_EQ(Stored(), Values(expected, 0)) << shown;
    }
}

// Whatever the file held besides the five values, or instead of them, the end writes a whole
// new file of the five, and of the viewer's list of recent files as far as it reads.
TEST_F(Placement, AnyOldFileIsReplacedByTheFiveValuesAtTheEnd)
{
    std::string binary(300, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 37);
    struct Case {
        const char* name;
        std::string lines;
        bool applied;       // whether the stored rectangle still opens the window
        QString recent;     // the first recent file kept, if any
    };
    const std::string values = "Width=600\nHeight=450\nLeft=30\nTop=40\nState=0\n";
    const Case cases[] = {
        {"a stray line", "=1\n" + values, true, ""},
        {"other groups and values", values + "Note=x\n[Other]\nKept=yes\n", true, ""},
        {"binary junk", binary, false, ""},
        {"junk after the values", values + binary, true, ""},
        {"recent files and a stray line", "=1\n" + values + "[RecentFiles]\n1=/sets/a.tnx\n2=\n", true, "/sets/a.tnx"},
    };
    for (const Case& c : cases) {
        Store(c.lines);
        std::vector<TSeenBox> boxes;
        auto form = Open(&boxes);
        EXPECT_TRUE(boxes.empty()) << c.name << ": " << (boxes.empty() ? "" : boxes[0].Text.toStdString());
        if (c.applied) {
            EXPECT_EQ(OuterRect(*form), StoredRect) << c.name;
        }
        form->move(70, 80);
        const QRect moved = OuterRect(*form);
        EXPECT_TRUE(Close(form).empty()) << c.name;
        EXPECT_EQ(Stored(), Values(moved, 0)) << c.name;
        const QSettings written(QString::fromStdString(SettingsFile()), QSettings::IniFormat);
        // The five, the recent files, and the view's own preferences, which the end stores too.
        const QStringList kept = written.allKeys().filter(QRegularExpression("^(?!View/)"));
        EXPECT_EQ(kept.size(), c.recent.isEmpty() ? 5 : 6) << c.name << ": " << kept.join(' ').toStdString();
        EXPECT_EQ(written.value("RecentFiles/1").toString(), c.recent) << c.name;
    }
}

// A settings file of more than 64 KiB is not parsed: told once, treated as missing, replaced.
TEST_F(Placement, AnOversizedFileIsToldOnceAndReplaced)
{
    Store("Width=600\nHeight=450\nLeft=30\nTop=40\nState=2\nNote=" + std::string(70 * 1024, 'n') + "\n");
    std::vector<TSeenBox> boxes;
    auto form = Open(&boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Contains(boxes[0].Text, "TarnixTileSetViewer.conf")) << boxes[0].Text.toStdString();
    EXPECT_TRUE(Contains(boxes[0].Text, "not read")) << boxes[0].Text.toStdString();
    EXPECT_EQ(form->ClientWidth(), 495); // as on a first start
    EXPECT_EQ(form->ClientHeight(), 495);
    EXPECT_EQ(form->windowState(), Qt::WindowNoState);
    ExpectEveryResizeCentres(*form);
    const QRect outer = OuterRect(*form);
    EXPECT_TRUE(Close(form).empty());
    EXPECT_EQ(Stored(), Values(outer, 0));
    EXPECT_LT(std::filesystem::file_size(SettingsFile()), 200u);

    form = Open(); // no box this time
    EXPECT_EQ(OuterRect(*form), outer);
}

// The real program, started as a user would on a machine without a display.
class Program : public Placement {
protected:
    struct TRun {
        int ExitCode = -1;
        QString Out;
        QString Errors;
    };

    // environment: changes to the test's own; a value of "-" removes the variable.
    TRun Run(const QStringList& arguments, const std::map<QString, QString>& environment = {})
    {
        QProcess process;
        process.setProcessEnvironment(Environment(environment));
        process.start(TNX_VIEWER_PROGRAM, arguments);
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "the program did not end";
            process.kill();
            process.waitForFinished();
        }
        TRun run;
        if (process.exitStatus() == QProcess::NormalExit)
            run.ExitCode = process.exitCode();
        run.Out = QString::fromUtf8(process.readAllStandardOutput());
        run.Errors = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    QProcessEnvironment Environment(const std::map<QString, QString>& environment = {}) const
    {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert("QT_QPA_PLATFORM", "offscreen");
        variables.insert("XDG_CONFIG_HOME", QString::fromStdString(FDir.Path().string()));
        variables.insert("XDG_RUNTIME_DIR", QString::fromStdString(FRuntime.Path().string()));
        for (const auto& [name, value] : environment) {
            if (value == "-")
                variables.remove(name);
            else
                variables.insert(name, value);
        }
        return variables;
    }

    QString Shot() const { return QString::fromStdString(FRuntime.File("shot.png")); }

    TTempDir FRuntime; // created 0700, like the config folder
};

// A screenshot run neither reads nor writes the settings, whatever they hold, and prints
// nothing when all went well.
TEST_F(Program, AScreenshotRunLeavesTheSettingsAlone)
{
    struct Case {
        const char* name;
        std::optional<std::string> lines; // none: no settings file
        bool unwritable;
    };
    const Case cases[] = {
        {"no settings", std::nullopt, false},
        {"stored placement", "Width=300\nHeight=250\nLeft=30\nTop=40\nState=2\n", false},
        {"a value that is no integer", "Width=wide\n", false},
        {"an unwritable folder", std::nullopt, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(FDir.Path() / "Orlundsoft");
        if (c.lines)
            Store(*c.lines);
        if (c.unwritable)
            std::ofstream(FDir.File("Orlundsoft")) << "x";
        const std::string before = ReadAll(c.unwritable ? FDir.File("Orlundsoft") : SettingsFile());
        const TRun run = Run({"--screenshot", Shot()});
        EXPECT_EQ(run.ExitCode, 0) << c.name;
        EXPECT_EQ(run.Errors, "") << c.name;
        EXPECT_EQ(run.Out, "") << c.name;
        EXPECT_EQ(ReadAll(c.unwritable ? FDir.File("Orlundsoft") : SettingsFile()), before) << c.name;
        EXPECT_EQ(std::filesystem::exists(SettingsFile()), c.lines.has_value()) << c.name;
        // The window as on a first start, never the stored size.
        EXPECT_EQ(QImage(Shot()).width(), 495) << c.name;
        std::filesystem::remove(Shot().toStdString());
    }
}

// Without a display (and no platform named) the run renders offscreen by itself; it prints
// nothing, not even the toolkit's notices about the headless platform.
TEST_F(Program, AScreenshotRunNeedsNoDisplay)
{
    const TRun run = Run({"--screenshot", Shot()},
                         {{"QT_QPA_PLATFORM", "-"}, {"DISPLAY", "-"}, {"WAYLAND_DISPLAY", "-"}, {"XDG_RUNTIME_DIR", "-"}});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Errors, "");
    EXPECT_EQ(QImage(Shot()).width(), 495);
}

// TNX_QUIT_AFTER_FIRST_FRAME=1 (make bench's measure of a start): the viewer opens its file,
// shows it, then prints the monotonic time of that first frame and ends the orderly way.
// Any other value leaves a run as it was.
TEST_F(Program, TheFirstFrameSignalComesAfterTheFileIsShownAndEndsTheRun)
{
    const std::string file = FRuntime.File("first.tnx");
    TilesetWriter::WriteFile(file, TilesetWriter::MakeTileset(CastleContent(40)).Serialize());
    timespec before{};
    clock_gettime(CLOCK_MONOTONIC, &before);
    // The open's log says when the sheet was shown, on the same clock in milliseconds.
    TRun run = Run({"--", QString::fromStdString(file)},
                   {{"TNX_QUIT_AFTER_FIRST_FRAME", "1"},
                    {"QT_LOGGING_RULES", "tarnix.viewer.open.info=true"},
                    {"QT_MESSAGE_PATTERN", "%{time boot} %{message}"}});
    timespec after{};
    clock_gettime(CLOCK_MONOTONIC, &after);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const QRegularExpressionMatch frame = QRegularExpression("^first-frame (\\d+\\.\\d{9})\n$").match(run.Out);
    ASSERT_TRUE(frame.hasMatch()) << run.Out.toStdString();
    const double shownAt = frame.captured(1).toDouble();
    EXPECT_GT(shownAt, double(before.tv_sec) + double(before.tv_nsec) * 1e-9);
    EXPECT_LT(shownAt, double(after.tv_sec) + double(after.tv_nsec) * 1e-9);
    const QRegularExpressionMatch shown =
        QRegularExpression("^ *(\\d+\\.\\d+) shown File: first\\.tnx", QRegularExpression::MultilineOption)
            .match(run.Errors);
    ASSERT_TRUE(shown.hasMatch()) << run.Errors.toStdString();
    EXPECT_LE(shown.captured(1).toDouble(), shownAt);
    // The end was the orderly one: the window stored its placement.
    EXPECT_EQ(Stored().size(), 5u);

    for (const char* value : {"0", "yes", ""}) {
        run = Run({"--screenshot", Shot(), "--", QString::fromStdString(file)}, {{"TNX_QUIT_AFTER_FIRST_FRAME", value}});
        EXPECT_EQ(run.ExitCode, 0) << value;
        EXPECT_EQ(run.Out, "") << value;
        EXPECT_EQ(QImage(Shot()).width(), 495) << value;
    }
}

// The file named at start enters the recent list on the disk once the window is on screen,
// not only at the end: a viewer killed then still leaves it there.
TEST_F(Program, TheFileNamedAtStartIsStoredAsRecentWithoutWaitingForTheEnd)
{
    const std::string file = FRuntime.File("start.tnx");
    TilesetWriter::WriteFile(file, TilesetWriter::MakeTileset(CastleContent(40)).Serialize());
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.start(TNX_VIEWER_PROGRAM, {"--", QString::fromStdString(file)});
    const bool written = WaitUntil([&] { return ReadAll(SettingsFile()).find("[RecentFiles]") != std::string::npos; }, 30000);
    process.kill();
    process.waitForFinished();
    ASSERT_TRUE(written);
    EXPECT_EQ(QSettings(QString::fromStdString(SettingsFile()), QSettings::IniFormat).value("RecentFiles/1").toString(),
              QString::fromStdString(file));
}

// The PNG is written as the exporter writes its sheets: a link at the path is replaced, the
// file it points to stays; a path that cannot be written leaves nothing and says why.
TEST_F(Program, TheScreenshotIsWrittenWholeOrNotAtAll)
{
    const std::string target = FRuntime.File("precious.txt");
    std::ofstream(target) << "keep";
    std::filesystem::create_symlink(target, Shot().toStdString());
    TRun run = Run({"--screenshot", Shot()});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_EQ(ReadAll(target), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(Shot().toStdString()));
    EXPECT_EQ(QImage(Shot()).width(), 495);

    run = Run({"--screenshot", QString::fromStdString(FRuntime.File("no/such/folder/shot.png"))});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(Contains(run.Errors, "Cannot write ")) << run.Errors.toStdString();
}

// A first start on a small or scaled screen fits the window on it: at a scale of 2 the
// offscreen screen of 800 × 800 pixels holds 400 × 400 of the window's, where the window as
// designed takes 495 × 495 and its menu.
TEST_F(Program, AFirstStartFitsTheWindowOnASmallScreen)
{
    const TRun run = Run({"--screenshot", Shot()}, {{"QT_SCALE_FACTOR", "2"}});
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const QImage shot(Shot());
    EXPECT_LE(shot.width(), 800);
    EXPECT_LE(shot.height(), 800);
    EXPECT_GE(shot.width(), 780);
}

// --help and --version print and end at once: no window, no display needed, no settings.
TEST_F(Program, HelpAndVersionPrintAndEnd)
{
    const std::pair<const char*, const char*> cases[] = {{"--help", "Usage: TileSetViewer"},
                                                         {"--version", "TileSetViewer 1."}};
    for (const auto& [option, start] : cases) {
        const TRun run = Run({option}, {{"QT_QPA_PLATFORM", "-"}, {"DISPLAY", "-"}, {"WAYLAND_DISPLAY", "-"}});
        EXPECT_EQ(run.ExitCode, 0) << option;
        EXPECT_TRUE(run.Out.startsWith(start)) << run.Out.toStdString();
        EXPECT_EQ(run.Errors, "") << option;
        EXPECT_FALSE(std::filesystem::exists(FDir.Path() / "Orlundsoft")) << option;
    }
}

} // namespace
