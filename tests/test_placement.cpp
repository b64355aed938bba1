// The window's placement: restored from the user's settings when the window is created,
// stored when it is destroyed. Each test has a settings folder of its own.

#include "GuiSupport.h"
#include "TestSupport.h"

#include "app/TileSetVieverU.h"
#include "app/WindowFrame.h"

#include <QProcess>
#include <QScreen>
#include <QSettings>

#include <fstream>
#include <map>
#include <memory>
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

    const auto boxes = Close(form);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Contains(boxes[0].Text, "\"Width\"")) << boxes[0].Text.toStdString();
    EXPECT_EQ(boxes[0].Title, ViewerTitle);
    EXPECT_EQ(ReadAll(aside), before);
    EXPECT_EQ(ReadAll(FDir.File("Orlundsoft")), "x");
}

// A full disk at the end: reported, and the settings stay as they were, whole.
TEST_F(Placement, AFullDiskAtTheEndIsReportedAndKeepsTheSettings)
{
    // Another value, long enough that the file outgrows the limit below while the small
    // files written on the way do not.
    Store("Width=600\nHeight=450\nLeft=30\nTop=40\nState=0\nNote=" + std::string(400, 'n') + "\n");
    const std::string before = ReadAll(SettingsFile());
    auto form = Open();
    form->move(90, 100);
    std::vector<TSeenBox> boxes;
    {
        const TDiskFull full(300);
        boxes = Close(form);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Contains(boxes[0].Text, "\"Width\"")) << boxes[0].Text.toStdString();
    EXPECT_EQ(ReadAll(SettingsFile()), before);
}

// The program's end: closing the last window ends the event loop, then the window is
// destroyed and stores its placement; a box put up there runs a loop of its own and can
// still be read and closed.
TEST_F(Placement, TheBoxAtTheEndWorksAfterTheEventLoopHasEnded)
{
    Store(Values(StoredRect, 0));
    auto form = Open();
    MakeFolderUnwritable();
    bool loopEnded = false;
    const auto boxes = RunWatchingDialogs([&] {
        QTimer::singleShot(0, form.get(), [&] { form->Close1->trigger(); });
        QTimer safety;
        QObject::connect(&safety, &QTimer::timeout, qApp, &QCoreApplication::quit);
        safety.start(10000);
        QApplication::exec();
        loopEnded = !form->isVisible();
        form.reset();
    });
    EXPECT_TRUE(loopEnded);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Contains(boxes[0].Text, "\"Width\"")) << boxes[0].Text.toStdString();
}

// The real program, started as a user would on a machine without a display: its headless
// run opens the window, grabs it and ends through the normal end.
class Program : public Placement {
protected:
    struct TRun {
        int ExitCode = -1;
        QString Errors;
    };

    TRun Run()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(FDir.Path().string()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(FRuntime.Path().string()));
        process.setProcessEnvironment(environment);
        process.start(TNX_VIEWER_PROGRAM, {"--screenshot", QString::fromStdString(FRuntime.File("shot.png"))});
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "the program did not end";
            process.kill();
            process.waitForFinished();
        }
        TRun run;
        if (process.exitStatus() == QProcess::NormalExit)
            run.ExitCode = process.exitCode();
        run.Errors = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    TTempDir FRuntime; // created 0700, like the config folder
};

TEST_F(Program, StoresThePlacementItWasGivenAndEndsWithZero)
{
    TRun run = Run();
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    const TValues first = Stored();
    EXPECT_EQ(first.size(), 5u);
    EXPECT_GE(first.at("Width"), 495);
    EXPECT_EQ(first.at("State"), 0);

    Store(Values(StoredRect, 2));
    run = Run();
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_EQ(Stored(), Values(StoredRect, 2));
}

TEST_F(Program, AnUnwritableSettingsFolderIsReportedAndTheProgramEndsWithZero)
{
    std::ofstream(FDir.File("Orlundsoft")) << "x";
    const TRun run = Run();
    EXPECT_EQ(run.ExitCode, 0) << run.Errors.toStdString();
    EXPECT_TRUE(Contains(run.Errors, "\"Width\"")) << run.Errors.toStdString();
    EXPECT_EQ(ReadAll(FDir.File("Orlundsoft")), "x");
}

} // namespace
