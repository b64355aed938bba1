// Memory running out under every action of the window: each action runs in a child process
// of its own (a death test that re-runs this program) whose address space is limited
// (RLIMIT_AS) to a little more than it holds once the large set is on show. What must come
// out: the child lives on, a box or the notice says that memory ran out, nothing calls the
// set damaged, and the sheet on show stays.

#include "GuiSupport.h"
#include "QtWait.h"
#include "TestSupport.h"

#include "app/PalettePanel.h"
#include "app/SheetViewer.h"
#include "app/StartPane.h"
#include "app/TileSetVieverU.h"
#include "app/ViewerActions.h"
#include "app/ViewerApplication.h"
#include "tileset/HackTileset.h"

#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <cstdio>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The large set: 16,384 tiles, a sheet of 67 MB, its index section 4 MB.
constexpr int LargeTiles = 16384;
constexpr int SmallTiles = 30;
constexpr size_t MiB = 1024 * 1024;

// The address space the process holds now.
size_t AddressSpace()
{
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

void LimitAddressSpace(size_t headroom)
{
    const rlimit limit{AddressSpace() + headroom, RLIM_INFINITY};
    ::setrlimit(RLIMIT_AS, &limit);
}

std::string Write(const TTempDir& dir, const std::string& name, int tiles)
{
    TilesetWriter::TTilesetContent c = TilesetWriter::PatternContent(tiles);
    c.Title = "Castle";
    return dir.Write(name, TilesetWriter::MakeTileset(c).Serialize());
}

struct TWorld {
    TTempDir Dir;
    std::string Large = Write(Dir, "large.tnx", LargeTiles);
    std::string Small = Write(Dir, "small.tnx", SmallTiles);
    std::unique_ptr<TForm58> Form;
    std::function<void(QDialog*)> OnDialog; // what is done with a dialog the action puts up
};

// What one action does: given the world with the window up, it arms the limit (arm) at the
// moment the action's large allocations are about to be made, and runs the action.
struct TCase {
    const char* Name;
    std::string OnShowBefore; // "large", "small" or "" (nothing: the start pane)
    size_t Headroom;
    // Whether the action must run out within the headroom; one that need not may instead
    // simply work (done tells whether it did).
    bool MustRunOut;
    std::function<bool(TWorld&)> Done;
    std::function<void(TWorld&, const std::function<void()>& arm)> Act;
};

QString StatusOf(const char* file, int tiles)
{
    return QStringLiteral("File: %1   //   Name: Castle   //   Version: 1.24   //   Tilecount: %2").arg(file).arg(tiles);
}

// A dialog handler that chooses path in a save dialog, arms the limit and accepts.
std::function<void(QDialog*)> SaveAs(const std::string& path, const std::function<void()>& arm)
{
    return [path, arm](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        files->selectFile(QString::fromStdString(path));
        arm();
        dialog->accept();
    };
}

// The child: runs the case and prints what came of it; "VERDICT sound" when every promise held.
[[noreturn]] void RunChild(const TCase& c)
{
    TWorld world;
    if (c.OnShowBefore.empty()) {
        // A start with the large set among the recent files: the start pane lists it.
        const QString location = TRegistry::KeyLocation(QString::fromUtf8(SettingsKey));
        QDir().mkpath(QFileInfo(location).absolutePath());
        QSettings settings(location, QSettings::IniFormat);
        settings.setValue("RecentFiles/1", QString::fromStdString(world.Large));
    }
    world.Form = std::make_unique<TForm58>(QStringList{});
    world.Form->show();
    QCoreApplication::processEvents();
    const char* shownFile = "";
    int shownTiles = 0;
    if (!c.OnShowBefore.empty()) {
        const bool large = c.OnShowBefore == "large";
        world.Form->OpenLevel(QString::fromStdString(large ? world.Large : world.Small));
        shownFile = large ? "large.tnx" : "small.tnx";
        shownTiles = large ? LargeTiles : SmallTiles;
    }
    // Painted once before the limit, as a window in use has been: Qt draws large areas on
    // threads of its own, which it keeps for a while and cannot make while memory is short.
    world.Form->repaint();
    QCoreApplication::processEvents();
    const QString statusBefore = world.Form->StatusPanel->text();
    const auto arm = [&c] { LimitAddressSpace(c.Headroom); };
    std::vector<TSeenBox> boxes = RunWatchingDialogs([&] { c.Act(world, arm); }, {}, [&](QDialog* dialog) {
        if (world.OnDialog)
            world.OnDialog(dialog);
        else
            dialog->reject();
    });
    // What the event loop tells afterwards (a notice queued by a handler that failed).
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const QString notice = world.Form->Actions->NoticeText();
    QStringList said;
    for (const TSeenBox& box : boxes)
        said << box.Text;
    said << notice;
    const QString everything = said.join(QLatin1Char('\n'));
    std::fprintf(stderr, "boxes and notice:\n%s\nstatus: %s\n", qPrintable(everything),
                 qPrintable(world.Form->StatusPanel->text()));
    const bool toldMemory = everything.contains(QStringLiteral("memory"), Qt::CaseInsensitive);
    const bool toldDamage = everything.contains(QStringLiteral("damaged"), Qt::CaseInsensitive);
    const bool sheetStays = world.Form->StatusPanel->text() == statusBefore &&
                            (shownTiles == 0 || statusBefore == StatusOf(shownFile, shownTiles / 10 * 10));
    const bool done = !c.MustRunOut && c.Done(world);
    std::fprintf(stderr, "told memory %d, told damage %d, sheet stays %d\n", toldMemory, toldDamage, sheetStays);
    if ((toldMemory || done) && !toldDamage && sheetStays)
        std::fprintf(stderr, "VERDICT sound\n");
    std::fflush(stderr);
    std::_Exit(0);
}

const TCase Cases[] = {
    {"Open", "small", 8 * MiB, true, {},
     [](TWorld& w, const auto& arm) {
         arm();
         w.Form->OpenLevel(QString::fromStdString(w.Large));
     }},
    // The new sheet fits, the image section inflated after it does not.
    {"Reload", "large", 72 * MiB, true, {},
     [](TWorld& w, const auto& arm) {
         arm();
         w.Form->Actions->Reload1->trigger();
     }},
    // The whole sheet copied, then pasted as a picture and as a PNG.
    {"CopyAndPaste", "large", 8 * MiB, true, {},
     [](TWorld& w, const auto& arm) {
         arm();
         w.Form->Actions->Copy1->trigger();
         const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
         if (offered) {
             (void)offered->imageData();
             (void)offered->data(QStringLiteral("image/png"));
         }
     }},
    {"ExportSheet", "large", 8 * MiB, true, {},
     [](TWorld& w, const auto& arm) {
         w.OnDialog = SaveAs(w.Dir.File("sheet.png"), arm);
         w.Form->Actions->Export1->trigger();
     }},
    // A rectangle over the whole sheet.
    {"ExportTile", "large", 8 * MiB, true, {},
     [](TWorld& w, const auto& arm) {
         w.Form->Viewer()->SelectTile(0);
         w.Form->Viewer()->ExtendSelection(LargeTiles / 10 * 10 - 1);
         w.OnDialog = SaveAs(w.Dir.File("tiles.png"), arm);
         w.Form->Actions->ExportTile1->trigger();
     }},
    // The highlight of one palette index over the whole sheet, drawn at the smallest level.
    {"PalettePanel", "large", 0, false,
     [](TWorld& w) { return w.Form->Viewer()->PalettePanel->Highlight() == 5; },
     [](TWorld& w, const auto& arm) {
         w.Form->Viewer()->Palette1->setChecked(true);
         QCoreApplication::processEvents();
         for (int i = 0; i < 3; ++i)
             w.Form->Viewer()->ZoomBelow1->trigger();
         QCoreApplication::processEvents();
         arm();
         TPalettePanel& panel = *w.Form->Viewer()->PalettePanel;
         QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.SwatchRect(5).center());
         w.Form->repaint();
         QCoreApplication::processEvents();
     }},
    // A click on the large set among the recent files of the start pane.
    {"StartPane", "", 8 * MiB, true, {},
     [](TWorld& w, const auto& arm) {
         QPushButton* recent = w.Form->Actions->StartPane->findChild<QPushButton*>();
         ASSERT_NE(recent, nullptr);
         arm();
         QTest::mouseClick(recent, Qt::LeftButton);
     }},
};

class Memory : public ::testing::TestWithParam<TCase> {};

// A sanitizer reserves terabytes of address space for its shadow memory, so a limit on the
// address space says nothing about the program's own allocations there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif
#else
constexpr bool SanitizedBuild = false;
#endif

TEST_P(Memory, RunningOutIsToldAndTheSheetStays)
{
    if (SanitizedBuild)
        GTEST_SKIP() << "an address-space limit cannot be set under a sanitizer";
    const TCase& c = GetParam();
    EXPECT_EXIT(RunChild(c), ::testing::ExitedWithCode(0), "VERDICT sound");
}

INSTANTIATE_TEST_SUITE_P(EveryAction, Memory, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

} // namespace

// One application object for the run, the viewer's own, on Qt's offscreen platform; each child
// re-runs this program for its one case.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TTempDir home;
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.File("config")));
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(home.Path().string()));
    TViewerApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
